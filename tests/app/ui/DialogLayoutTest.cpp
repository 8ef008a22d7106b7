// Dialog units into pixels by the font's metrics, and the order of a sorted list, as Windows
// has them.

#include "app/ui/DialogLayout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(DialogLayout, DialogUnitsBecomePixelsAsMulDivRoundsThem) {
    struct Case {
        DialogBaseUnits units;
        QRect dlu;
        QRect px;
    };
    const Case l_cases[] = {
        {{8, 16}, {4, 8, 50, 14}, {8, 16, 100, 28}},
        {{7, 15}, {3, 5, 2, 4}, {5, 9, 4, 8}}, // 5.25, 9.375, 3.5 up, 7.5 up
        {{7, 15}, {276, 99, 1, 1}, {483, 186, 2, 2}},
        {{6, 13}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(DialogUnitsToPixels(c.dlu, c.units), c.px) << c.units.nX << "," << c.units.nY;
}

// Pixels are points times dpi over 72: 12 * 96 / 72 is 16, and 12 * 120 / 72 is 20. The size must
// be set in pixels, because pixelSize() gives -1 for a font sized in points.
TEST(DialogLayout, TheFontIsSizedAsWindowsMapsPoints) {
    EXPECT_EQ(DialogFont("Lucida Sans Unicode", 12, 96).pixelSize(), 16);
    EXPECT_EQ(DialogFont("Lucida Sans Unicode", 12, 120).pixelSize(), 20);
    EXPECT_EQ(DialogFont("MS Shell Dlg", 8, 96).pixelSize(), 11); // 10.67
    const QFont l_font = DialogFont("Lucida Sans Unicode", 12, 96);
    const DialogBaseUnits l_units = BaseUnitsOf(l_font);
    const QFontMetrics l_metrics(l_font);
    EXPECT_EQ(l_units.nY, l_metrics.ascent() + l_metrics.descent());
    // The average character of a 16-pixel sans face is 7 to 10 pixels wide.
    EXPECT_GE(l_units.nX, 7);
    EXPECT_LE(l_units.nX, 10);
}

TEST(DialogLayout, ControlsTakeTheirPlacesAndIds) {
    QDialog l_dialog;
    const DialogTemplate l_template{7,
                                    "Test",
                                    {100, 50},
                                    "Lucida Sans Unicode",
                                    12,
                                    {{-1, ControlKind::Static, "A\r\nB", {4, 8, 40, 16}},
                                     {1, ControlKind::DefaultPushButton, "&OK", {4, 30, 40, 14}},
                                     {2, ControlKind::PushButton, "&Cancel", {50, 30, 40, 14}},
                                     {9, ControlKind::SortedDropDownList, "", {50, 4, 40, 60}}}};
    LayOutDialog(l_dialog, l_template);
    const DialogBaseUnits l_units = BaseUnitsOf(l_dialog.font());
    EXPECT_EQ(l_dialog.windowTitle(), "Test");
    EXPECT_EQ(l_dialog.size(), DialogUnitsToPixels({0, 0, 100, 50}, l_units).size());
    auto* l_pOk = DialogItem<QPushButton>(l_dialog, 1);
    ASSERT_NE(l_pOk, nullptr);
    EXPECT_TRUE(l_pOk->isDefault());
    EXPECT_EQ(l_pOk->geometry(), DialogUnitsToPixels({4, 30, 40, 14}, l_units));
    auto* l_pCombo = DialogItem<QComboBox>(l_dialog, 9);
    ASSERT_NE(l_pCombo, nullptr);
    // The template's height of 60 covers the opened list as well, so the closed box is compared by
    // its corner alone and only has to be lower than that.
    EXPECT_EQ(l_pCombo->geometry().topLeft(),
              DialogUnitsToPixels({50, 4, 0, 0}, l_units).topLeft());
    EXPECT_LT(l_pCombo->height(), DialogUnitsToPixels({0, 0, 0, 60}, l_units).height());
    // The lookup goes by type as well as id: 9 belongs to the combo box, so asking for a label of
    // that id gives null.
    EXPECT_EQ(DialogItem<QLabel>(l_dialog, 9), nullptr);
    // The static text has the id -1 and is therefore found by its type. Its CR LF has to arrive as
    // a single LF.
    const auto l_labels = l_dialog.findChildren<QLabel*>();
    ASSERT_EQ(l_labels.size(), 1);
    EXPECT_EQ(l_labels[0]->text(), "A\nB");
}

TEST(DialogLayout, ASortedListSortsAsAListBoxDoes) {
    QComboBox l_sorted, l_plain;
    l_sorted.setProperty("quovaneSorted", true);
    for (const char* l_psz : {"VPX", "_Other", "tr60", "DVS-Camera", "dvsa", "ELAU_FTP", "10x"}) {
        // QComboBox makes the first item added to an empty box current by itself, so the index of
        // -1 expected below depends on AddComboItem undoing that.
        AddComboItem(l_sorted, l_psz);
        AddComboItem(l_plain, l_psz);
    }
    QStringList l_items, l_plainItems;
    for (int l_i = 0; l_i < l_sorted.count(); ++l_i) l_items << l_sorted.itemText(l_i);
    for (int l_i = 0; l_i < l_plain.count(); ++l_i) l_plainItems << l_plain.itemText(l_i);
    // The underscore sorts before digits and digits before letters, without regard to case. The
    // hyphen is passed over at first, so "dvsa" comes before "DVS-Camera" because a is less than
    // c.
    EXPECT_EQ(l_items,
              (QStringList{"_Other", "10x", "dvsa", "DVS-Camera", "ELAU_FTP", "tr60", "VPX"}));
    // Without the property the items stay in the order they were added.
    EXPECT_EQ(l_plainItems.first(), "VPX");
    // Adding selects nothing.
    EXPECT_EQ(l_sorted.currentIndex(), -1);
    // Without its hyphen "co-op" equals "coop"; the hyphen then breaks the tie and puts it later.
    EXPECT_GT(CompareAsListSorts("co-op", "coop"), 0);
    EXPECT_EQ(CompareAsListSorts("ABC", "abc"), 0);
    EXPECT_LT(CompareAsListSorts("_x", "1x"), 0);
}
