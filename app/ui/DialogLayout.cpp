/*
 * Turns a dialog template into Qt widgets at fixed pixel places and lets combo boxes fill the way
 * Windows lists do. LayOutDialog makes the font first, measures the base units from it and
 * converts each rectangle with them, so the dialog and its controls scale together. An id of 0 or
 * more becomes the widget's object name, by which DialogItem finds it later. Whether a list is
 * sorted is kept as a property of the combo box, which AddComboItem reads to choose between
 * appending and inserting.
 */
#include "app/ui/DialogLayout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr const char* kSortedProperty = "quovaneSorted";

// MulDiv for the small positive figures of a layout: rounded, halves away from zero.
int MulDiv(int p_nNumber, int p_nNumerator, int p_nDenominator) {
    // Widened before multiplying, so that the product cannot overflow an int.
    const long long l_n = static_cast<long long>(p_nNumber) * p_nNumerator;
    const long long l_nHalf = p_nDenominator / 2;
    // Integer division cuts towards zero, so a negative product is rounded as a positive one and
    // negated again: 2 * 7 / 4 is 3.5 and gives 4, and -2 * 7 / 4 gives -4.
    return static_cast<int>(l_n >= 0 ? (l_n + l_nHalf) / p_nDenominator
                                     : -((-l_n + l_nHalf) / p_nDenominator));
}

// Windows' word sort, near enough for the lists of the dialogs: the class of a character first,
// then the character without case.
int CharClass(QChar p_c) {
    // The results are ranks that CompareAsListSorts subtracts, so their order is the sort order:
    // "_Other" comes before "DVS-Camera" because the underscore has rank 0.
    if (p_c.isLetter()) return 2;
    if (p_c.isDigit()) return 1;
    return 0;
}

// "DVS-Camera" is compared as "DVSCamera"; other punctuation stays and takes part in the
// comparison.
QString WithoutHyphens(const QString& p_str) {
    QString l_str;
    for (QChar l_c : p_str)
        if (l_c != QLatin1Char('-') && l_c != QLatin1Char('\'')) l_str += l_c;
    return l_str;
}

// The dialog is the parent of each widget and deletes it. A new ControlKind needs a case here,
// because LayOutDialog uses the result without a null check.
QWidget* MakeControl(QDialog& p_dialog, const DialogControl& p_control) {
    switch (p_control.kind) {
    case ControlKind::Static:
    case ControlKind::StaticCentred: {
        QString l_strText = p_control.strText;
        l_strText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        auto* l_pLabel = new QLabel(l_strText, &p_dialog);
        l_pLabel->setWordWrap(true);
        l_pLabel->setAlignment(
            Qt::AlignTop |
            (p_control.kind == ControlKind::StaticCentred ? Qt::AlignHCenter : Qt::AlignLeft));
        return l_pLabel;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* l_pButton = new QPushButton(p_control.strText, &p_dialog);
        l_pButton->setDefault(p_control.kind == ControlKind::DefaultPushButton);
        // Buttons in a QDialog are auto-default unless told otherwise, and the focused one would
        // then take over the Enter key from the template's default button.
        l_pButton->setAutoDefault(false);
        // accept and reject are virtual, so a dialog's own override runs on the click. Buttons
        // with other ids are left unconnected.
        if (p_control.nId == kIdOk)
            QObject::connect(l_pButton, &QPushButton::clicked, &p_dialog, &QDialog::accept);
        if (p_control.nId == kIdCancel)
            QObject::connect(l_pButton, &QPushButton::clicked, &p_dialog, &QDialog::reject);
        return l_pButton;
    }
    case ControlKind::DropDownList:
    case ControlKind::SortedDropDownList: {
        auto* l_pCombo = new QComboBox(&p_dialog);
        l_pCombo->setEditable(false);
        l_pCombo->setProperty(kSortedProperty, p_control.kind == ControlKind::SortedDropDownList);
        return l_pCombo;
    }
    }
    return nullptr;
}

} // namespace

QFont DialogFont(const QString& p_strFace, int p_nPoints, int p_nDpi) {
    QFont l_font(p_strFace);
    // Set in pixels, so Qt does not apply a dpi of its own: 12 points at 96 dpi give 12 * 96 / 72
    // = 16 pixels.
    l_font.setPixelSize(MulDiv(p_nPoints, p_nDpi, 72));
    return l_font;
}

int ScreenDpi() {
    const QScreen* l_pScreen = QGuiApplication::primaryScreen();
    const int l_nDpi =
        l_pScreen ? static_cast<int>(std::lround(l_pScreen->logicalDotsPerInchY())) : 0;
    // This also covers a screen that reports 0, which would otherwise lead to a font size of 0.
    return l_nDpi > 0 ? l_nDpi : 96;
}

DialogBaseUnits BaseUnitsOf(const QFont& p_font) {
    const QFontMetrics l_metrics(p_font);
    // 52 letters over 26 make twice the average width, so adding 1 before halving rounds it: 390
    // pixels give 15, and (15 + 1) / 2 is 8.
    const int l_nWidth = l_metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(l_nWidth / 26 + 1) / 2, l_metrics.ascent() + l_metrics.descent()};
}

// With base units of 8 and 16, the rectangle {17, 62, 66, 8} becomes {34, 124, 132, 16}.
QRect DialogUnitsToPixels(const QRect& p_rc, const DialogBaseUnits& p_units) {
    return QRect(MulDiv(p_rc.x(), p_units.nX, 4), MulDiv(p_rc.y(), p_units.nY, 8),
                 MulDiv(p_rc.width(), p_units.nX, 4), MulDiv(p_rc.height(), p_units.nY, 8));
}

void LayOutDialog(QDialog& p_dialog, const DialogTemplate& p_template) {
    const QFont l_font = DialogFont(p_template.strFace, p_template.nPoints, ScreenDpi());
    const DialogBaseUnits l_units = BaseUnitsOf(l_font);
    // Set before the controls are made, so that they inherit the font and the combo box's size
    // hint below is measured with it.
    p_dialog.setFont(l_font);
    p_dialog.setWindowTitle(p_template.strTitle);
    p_dialog.setFixedSize(
        DialogUnitsToPixels(QRect(QPoint(0, 0), p_template.sizeDialogUnits), l_units).size());
    for (const DialogControl& l_control : p_template.controls) {
        QWidget* l_pWidget = MakeControl(p_dialog, l_control);
        if (l_control.nId >= 0) l_pWidget->setObjectName(QString::number(l_control.nId));
        QRect l_rc = DialogUnitsToPixels(l_control.rcDialogUnits, l_units);
        if (auto* l_pCombo = qobject_cast<QComboBox*>(l_pWidget)) {
            // The closed box is as high as its font makes it; the rest is the opened list.
            const int l_nBox = l_pCombo->sizeHint().height();
            const int l_nItem = QFontMetrics(l_font).height();
            // A template height of 42 units is 84 pixels at a vertical base of 16; a box of 24
            // leaves 60, room for three items of 16. The minimum of 1 covers a template height
            // that leaves no room for a list.
            l_pCombo->setMaxVisibleItems(std::max(1, (l_rc.height() - l_nBox) / l_nItem));
            l_rc.setHeight(l_nBox);
        }
        l_pWidget->setGeometry(l_rc);
    }
}

int CompareAsListSorts(const QString& p_strA, const QString& p_strB) {
    const QString l_a = WithoutHyphens(p_strA), l_b = WithoutHyphens(p_strB);
    for (int l_i = 0; l_i < l_a.size() && l_i < l_b.size(); ++l_i) {
        // Only the sign counts. The class decides before the character does: "9" against "a" gives
        // 1 - 2, so the digit goes first.
        const int l_nClass = CharClass(l_a[l_i]) - CharClass(l_b[l_i]);
        if (l_nClass) return l_nClass;
        const int l_nChar = l_a[l_i].toLower().unicode() - l_b[l_i].toLower().unicode();
        if (l_nChar) return l_nChar;
    }
    // One text is the beginning of the other here, and the shorter goes first: "TR6" before
    // "TR60".
    if (l_a.size() != l_b.size()) return l_a.size() < l_b.size() ? -1 : 1;
    // Equal but for hyphens: the one with fewer goes first.
    return p_strA.size() == p_strB.size() ? 0 : (p_strA.size() < p_strB.size() ? -1 : 1);
}

int AddComboItem(QComboBox& p_combo, const QString& p_strItem) {
    int l_nAt = p_combo.count();
    // The search stops at the first item that sorts after the new one. That relies on the items
    // being in order already, so a sorted box should be filled through this function only.
    if (p_combo.property(kSortedProperty).toBool())
        // After the items that sort equal, as the list box inserts.
        for (int l_i = 0; l_i < p_combo.count(); ++l_i)
            if (CompareAsListSorts(p_strItem, p_combo.itemText(l_i)) < 0) {
                l_nAt = l_i;
                break;
            }
    // A list box selects nothing when an item comes; Qt's would select the first.
    const bool l_bNone = p_combo.currentIndex() < 0;
    p_combo.insertItem(l_nAt, p_strItem);
    if (l_bNone) p_combo.setCurrentIndex(-1);
    return l_nAt;
}
