/*
 * Keeps the values of the backup-info ini file in memory beside the file itself. The constructor
 * loads them, the getters answer from memory and the setters change both, so a change made to the
 * file by other code shows only after another Load. PathForTarget gives the path to construct
 * with, and its empty result has to be checked first.
 */
#include "backup/info/QVBackupInfoFile.h"

#include "backup/info/BackupTime.h"
#include "foundation/util/Paths.h"
#include "win/ini/PrivateProfile.h"

namespace {
constexpr const wchar_t* kSection = L"Backup Info";
}

QVBackupInfoFile::QVBackupInfoFile(const std::wstring& p_strFilePath)
    : m_strFilePath(p_strFilePath), m_backupTime(boost::posix_time::not_a_date_time) {
    Load();
}

void QVBackupInfoFile::Load() {
    const wchar_t* l_pszFile = m_strFilePath.c_str();
    wchar_t l_sz[260];
    win::GetPrivateProfileString(kSection, L"BackupTime", L"", l_sz, 260, l_pszFile);
    // A missing key arrives as an empty text, which ParseBackupTime turns into not-a-date-time.
    m_backupTime = qvn::ParseBackupTime(l_sz);
    m_bDataValid = win::GetPrivateProfileInt(kSection, L"DataValid", 0, l_pszFile) != 0;
    m_bCd2DataValid = win::GetPrivateProfileInt(kSection, L"CD2DataValid", 0, l_pszFile) != 0;
    win::GetPrivateProfileString(kSection, L"MachineNumber", L"", l_sz, 260, l_pszFile);
    m_strMachineNumber = l_sz;
    win::GetPrivateProfileString(kSection, L"BackupDir", L"", l_sz, 260, l_pszFile);
    m_strBackupDir = l_sz;
    if (m_strBackupDir.empty()) {
        // "D:\TolvekBackupData.inf" is cut to "D:" and gives "D:\Backup"; a path without a slash
        // gives "\Backup".
        size_t l_nSlash = m_strFilePath.find_last_of(L"\\/");
        std::wstring l_strFolder =
            l_nSlash == std::wstring::npos ? L"" : m_strFilePath.substr(0, l_nSlash);
        m_strBackupDir = l_strFolder + L"\\Backup";
    }
}

void QVBackupInfoFile::SetBackupTime(const boost::posix_time::ptime& p_time) {
    m_backupTime = p_time;
    win::WritePrivateProfileString(kSection, L"BackupTime", qvn::FormatBackupTime(p_time).c_str(),
                                   m_strFilePath.c_str());
}

void QVBackupInfoFile::SetDataValid(bool p_bValid) {
    m_bDataValid = p_bValid;
    // Written as 1 or 0, while Load takes any number other than 0 as true.
    win::WritePrivateProfileString(kSection, L"DataValid", p_bValid ? L"1" : L"0",
                                   m_strFilePath.c_str());
}

void QVBackupInfoFile::SetMachineNumber(const std::wstring& p_strNumber) {
    m_strMachineNumber = p_strNumber;
    win::WritePrivateProfileString(kSection, L"MachineNumber", p_strNumber.c_str(),
                                   m_strFilePath.c_str());
}

const std::wstring& QVBackupInfoFile::GetFileName() {
    static const std::wstring s_strName = L"TolvekBackupData.inf";
    return s_strName;
}

std::wstring QVBackupInfoFile::PathForTarget(const std::wstring& p_strTarget) {
    std::wstring l_strRoot = GetPathRoot(p_strTarget);
    if (l_strRoot.empty()) return L"";
    // Joined without a separator, so this relies on the root ending in one.
    return l_strRoot + GetFileName();
}
