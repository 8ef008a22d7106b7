// The dialog that asks for an unknown device's functionality, shown offscreen and answered by
// the test as a user would: its texts and list, OK with and without a choice, Cancel, and the
// question the component-network scan asks through it. A picture of it is kept in the build
// folder (test-artifacts/DlgNwAssignment.png).

#include "app/ui/DlgNwAssignment.h"

#include "app/ui/DialogLayout.h"
#include "network/FunctionalityPrompt.h"
#include "tests/support/TestMachine.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList Items(QComboBox& p_combo) {
    QStringList l_items;
    for (int l_i = 0; l_i < p_combo.count(); ++l_i) l_items << p_combo.itemText(l_i);
    return l_items;
}

// Runs p_user on the dialog once it is shown modally.
void WhenShown(std::function<void(DlgNwAssignment&)> p_user) {
    // DoModal blocks in its own event loop, so WhenShown has to be called before it; the zero
    // timer fires once that loop runs. By then WhenShown has returned, which is why p_user is
    // copied into the lambda. p_user has to close the dialog, or DoModal does not return, and
    // whatever it captured by reference must live until then.
    QTimer::singleShot(0, [p_user] {
        auto* l_pDialog = dynamic_cast<DlgNwAssignment*>(QApplication::activeModalWidget());
        ASSERT_NE(l_pDialog, nullptr);
        p_user(*l_pDialog);
    });
}

void Click(DlgNwAssignment& p_dialog, int p_nId) {
    // The result of DialogItem is used unchecked, so p_nId has to be the id of a push button in
    // this dialog.
    DialogItem<QPushButton>(p_dialog, p_nId)->click();
}

void Choose(DlgNwAssignment& p_dialog, const QString& p_strItem) {
    auto* l_pCombo = DialogItem<QComboBox>(p_dialog, DlgNwAssignment::IDC_FUNCTIONALITY);
    // findText matches the whole text with its case and gives -1 when nothing fits.
    // setCurrentIndex(-1) clears the choice, so a misspelt name acts like choosing nothing.
    l_pCombo->setCurrentIndex(l_pCombo->findText(p_strItem));
}

TEST(DlgNwAssignment, ShowsTheDeviceAndTheSortedListWithNothingChosen) {
    qvtest::TestMachine l_machine;
    DlgNwAssignment l_dlg(nullptr);
    l_dlg.SetMacAddress(L"00-01-05-1A-2B-3C");
    l_dlg.SetManufacturer(L"Beckhoff");
    // Checked after DoModal: without it, a callback that never ran would leave out its
    // expectations unnoticed.
    bool l_bSeen = false;
    WhenShown([&](DlgNwAssignment& p_dlg) {
        l_bSeen = true;
        EXPECT_EQ(p_dlg.windowTitle(), "Unknown Network Component");
        EXPECT_EQ(DialogItem<QLabel>(p_dlg, DlgNwAssignment::IDC_MAC)->text(), "00-01-05-1A-2B-3C");
        EXPECT_EQ(DialogItem<QLabel>(p_dlg, DlgNwAssignment::IDC_MANUFACTURER)->text(), "Beckhoff");
        QStringList l_texts;
        // The MAC and manufacturer labels must have object names, or their texts would turn up in
        // this list too. The remaining labels are the fixed texts, compared in child order.
        for (auto* l_pLabel : p_dlg.findChildren<QLabel*>())
            if (l_pLabel->objectName().isEmpty()) l_texts << l_pLabel->text();
        EXPECT_EQ(l_texts, (QStringList{"An unknown component was found in the machine's network "
                                        "(Component Network).\nPlease assign the functionality!",
                                        "MAC-Address", "Manufacturer", "Functionality"}));
        EXPECT_EQ(DialogItem<QPushButton>(p_dlg, DlgNwAssignment::IDOK)->text(), "&OK");
        EXPECT_TRUE(DialogItem<QPushButton>(p_dlg, DlgNwAssignment::IDOK)->isDefault());
        EXPECT_EQ(DialogItem<QPushButton>(p_dlg, DlgNwAssignment::IDCANCEL)->text(), "&Cancel");
        auto* l_pCombo = DialogItem<QComboBox>(p_dlg, DlgNwAssignment::IDC_FUNCTIONALITY);
        // The same seven names appear in TheListComesFromTheProgramIni when PossibleComponents is
        // empty. Items reads them as displayed, so their order is checked too.
        EXPECT_EQ(Items(*l_pCombo), (QStringList{"_Other", "DVS-Camera", "ELAU_FTP",
                                                 "LooseEndDetector", "SatorLaser", "TR60", "VPX"}));
        EXPECT_EQ(l_pCombo->currentIndex(), -1);
        // The expected size is worked out from the dialog's own font, so the test holds whichever
        // font the platform supplies.
        EXPECT_EQ(p_dlg.size(),
                  DialogUnitsToPixels({0, 0, 276, 99}, BaseUnitsOf(p_dlg.font())).size());

        const QString l_strDir = QUOVANE_TEST_ARTIFACTS;
        ASSERT_TRUE(QDir().mkpath(l_strDir));
        const QString l_strPng = l_strDir + "/DlgNwAssignment.png";
        ASSERT_TRUE(p_dlg.grab().save(l_strPng, "PNG"));
        // Reading the picture back shows that the file on disk is a complete image, not just that
        // save returned true.
        EXPECT_EQ(QImage(l_strPng).size(), p_dlg.size());
        Click(p_dlg, DlgNwAssignment::IDCANCEL);
    });
    EXPECT_EQ(l_dlg.DoModal(), DlgNwAssignment::IDCANCEL);
    EXPECT_TRUE(l_bSeen);
    EXPECT_EQ(l_dlg.GetFunctionality(), L"");
}

TEST(DlgNwAssignment, OkGivesTheChoiceAndCancelNothing) {
    qvtest::TestMachine l_machine;
    DlgNwAssignment l_dlg(nullptr);
    WhenShown([](DlgNwAssignment& p_dlg) {
        Choose(p_dlg, "VPX");
        Click(p_dlg, DlgNwAssignment::IDOK);
    });
    EXPECT_EQ(l_dlg.DoModal(), DlgNwAssignment::IDOK);
    EXPECT_EQ(l_dlg.GetFunctionality(), L"VPX");

    // Shown again, nothing is chosen; a choice then Cancel gives nothing.
    WhenShown([](DlgNwAssignment& p_dlg) {
        // This is the same dialog object as before, so a second DoModal has to start without the
        // VPX chosen in the first.
        EXPECT_EQ(DialogItem<QComboBox>(p_dlg, DlgNwAssignment::IDC_FUNCTIONALITY)->currentIndex(),
                  -1);
        Choose(p_dlg, "TR60");
        // QDialog calls reject() for Escape, so this way out must give the same result as the
        // Cancel button.
        p_dlg.reject(); // Escape
    });
    EXPECT_EQ(l_dlg.DoModal(), DlgNwAssignment::IDCANCEL);
    // Neither TR60, chosen just before the cancel, nor VPX from the first round may remain.
    EXPECT_EQ(l_dlg.GetFunctionality(), L"");
}

TEST(DlgNwAssignment, TheListComesFromTheProgramIni) {
    struct Case {
        std::string ini;
        QStringList items;
    };
    // Semicolons and commas both separate names, and empty parts are dropped, so ";;Camera,,"
    // gives one item. An empty value brings the default list rather than an empty one. The items
    // are sorted whatever their order in the ini: VPX;TR60,ELAU_FTP is shown as ELAU_FTP, TR60,
    // VPX.
    const Case l_cases[] = {
        {"[NetworkComponents]\r\nPossibleComponents=VPX;TR60,ELAU_FTP\r\n",
         {"ELAU_FTP", "TR60", "VPX"}},
        {"[NetworkComponents]\r\nPossibleComponents=;;Camera,,\r\n", {"Camera"}},
        {"[NetworkComponents]\r\nPossibleComponents=\r\n",
         {"_Other", "DVS-Camera", "ELAU_FTP", "LooseEndDetector", "SatorLaser", "TR60", "VPX"}},
    };
    for (const auto& c : l_cases) {
        // A new machine for each case keeps one ini from reaching the next. The file is written
        // before the dialog is made, so it is there whenever the dialog reads it.
        qvtest::TestMachine l_machine;
        l_machine.WriteFile(L"C:\\Quovane\\Quovane.ini", c.ini);
        DlgNwAssignment l_dlg(nullptr);
        QStringList l_items;
        WhenShown([&](DlgNwAssignment& p_dlg) {
            l_items = Items(*DialogItem<QComboBox>(p_dlg, DlgNwAssignment::IDC_FUNCTIONALITY));
            Click(p_dlg, DlgNwAssignment::IDCANCEL);
        });
        l_dlg.DoModal();
        EXPECT_EQ(l_items, c.items) << c.ini;
    }
}

TEST(DlgNwAssignment, AnswersTheScansQuestion) {
    qvtest::TestMachine l_machine;
    InstallFunctionalityDialog();
    // The scan's side knows just this callable and not the dialog. Calling it shows the dialog
    // modally and returns the answer, so each call below needs its own WhenShown first.
    const cfg::FunctionalityPrompt l_prompt = cfg::GetFunctionalityPrompt();
    ASSERT_TRUE(l_prompt);

    QString l_strShown;
    WhenShown([&](DlgNwAssignment& p_dlg) {
        l_strShown = DialogItem<QLabel>(p_dlg, DlgNwAssignment::IDC_MAC)->text() + " " +
                     DialogItem<QLabel>(p_dlg, DlgNwAssignment::IDC_MANUFACTURER)->text();
        Choose(p_dlg, "SatorLaser");
        Click(p_dlg, DlgNwAssignment::IDOK);
    });
    EXPECT_EQ(l_prompt(L"00-01-05-00-00-02", L"Sator"), std::optional<std::wstring>(L"SatorLaser"));
    EXPECT_EQ(l_strShown, "00-01-05-00-00-02 Sator");

    WhenShown([](DlgNwAssignment& p_dlg) { Click(p_dlg, DlgNwAssignment::IDOK); });
    // OK without a choice gives an empty string while Cancel gives nullopt, so the caller can tell
    // an answer left blank from a refused one.
    EXPECT_EQ(l_prompt(L"00-01-05-00-00-02", L""), std::optional<std::wstring>(L""));
    WhenShown([](DlgNwAssignment& p_dlg) { Click(p_dlg, DlgNwAssignment::IDCANCEL); });
    EXPECT_EQ(l_prompt(L"00-01-05-00-00-02", L""), std::nullopt);
    // The prompt is shared by the whole process. Left installed, it would let a later test open a
    // dialog that nobody answers.
    cfg::SetFunctionalityPrompt(nullptr);
}

} // namespace
