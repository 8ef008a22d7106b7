/*
 * Asks the user for the functionality of an unknown network device and hands the answer to whoever
 * calls the installed prompt. The prompt makes a new dialog for each question, sets the two texts
 * and calls DoModal. DoModal fills the controls through OnInitDialog before showing them, and
 * accept copies them back into the fields, so GetFunctionality has an answer only after OK.
 */
#include "app/ui/DlgNwAssignment.h"

#include "app/ui/DialogLayout.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/QVStringlist.h"
#include "network/FunctionalityPrompt.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

namespace {

const DialogTemplate& Template() {
    // Built on the first call and shared by later dialogs. The MAC and manufacturer texts in it
    // are placeholders that OnInitDialog overwrites.
    static const DialogTemplate s_template{
        DlgNwAssignment::kTemplateId,
        QStringLiteral("Unknown Network Component"),
        {276, 99},
        QStringLiteral("Lucida Sans Unicode"),
        12,
        {
            {-1,
             ControlKind::StaticCentred,
             QStringLiteral("An unknown component was found in the machine's network (Component "
                            "Network).\r\nPlease assign the functionality!"),
             {0, 6, 276, 24}},
            {-1, ControlKind::Static, QStringLiteral("MAC-Address"), {17, 48, 54, 8}},
            {-1, ControlKind::Static, QStringLiteral("Manufacturer"), {97, 48, 48, 12}},
            {-1, ControlKind::Static, QStringLiteral("Functionality"), {157, 48, 48, 12}},
            {DlgNwAssignment::IDC_MAC,
             ControlKind::Static,
             QStringLiteral("00-00-00-00-00-00"),
             {17, 62, 66, 8}},
            {DlgNwAssignment::IDC_MANUFACTURER,
             ControlKind::Static,
             QStringLiteral("Beckhoff"),
             {98, 62, 46, 8}},
            {DlgNwAssignment::IDC_FUNCTIONALITY,
             ControlKind::SortedDropDownList,
             QString(),
             {157, 60, 102, 42}},
            {DlgNwAssignment::IDOK,
             ControlKind::DefaultPushButton,
             QStringLiteral("&OK"),
             {81, 84, 50, 14}},
            {DlgNwAssignment::IDCANCEL,
             ControlKind::PushButton,
             QStringLiteral("&Cancel"),
             {147, 84, 50, 14}},
        }};
    return s_template;
}

} // namespace

DlgNwAssignment::DlgNwAssignment(QWidget* p_pParent) : QDialog(p_pParent) {
    // The widgets have to exist before DoDataExchange looks them up, so they are made here and not
    // when the dialog is shown.
    LayOutDialog(*this, Template());
}

// The lookups depend on the ids and control kinds in the template. A change there has to be
// matched here, because the pointers are used without a null check.
void DlgNwAssignment::DoDataExchange(bool p_bSaveAndValidate) {
    auto* l_pMac = DialogItem<QLabel>(*this, IDC_MAC);
    auto* l_pManufacturer = DialogItem<QLabel>(*this, IDC_MANUFACTURER);
    auto* l_pCombo = DialogItem<QComboBox>(*this, IDC_FUNCTIONALITY);
    if (p_bSaveAndValidate) {
        m_strMacAddress = l_pMac->text().toStdWString();
        m_strManufacturer = l_pManufacturer->text().toStdWString();
        // With nothing selected the current text is empty, so OK without a choice yields an empty
        // functionality.
        m_strFunctionality = l_pCombo->currentText().toStdWString();
        return;
    }
    l_pMac->setText(QString::fromStdWString(m_strMacAddress));
    l_pManufacturer->setText(QString::fromStdWString(m_strManufacturer));
    const int l_nAt = l_pCombo->findText(QString::fromStdWString(m_strFunctionality));
    // findText gives -1 for a text that is not in the list, which clears the selection. An empty
    // functionality is handled apart, so that it cannot match an empty item.
    l_pCombo->setCurrentIndex(m_strFunctionality.empty() ? -1 : l_nAt);
}

bool DlgNwAssignment::OnInitDialog() {
    DoDataExchange(false);
    auto* l_pCombo = DialogItem<QComboBox>(*this, IDC_FUNCTIONALITY);
    // A second DoModal on the same object would otherwise add the items twice.
    l_pCombo->clear();
    std::wstring l_strComponents =
        ReadIniString(L"NetworkComponents", L"PossibleComponents", GetQvnIniPath());
    if (l_strComponents.empty()) l_strComponents = kDefaultComponents;
    QVStringlist l_items;
    l_items.Split(l_strComponents);
    // The order in the ini does not matter, as the box is sorted: the built-in list appears as
    // _Other, DVS-Camera, ELAU_FTP, LooseEndDetector, SatorLaser, TR60, VPX.
    for (const std::wstring& l_strItem : l_items)
        AddComboItem(*l_pCombo, QString::fromStdWString(l_strItem));
    l_pCombo->setCurrentIndex(-1);
    return true;
}

int DlgNwAssignment::DoModal() {
    // Forgets the answer of an earlier call, which would otherwise still be returned after a
    // cancel.
    m_strFunctionality.clear();
    OnInitDialog();
    // Any end other than acceptance, such as the Escape key, counts as IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void DlgNwAssignment::accept() {
    // The controls are read before the base class ends the dialog. Rejecting does not pass here
    // and leaves the fields as they were.
    DoDataExchange(true);
    QDialog::accept();
}

// The prompt's caller can tell two cases apart: nullopt means cancelled or no dialog possible,
// while an empty string means OK without a choice.
void InstallFunctionalityDialog() {
    cfg::SetFunctionalityPrompt(
        [](const std::wstring& p_strMacAddress,
           const std::wstring& p_strManufacturer) -> std::optional<std::wstring> {
            // Qt ends the process when a widget is made without an application object, so the
            // question is logged and left unanswered instead.
            if (!QApplication::instance()) {
                QV_LOG_ERROR(L"No dialog can ask for the functionality of " + p_strMacAddress);
                return std::nullopt;
            }
            DlgNwAssignment l_dlg(nullptr);
            l_dlg.SetMacAddress(p_strMacAddress);
            l_dlg.SetManufacturer(p_strManufacturer);
            if (l_dlg.DoModal() != DlgNwAssignment::IDOK) return std::nullopt;
            return l_dlg.GetFunctionality();
        });
}
