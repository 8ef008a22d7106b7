#pragma once
// The small dialog in which the user names the functionality of a device the component-network
// scan found and does not know: the device's MAC text and manufacturer, and a sorted list of the
// possible functionalities, none chosen at first.
//
//   DlgNwAssignment l_dlg(nullptr);
//   l_dlg.SetMacAddress(L"00-01-05-1A-2B-3C");
//   l_dlg.SetManufacturer(L"Beckhoff");
//   if (l_dlg.DoModal() == DlgNwAssignment::IDOK) ... l_dlg.GetFunctionality() ...
//
// The list is the program ini's [NetworkComponents] PossibleComponents (GetQvnIniPath, at most
// 259 characters, items split by QVStringlist), or the built-in list when that is empty. Runs
// on the user-interface thread of a QApplication.

#include <QDialog>

#include <string>

class DlgNwAssignment : public QDialog {
public:
    static constexpr int kTemplateId = 170;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDC_FUNCTIONALITY = 1080;
    static constexpr int IDC_MAC = 1082;
    static constexpr int IDC_MANUFACTURER = 1084;
    static constexpr const wchar_t* kDefaultComponents =
        L"ELAU_FTP;VPX;SatorLaser;LooseEndDetector;_Other;TR60;DVS-Camera";

    explicit DlgNwAssignment(QWidget* p_pParent);

    void SetMacAddress(const std::wstring& p_strMacAddress) { m_strMacAddress = p_strMacAddress; }
    void SetManufacturer(const std::wstring& p_strManufacturer) {
        m_strManufacturer = p_strManufacturer;
    }
    // The functionality chosen when the dialog ended with OK; empty when none was chosen.
    std::wstring GetFunctionality() const { return m_strFunctionality; }

    // Shows the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    // The control values from the fields (false) or into them (true), as the data exchange does.
    void DoDataExchange(bool p_bSaveAndValidate);

protected:
    // The list filled, the texts shown.
    bool OnInitDialog();
    void accept() override;

private:
    std::wstring m_strMacAddress;
    std::wstring m_strManufacturer;
    std::wstring m_strFunctionality;
};

// Installs the dialog as the component-network scan's question (network/FunctionalityPrompt.h).
void InstallFunctionalityDialog();
