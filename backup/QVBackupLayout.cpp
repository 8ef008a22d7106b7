// The backup layout on disk: where each source lies in the backup, and the folder each copy
// object is copied into. Every stored backup relies on these rules.

#include "backup/QVBackup.h"

#include "foundation/error/QVErrorInteractive.h"
#include "foundation/ftp/FtpUrl.h"
#include "foundation/log/Log.h"
#include "foundation/util/Paths.h"
#include "foundation/util/TextReplace.h"

#include <algorithm>

namespace {

bool EndsWithSeparator(const std::wstring& p_str) {
    return !p_str.empty() && (p_str.back() == L'\\' || p_str.back() == L'/');
}

} // namespace

std::wstring QVBackup::GetBackupFileName(const std::wstring& p_strSource,
                                         const std::wstring& p_strTarget,
                                         const std::wstring& p_strFTP,
                                         const std::wstring& p_strSubdir) {
    QV_LOG_NAMED_VALUE(3, L"p_strSource", dbg::MaskCredentials(p_strSource));
    QV_LOG_NAMED_VALUE(3, L"p_strTarget", dbg::MaskCredentials(p_strTarget));
    QV_LOG_VALUE(3, p_strFTP);
    QV_LOG_VALUE(3, p_strSubdir);

    std::wstring l_strTemp = p_strTarget;
    if (!EndsWithSeparator(l_strTemp)) l_strTemp += L'\\';
    QV_LOG_NAMED_VALUE(3, L"l_strTemp", dbg::MaskCredentials(l_strTemp));

    std::wstring l_strDriveName = GetPathRoot(p_strSource);
    std::wstring l_strTarget = p_strSource;
    std::wstring l_strReplacement = l_strTemp;
    if (!p_strFTP.empty()) l_strReplacement += p_strFTP + L"\\";
    if (!l_strDriveName.empty() && ReplaceAll(l_strTarget, l_strDriveName, l_strReplacement) == 0) {
        // An FTP root is written back in one normal form (scheme, encoded credentials), which
        // the address itself need not use: the path below the root is the address's own.
        FtpUrl l_url(p_strSource);
        if (l_url.m_bValid)
            l_strTarget =
                l_strReplacement + l_url.m_strPath.substr(l_url.m_strPath.empty() ? 0 : 1);
        else
            l_strDriveName.clear();
    }
    // A source without a root would stay where it is: a save would copy it onto itself (an
    // FTP file back onto its device), a restore would read what it writes.
    if (l_strDriveName.empty())
        throw QVErrorInteractive(
            L"Path without drive or share: " + dbg::MaskCredentials(p_strSource), 0x30);
    QV_LOG_NAMED_VALUE(3, L"l_strTarget", dbg::MaskCredentials(l_strTarget));
    QV_LOG_NAMED_VALUE(3, L"l_strDriveName", dbg::MaskCredentials(l_strDriveName));

    l_strTarget += p_strSubdir;
    std::replace(l_strTarget.begin(), l_strTarget.end(), L'/', L'\\');
    QV_LOG_NAMED_VALUE(3, L"l_strTarget", l_strTarget);
    return l_strTarget;
}

std::wstring QVBackup::GetEntryBackupName(const QVFileListEntry& p_entry) {
    if (!(p_entry.nFlags & qvn::kEntryWholeFolder))
        return GetBackupFileName(p_entry.strURL, p_entry.strTargetDir, p_entry.strFTP, L"");
    // The folder as a whole: its last element directly below the entry's folder, for a save
    // and for the restore that reads it back.
    std::wstring l_strName = p_entry.strTargetDir;
    if (!EndsWithSeparator(l_strName)) l_strName += L'\\';
    return l_strName + GetLastPathElement(p_entry.strFilename);
}

std::wstring QVBackup::CreateTargetName(const QVFileListEntry& p_entry,
                                        const std::wstring& p_strSource, bool p_bRestore,
                                        bool p_bIsFolder) {
    std::wstring l_strTarget;
    if (p_bRestore) {
        l_strTarget = p_entry.strURL;
    } else {
        l_strTarget = GetEntryBackupName(p_entry);
        if (m_bBurn) {
            // The disc's tree is built below the staging folder, whose contents become the root.
            std::wstring l_strRoot = GetPathRoot(l_strTarget);
            if (!l_strRoot.empty() && l_strTarget.compare(0, l_strRoot.size(), l_strRoot) == 0)
                l_strTarget = m_strStagingDir + l_strTarget.substr(l_strRoot.size());
        }
    }

    // A file is copied into the folder that will hold it; a folder onto its own place.
    if (!p_bIsFolder || HasWildcards(p_strSource)) {
        size_t l_nSeparator = l_strTarget.find_last_of(L"\\/");
        if (l_nSeparator != std::wstring::npos && l_nSeparator != 0)
            l_strTarget.erase(l_nSeparator + 1);
    }
    if (!EndsWithSeparator(l_strTarget)) l_strTarget += L'\\';

    std::wstring l_strStart = l_strTarget.substr(0, 3);
    std::transform(l_strStart.begin(), l_strStart.end(), l_strStart.begin(), ::towlower);
    if (l_strStart == L"ftp")
        std::replace(l_strTarget.begin(), l_strTarget.end(), L'\\', L'/');
    else
        std::replace(l_strTarget.begin(), l_strTarget.end(), L'/', L'\\');
    QV_LOG_NAMED_VALUE(5, L"l_strTarget", dbg::MaskCredentials(l_strTarget));
    return l_strTarget;
}
