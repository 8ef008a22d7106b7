/*
 * Reads and writes the last save's time and the local backup folder in an ini file, and decides
 * whether a target lies in that folder. Read and Write remember the path they are given and the
 * single-key writers reuse it, so one of them must run before WriteBackupComplete. Failed writes
 * are logged but not reported to the caller.
 */
#include "backup/info/QvnBackupInfoData.h"

#include "backup/info/BackupTime.h"
#include "foundation/log/Log.h"
#include "foundation/settings/SettingsPaths.h"
#include "win/ini/PrivateProfile.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

namespace qvn {

namespace {
constexpr const wchar_t* kSection = L"Quovane";

void WriteOrLog(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                const std::wstring& p_strValue, const std::wstring& p_strIni) {
    if (!win::WritePrivateProfileString(p_pszSection, p_pszKey, p_strValue.c_str(),
                                        p_strIni.c_str()))
        QV_LOG_ERROR(L"Unable to write!");
}
} // namespace

QvnBackupInfoData::QvnBackupInfoData() : m_backupTime(boost::posix_time::not_a_date_time) {}

void QvnBackupInfoData::Read(const std::wstring& p_strIniPath) {
    m_strIniPath = p_strIniPath;
    wchar_t l_sz[260];
    win::GetPrivateProfileString(kSection, L"BackupTime", L"", l_sz, 260, m_strIniPath.c_str());
    m_backupTime = ParseBackupTime(l_sz);
    win::GetPrivateProfileString(kSection, L"LocalHdBackupDir", L"", l_sz, 260,
                                 m_strIniPath.c_str());
    // A missing or empty key gives the default folder, which a later Write then stores in the
    // file.
    m_strLocalHdBackupDir = *l_sz ? l_sz : kDefaultLocalHdBackupDir;
}

void QvnBackupInfoData::Write(const std::wstring& p_strIniPath) {
    m_strIniPath = p_strIniPath;
    WriteBackupDate();
    WriteLocalHdBackupDir();
}

void QvnBackupInfoData::WriteBackupDate() {
    WriteOrLog(kSection, L"BackupTime", FormatBackupTime(m_backupTime), m_strIniPath);
}

void QvnBackupInfoData::WriteLocalHdBackupDir() {
    WriteOrLog(kSection, L"LocalHdBackupDir", m_strLocalHdBackupDir, m_strIniPath);
}

void QvnBackupInfoData::WriteBackupComplete(bool p_bComplete) {
    WriteOrLog(L"Misc", L"BackupComplete", p_bComplete ? L"1" : L"0", m_strIniPath);
}

bool IsBackupReplicator() {
    // Only the value 1 counts as yes, and it is read from the path of GetComputerIniPath, not from
    // m_strIniPath.
    return win::GetPrivateProfileInt(kSection, L"BackupReplicator", 0,
                                     GetComputerIniPath().c_str()) == 1;
}

bool IsInLocalBackupFolder(const std::wstring& p_strTarget, const std::wstring& p_strLocalDir) {
    win::path::FullPath l_target, l_local;
    // A path that cannot be normalized counts as outside.
    if (win::path::Normalize(p_strTarget, l_target) || win::path::Normalize(p_strLocalDir, l_local))
        return false;
    if (!win::text::EqualNoCase(l_target.Root(), l_local.Root())) return false;
    // Whole elements are compared, not text: with "D:\Backup" as the local folder, "D:\backup\PC1"
    // is inside and "D:\Backup2" is not. The folder itself counts as inside. Refusing shorter
    // targets here keeps the loop from indexing past their end.
    if (l_target.elements.size() < l_local.elements.size()) return false;
    for (size_t l_i = 0; l_i < l_local.elements.size(); ++l_i)
        if (!win::text::EqualNoCase(l_target.elements[l_i], l_local.elements[l_i])) return false;
    return true;
}

} // namespace qvn
