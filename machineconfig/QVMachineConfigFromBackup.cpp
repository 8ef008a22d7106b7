// The configuration a backup folder carries, and the security document a configuration takes
// from a Computer.xml or the PC's Default.xml.

#include "machineconfig/QVMachineConfig.h"

#include "backup/QVBackupLog.h"
#include "components/QVInstallable.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "machineconfig/security/QVXMLUserData.h"
#include "win/ini/PrivateProfile.h"

#include <memory>

namespace {

std::wstring WithBackslash(std::wstring p_str) {
    if (p_str.empty() || p_str.back() != L'\\') p_str += L'\\';
    return p_str;
}

// The document's root is SysMgmt; p_bActive tells whether it carries Active "1".
bool FindSysMgmt(win::CMarkup p_doc, bool& p_bActive) {
    p_doc.ResetPos();
    p_bActive = false;
    if (!p_doc.FindElem(L"SysMgmt")) return false;
    p_bActive = p_doc.GetAttrib(L"Active") == L"1";
    return true;
}

// The backup's service-pack folder: the components file's Copy path of the service pack,
// placed as the backup job of the backup's build places it. Empty when it cannot be placed.
std::wstring BackupServicepackFolder(const std::wstring& p_strBackupFolder, std::uint32_t p_nBuild,
                                     bool p_bUseZip) {
    Components::QVInstallable l_servicepack;
    l_servicepack.ReadItems(L"Servicepack");
    l_servicepack.SetItemIndex(1);
    const std::wstring l_strCopy = WithBackslash(l_servicepack.GetValue(L"Copy"));
    // Builds up to 99 wrote the older, flatter layout.
    std::unique_ptr<QVBackup> l_pJob;
    if (p_nBuild > 99)
        l_pJob = std::make_unique<QVBackupLog<QVBackup>>();
    else
        l_pJob = std::make_unique<QVBackupLog<QVBackupCompatibility>>();
    // One "\" between: the folder may be given without one.
    const std::wstring l_strTarget =
        WithBackslash(p_strBackupFolder) + (p_bUseZip ? L"Servicepacks.zip\\" : L"Servicepacks\\");
    try {
        return l_pJob->GetBackupFileName(l_strCopy, l_strTarget, L"", L"");
    } catch (const QVErrorInteractive& l_error) {
        // A components file without a service pack names no path with a root: the backup
        // simply has no service pack, which is no reason to refuse it.
        l_error.Log();
        return std::wstring();
    }
}

} // namespace

void QVMachineConfig::ReadFromBackup(const std::wstring& p_strBackupFolder) {
    QV_LOG_MESSAGE(0, L"Reading the configuration of the backup " + p_strBackupFolder);
    m_strAmsNetId.clear();
    m_bValid = false;
    m_strBackupFolder = p_strBackupFolder;

    const std::wstring l_strFolder = WithBackslash(p_strBackupFolder);
    const std::wstring l_strInfo = l_strFolder + ReadProgramIniValue(L"InfoDir", L"Info\\");
    const std::wstring l_strPlc = l_strFolder + ReadProgramIniValue(L"PlcDir", L"Plc\\");

    const std::wstring l_strIni =
        WithBackslash(l_strInfo) + GetLastPathElement(g_strComputerIniPath);
    if (IsFile(l_strIni)) ReadFromComputerFile(l_strIni);
    // The save puts Computer.txt into the info folder's PLC\ too, so a backup may hold it
    // only there.
    for (const std::wstring& l_strTxt : {WithBackslash(l_strPlc) + L"computer.txt",
                                         WithBackslash(l_strInfo) + L"PLC\\computer.txt"}) {
        if (m_bValid) break;
        if (IsFile(l_strTxt)) ReadFromComputerFile(l_strTxt);
    }

    ReadSecurityDocument(WithBackslash(l_strInfo) + GetLastPathElement(g_strComputerXmlPath));
    if (!m_bValid) {
        QV_LOG_MESSAGE(0, L"No Computer.ini or computer.txt in the backup " + p_strBackupFolder);
        return;
    }

    m_nBuild = win::GetPrivateProfileInt(L"Quovane", L"Build", 0,
                                         (WithBackslash(l_strInfo) + L"COMPUTER.INI").c_str());
    const std::wstring l_strServicepack =
        BackupServicepackFolder(p_strBackupFolder, m_nBuild, m_bUseZip);
    QV_LOG_MESSAGE(1, L"Service pack of the backup: " + l_strServicepack);
    ScanServicepackFolder(l_strServicepack);
}

bool QVMachineConfig::ReadSecurityDocument(const std::wstring& p_strXmlPath) {
    m_bSecuritySettingsActive = false;
    std::wstring l_strText;
    if (!p_strXmlPath.empty() && IsFile(p_strXmlPath)) {
        // Unreadable or not well-formed: an empty document, no settings active.
        QVXMLAccess::ReadDocumentFile(p_strXmlPath, l_strText);
        m_SecurityDocument.SetDoc(l_strText);
        FindSysMgmt(m_SecurityDocument, m_bSecuritySettingsActive);
        return true;
    }
    if (g_strDefaultXmlPath.empty() || !IsFile(g_strDefaultXmlPath)) {
        m_SecurityDocument.SetDoc(L"");
        return true;
    }
    QVXMLAccess::ReadDocumentFile(g_strDefaultXmlPath, l_strText);
    m_SecurityDocument.SetDoc(l_strText);
    if (!FindSysMgmt(m_SecurityDocument, m_bSecuritySettingsActive)) return true;

    QVXMLUserData l_users;
    if (!l_users.SetFile(g_strDefaultXmlPath) || !l_users.Load()) return false;
    if (!l_users.ConvertPasswords())
        QV_LOG_ERROR(L"The passwords of " + g_strDefaultXmlPath + L" were not all converted");
    // The converted text, not the file's first: plain passwords must not travel on into a
    // Computer.xml written from this document.
    if (l_users.Save())
        m_SecurityDocument.SetDoc(l_users.GetDocumentText());
    else
        m_SecurityDocument = l_users.CopyDocument();
    FindSysMgmt(m_SecurityDocument, m_bSecuritySettingsActive);
    return true;
}
