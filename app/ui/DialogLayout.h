#pragma once
// Dialogs laid out as their Windows templates give them. A template places its controls in
// dialog units, which Windows turns into pixels by the metrics of the dialog's font: a
// horizontal unit is a quarter of the font's average character width, a vertical one an eighth
// of its height. The later dialogs describe their templates the same way and use the same
// calls, so that every dialog has the proportions the template was drawn for.
//
//   const DialogTemplate kTemplate{170, "Unknown Network Component", {276, 99},
//                                  "Lucida Sans Unicode", 12, {{1082, ControlKind::Static, ...}}};
//   LayOutDialog(*this, kTemplate);
//   auto* l_pMac = DialogItem<QLabel>(*this, 1082);

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

struct DialogBaseUnits {
    int nX = 0; // pixels per 4 horizontal dialog units
    int nY = 0; // pixels per 8 vertical dialog units
};

// The template's font: the face at the point size as Windows maps points to pixels,
// MulDiv(points, logical dpi, 72). A face the system lacks takes the substitute fontconfig
// gives it.
QFont DialogFont(const QString& p_strFace, int p_nPoints, int p_nDpi);
// The logical dpi of the primary screen; 96 without one.
int ScreenDpi();
// Windows' base units of the font: the width of "A".."Z" "a".."z" over 26, halved and rounded
// ((width / 26 + 1) / 2), and the font's height (ascent plus descent).
DialogBaseUnits BaseUnitsOf(const QFont& p_font);
// x * nX / 4 and y * nY / 8, each rounded as MulDiv rounds (halves away from zero).
QRect DialogUnitsToPixels(const QRect& p_rcDialogUnits, const DialogBaseUnits& p_units);

enum class ControlKind {
    Static,        // left-aligned text, wrapped at words
    StaticCentred, // centred text, wrapped at words
    PushButton,    // "&" marks the mnemonic
    DefaultPushButton,
    DropDownList, // a combo box to choose from, no text of its own; its height in the
                  // template is the height of the opened list
    SortedDropDownList,
};

struct DialogControl {
    int nId; // -1 for a text nobody changes
    ControlKind kind;
    QString strText;
    QRect rcDialogUnits;
};

struct DialogTemplate {
    int nId;
    QString strTitle;
    QSize sizeDialogUnits; // the client area
    QString strFace;
    int nPoints;
    std::vector<DialogControl> controls;
};

// Gives the dialog its title, font and fixed client size, and one widget per control at its
// place, named by its id. Push buttons end the dialog: IDOK (1) accepts it, IDCANCEL (2)
// rejects it.
void LayOutDialog(QDialog& p_dialog, const DialogTemplate& p_template);

// The control of that id (GetDlgItem); null when there is none of that type.
template <typename T> T* DialogItem(QDialog& p_dialog, int p_nId) {
    return p_dialog.findChild<T*>(QString::number(p_nId));
}

// Adds an item as CB_ADDSTRING does: at its place in a sorted list (CompareAsListSorts), else
// at the end. Returns its index.
int AddComboItem(QComboBox& p_combo, const QString& p_strItem);
// The order of a sorted list box: without regard to case, punctuation before digits before
// letters, hyphens and apostrophes left out unless the texts are otherwise equal; 0 for texts
// that differ only in case.
int CompareAsListSorts(const QString& p_strA, const QString& p_strB);
