// The security settings of a configuration and their restore onto this PC.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/PumpMessages.h"
#include "machineconfig/security/QVCurrentUser.h"
#include "machineconfig/security/QVLocalUserData.h"
#include "machineconfig/security/QVXMLFileAccess.h"
#include "machineconfig/security/QVXMLGroupData.h"
#include "machineconfig/security/QVXMLIniSettings.h"
#include "machineconfig/security/QVXMLRegSettings.h"
#include "machineconfig/security/QVXMLRegistryAccess.h"
#include "machineconfig/security/QVXMLShares.h"
#include "machineconfig/security/QVXMLSystemPriveleges.h"
#include "machineconfig/security/QVXMLUserData.h"
#include "win/core/Errors.h"
#include "win/ini/AppProfile.h"
#include "win/security/NetUser.h"
#include "win/security/Sid.h"
#include "win/text/Encoding.h"
#include "win/ui/MessageQueue.h"

#include <map>
#include <memory>

namespace {

constexpr const wchar_t* kWinlogonKey =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const wchar_t* kAutologonUser = L"Autologon";
constexpr win::UINT kProgressMessage = win::WM_USER + 2;

// The administrator, the guest, the default account and the utility account of application
// guard: the PC's own accounts, whatever they have been renamed to.
constexpr win::DWORD kBuiltinRids[] = {500, 501, 503, 504};

// Builds the section's object on g_strComputerXmlPath and applies it; the read error is
// logged when the section cannot be read, the write error (when given) when it is not applied.
template <typename Section>
bool RestoreSection(const wchar_t* p_pszReadError, const wchar_t* p_pszWriteError = nullptr) {
    Section l_section;
    if (!l_section.SetFile(g_strComputerXmlPath) || !l_section.Load()) {
        QVErrorInternal(p_pszReadError, 0);
        return false;
    }
    // What the items change takes full effect after a restart.
    if (l_section.HasItems()) g_bRebootRequired = true;
    if (l_section.WriteAccessToFileSystem()) return true;
    if (p_pszWriteError) QVErrorInternal(p_pszWriteError, 0);
    return false;
}

// The account's RID; none when the account cannot be read.
bool ReadRid(const std::wstring& p_strName, win::DWORD& p_nRid) {
    win::BYTE* l_p = nullptr;
    const win::NET_API_STATUS l_nCode = win::NetUserGetInfo(nullptr, p_strName.c_str(), 4, &l_p);
    std::unique_ptr<win::BYTE, decltype(&win::NetApiBufferFree)> l_info(l_p,
                                                                        &win::NetApiBufferFree);
    if (l_nCode != win::NERR_Success) return false;
    win::PSID l_pSid = reinterpret_cast<win::USER_INFO_4*>(l_p)->usri4_user_sid;
    if (!l_pSid || !win::IsValidSid(l_pSid) || *win::GetSidSubAuthorityCount(l_pSid) == 0)
        return false;
    p_nRid = *win::GetSidSubAuthority(l_pSid, *win::GetSidSubAuthorityCount(l_pSid) - 1u);
    return true;
}

// Accounts a restore never deletes: the built-in ones, by name and by RID, and the one the
// program runs as (deleting either could lock the PC), and every one the file names, which it
// has just updated in place.
bool IsKept(const std::wstring& p_strName, const std::wstring& p_strRunning,
            const QVXMLUserData& p_xml) {
    for (const wchar_t* l_psz : {L"Administrator", L"Guest"})
        if (win::text::EqualNoCase(p_strName, l_psz)) return true;
    if (win::text::EqualNoCase(p_strName, p_strRunning) || p_xml.HasItem(p_strName)) return true;
    win::DWORD l_nRid = 0;
    if (!ReadRid(p_strName, l_nRid)) {
        QV_LOG_ERROR(L"The SID of " + p_strName + L" cannot be read: the account is kept");
        return true;
    }
    for (win::DWORD l_nBuiltin : kBuiltinRids)
        if (l_nRid == l_nBuiltin) return true;
    return false;
}

// Deletes the local accounts the settings do not keep; failures are logged.
void DeleteAccountsNotKept(const QVXMLUserData& p_xml, QVLocalUserData& p_local) {
    const std::wstring l_strRunning = QVCurrentUser().GetUserName();
    if (l_strRunning.empty()) {
        QVErrorInternal(L"The account the program runs as is unknown: no account is deleted", 0);
        return;
    }
    if (!p_local.ReadLocalUsers()) QV_LOG_ERROR(L"The local accounts could not all be read");
    for (p_local.First(); p_local.Next();) {
        const std::wstring l_strCurrentUser = p_local.GetUserName();
        QV_LOG_VALUE(1, l_strCurrentUser);
        if (!IsKept(l_strCurrentUser, l_strRunning, p_xml)) p_local.DeleteUser(l_strCurrentUser);
    }
}

// The automatic logon for the account "Autologon" when the file's item of it was applied (its
// password is then the account's). The switch is written last, and only after the name and
// password: a logon that cannot succeed would stop the PC at every boot. False when a value
// could not be written.
bool TurnOnAutologon(const QVXMLUserData& p_xml, QVLocalUserData& p_local,
                     const std::map<std::wstring, bool>& p_applied) {
    p_local.Clear();
    p_local.ReadLocalUsers();
    bool l_bResult = true;
    for (p_local.First(); p_local.Next();) {
        if (p_local.GetUserName() != kAutologonUser) continue;
        const auto l_it = p_applied.find(kAutologonUser);
        if (l_it == p_applied.end() || !l_it->second) {
            QV_LOG_MESSAGE(0, L"Automatic logon not turned on: the settings did not apply the "
                              L"account Autologon");
            continue;
        }
        // Windows reads the password in plain text: the one place it leaves the program so.
        if (!RegWriteString(L"HKEY_LOCAL_MACHINE", kWinlogonKey, L"DefaultUserName",
                            kAutologonUser) ||
            !RegWriteString(L"HKEY_LOCAL_MACHINE", kWinlogonKey, L"DefaultPassword",
                            p_xml.GetPassword(kAutologonUser)) ||
            !RegWriteString(L"HKEY_LOCAL_MACHINE", kWinlogonKey, L"AutoAdminLogon", L"1")) {
            QVErrorInternal(L"The automatic logon could not be written", 0);
            l_bResult = false;
        }
    }
    return l_bResult;
}

// The text, its plain passwords scrambled before anything reaches the disk, as
// g_strComputerXmlPath. False, logged, when it was not written.
bool WriteComputerXml(const std::wstring& p_strText) {
    QVXMLUserData l_users;
    l_users.SetFile(g_strComputerXmlPath);
    if (l_users.LoadText(p_strText) && l_users.ConvertPasswords() && l_users.Save()) return true;
    QVErrorInternal(L"The security settings are not restored: " + g_strComputerXmlPath +
                        L" could not be written",
                    0);
    return false;
}

} // namespace

void QVMachineConfig::SetSecurityDocument(const std::wstring& p_strText) {
    m_SecurityDocument = win::CMarkup();
    m_bSecuritySettingsActive = false;
    if (!m_SecurityDocument.SetDoc(p_strText)) return;
    win::CMarkup l_doc = m_SecurityDocument;
    m_bSecuritySettingsActive = l_doc.FindElem(L"SysMgmt") && l_doc.GetAttrib(L"Active") == L"1";
}

bool QVMachineConfig::RestoreSecuritySettings(win::HWND p_hProgress) {
    QV_LOG_MESSAGE(0, L"Start");
    const std::wstring l_strText = m_SecurityDocument.GetDoc();
    if (l_strText.empty() || !m_bSecuritySettingsActive) {
        QV_LOG_MESSAGE(0, L"No active security settings: nothing restored");
        return true;
    }
    // Sections read from a file that was not written would apply another configuration's.
    if (!WriteComputerXml(l_strText)) return false;

    struct Step {
        unsigned nPercentBefore; // 0: none
        bool (*pRestore)();
        const wchar_t* pszSection;
    };
    static const Step kSteps[] = {
        {10, &QVMachineConfig::RestoreRegistrySettings, L"RegistrySettings"},
        {0, &QVMachineConfig::RestoreIniSettings, L"IniSettings"},
        {20, &QVMachineConfig::RestoreGroups, L"Groups"},
        {30, &QVMachineConfig::RestoreUserData, L"Users"},
        {40, &QVMachineConfig::RestoreShares, L"Shares"},
        {50, &QVMachineConfig::RestoreFileAccess, L"FileAccess"},
        {60, &QVMachineConfig::RestorePrivileges, L"SystemPriveleges"},
        {70, &QVMachineConfig::RestoreRegistryAccess, L"RegistryAccess"},
    };
    std::wstring l_strFailed;
    for (const Step& l_step : kSteps) {
        if (l_step.nPercentBefore) ReportProgress(p_hProgress, l_step.nPercentBefore);
        if (!l_step.pRestore())
            l_strFailed += (l_strFailed.empty() ? L"" : L", ") + std::wstring(l_step.pszSection);
    }
    ReportProgress(p_hProgress, 80);

    // Written once the sections have run: a restore that stopped before them is offered again
    // at the next start; one whose sections failed reports it here, not at every start.
    if (!win::AppProfile().WriteProfileString(L"Settings", L"Security", L"Enabled"))
        QVErrorInternal(L"[Settings] Security = Enabled could not be written", 0);
    if (l_strFailed.empty()) return true;
    QVErrorInternal(L"Security settings restored with failures in: " + l_strFailed, 0);
    return false;
}

bool QVMachineConfig::RestoreRegistrySettings() {
    return RestoreSection<QVXMLRegSettings>(L"Unable to read registry settings from XML file!");
}

bool QVMachineConfig::RestoreIniSettings() {
    return RestoreSection<QVXMLIniSettings>(L"Unable to read ini entries from XML file!");
}

bool QVMachineConfig::RestoreGroups() {
    QV_LOG_MESSAGE(0, L"Start");
    if (!RestoreSection<QVXMLGroupData>(L"Could not read groups from file",
                                        L"Could not Write groups"))
        return false;
    QV_LOG_MESSAGE(0, L"GroupsCreated");
    return true;
}

bool QVMachineConfig::RestoreUserData() {
    QVXMLUserData l_xml;
    QVLocalUserData l_local;
    if (!l_xml.SetFile(g_strComputerXmlPath) || !l_xml.Load()) {
        QVErrorInternal(L"Unable to read user data from XML file!", 0);
        return false;
    }
    if (!l_xml.ConvertPasswords())
        QVErrorInternal(L"The passwords of " + g_strComputerXmlPath + L" are not all scrambled", 0);
    // Before anything is applied: whatever fails below, no plain password stays on disk.
    if (!l_xml.Save()) QVErrorInternal(L"Could not save " + g_strComputerXmlPath, 0);
    // An empty section, or one Load added, names no account: it is no order to delete them all.
    if (!l_xml.HasItems()) {
        QV_LOG_MESSAGE(0, L"No accounts in the settings: none changed");
        return true;
    }
    g_bRebootRequired = true;
    std::map<std::wstring, bool> l_applied;
    const bool l_bApplied = l_xml.WriteAccessToFileSystem(&l_applied);
    // Accounts are updated in place, never deleted and made again: a new SID would orphan the
    // profile and every descriptor naming it, and a failed create would leave it gone.
    if (l_bApplied)
        DeleteAccountsNotKept(l_xml, l_local);
    else
        QVErrorInternal(L"Not every account was applied: no account is deleted", 0);
    const bool l_bAutologon = TurnOnAutologon(l_xml, l_local, l_applied);
    return l_bApplied && l_bAutologon;
}

bool QVMachineConfig::RestoreShares() {
    return RestoreSection<QVXMLShares>(L"Unable to read share data from XML file!");
}

bool QVMachineConfig::RestoreFileAccess() {
    return RestoreSection<QVXMLFileAccess>(L"Unable to read file access from XML file!");
}

bool QVMachineConfig::RestorePrivileges() {
    return RestoreSection<QVXMLSystemPriveleges>(
        L"Unable to read system priveleges from XML file!");
}

bool QVMachineConfig::RestoreRegistryAccess() {
    return RestoreSection<QVXMLRegistryAccess>(L"Unable to read registry access from XML file!");
}

void QVMachineConfig::ReportProgress(win::HWND p_hWnd, unsigned p_nPercent) {
    if (!p_hWnd || !win::IsWindow(p_hWnd)) return;
    win::PostMessage(p_hWnd, kProgressMessage, p_nPercent, 0);
    PumpWaitingMessages();
    // Then what the handlers posted to the window meanwhile, bounded so that one that keeps
    // posting cannot hold the restore.
    try {
        win::MSG l_msg;
        for (size_t l_n = 0; l_n < win::MAX_POSTED_MESSAGES &&
                             win::PeekMessage(&l_msg, p_hWnd, 0, 0, win::PM_REMOVE);
             ++l_n)
            win::DispatchMessage(&l_msg);
    } catch (...) {
        QV_LOG_ERROR(L"A progress window's handler failed");
    }
}
