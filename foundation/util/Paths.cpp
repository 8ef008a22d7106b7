#include "foundation/util/Paths.h"

#include "foundation/ftp/FtpUrl.h"
#include "foundation/util/PathProbe.h"
#include "foundation/util/QVStringlist.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Find.h"
#include "win/fs/Paths.h"
#include "win/fs/Volumes.h"
#include "win/machine/Machine.h"

#include <cwctype>
#include <vector>

namespace {

bool IsDriveLetter(wchar_t p_c) {
    return (p_c >= L'A' && p_c <= L'Z') || (p_c >= L'a' && p_c <= L'z');
}

// The current folder without its last element, with a trailing "\"; the folder itself when
// it is a drive root.
std::wstring ParentOfCurrentDirectory() {
    std::wstring l_strCurrent = GetCurrentDirectoryPath();
    if (l_strCurrent.size() <= 3) return l_strCurrent;
    size_t l_nLast = l_strCurrent.find_last_of(L'\\', l_strCurrent.size() - 2);
    if (l_nLast == std::wstring::npos) return l_strCurrent;
    return l_strCurrent.substr(0, l_nLast + 1);
}

} // namespace

std::wstring GetCurrentDirectoryPath() {
    wchar_t l_sz[520] = {};
    win::DWORD l_n = win::GetCurrentDirectory(520, l_sz);
    if (l_n == 0 || l_n >= 520) return std::wstring();
    std::wstring l_str(l_sz, l_n);
    if (l_str.back() != L'\\') l_str += L'\\';
    return l_str;
}

std::wstring GetPathRoot(const std::wstring& p_strPath) {
    if (p_strPath.size() < 3) return std::wstring();
    std::wstring l_strPath = p_strPath;
    if (l_strPath.compare(0, 2, L".\\") == 0)
        l_strPath = GetCurrentDirectoryPath() + l_strPath.substr(2);
    else if (l_strPath.compare(0, 3, L"..\\") == 0)
        l_strPath = ParentOfCurrentDirectory() + l_strPath.substr(3);

    FtpUrl l_url(l_strPath);
    if (l_url.m_bValid) return l_url.Root();

    if (l_strPath.compare(0, 2, L"\\\\") == 0) {
        size_t l_nServerEnd = l_strPath.find(L'\\', 2);
        if (l_nServerEnd == std::wstring::npos || l_nServerEnd == 2) return std::wstring();
        size_t l_nShareEnd = l_strPath.find(L'\\', l_nServerEnd + 1);
        if (l_nShareEnd == std::wstring::npos || l_nShareEnd == l_nServerEnd + 1)
            return std::wstring();
        return l_strPath.substr(0, l_nShareEnd + 1);
    }
    if (l_strPath.size() >= 3 && IsDriveLetter(l_strPath[0]) && l_strPath[1] == L':' &&
        l_strPath[2] == L'\\')
        return l_strPath.substr(0, 3);
    return std::wstring();
}

std::wstring GetRootOfPath(const std::wstring& p_strPath) {
    return GetPathRoot(p_strPath);
}

bool IsDriveAvailable(const std::wstring& p_strPath) {
    std::wstring l_strRoot = GetPathRoot(p_strPath);
    if (l_strRoot.empty()) return false;
    win::UINT l_nType = win::GetDriveType(l_strRoot.c_str());
    if (l_nType == win::DRIVE_UNKNOWN || l_nType == win::DRIVE_NO_ROOT_DIR) return false;
    win::DWORD l_dwAttributes = win::GetFileAttributes(l_strRoot.c_str());
    if (l_dwAttributes == win::INVALID_FILE_ATTRIBUTES ||
        !(l_dwAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
        return false;
    win::DWORD l_nSectors = 0, l_nBytes = 0, l_nFree = 0, l_nTotal = 0;
    if (!win::GetDiskFreeSpace(l_strRoot.c_str(), &l_nSectors, &l_nBytes, &l_nFree, &l_nTotal))
        return false;
    return l_nTotal > 0;
}

bool PathExists(std::wstring p_strPath) {
    try {
        if (p_strPath.empty()) return false;
        std::wstring l_strPath;
        for (wchar_t l_c : p_strPath)
            if (l_c != L'"') l_strPath += l_c;
        size_t l_nFirst = 0;
        while (l_nFirst < l_strPath.size() && std::iswspace(l_strPath[l_nFirst])) ++l_nFirst;
        l_strPath.erase(0, l_nFirst);
        if (l_strPath.empty()) return false;

        if (l_strPath == GetPathRoot(l_strPath) && IsDriveAvailable(l_strPath)) return true;
        if (l_strPath.back() == L'\\') l_strPath.pop_back();
        if (l_strPath.empty()) return false;

        win::WIN32_FIND_DATAW l_data;
        win::HANDLE l_hFind = win::FindFirstFile(l_strPath.c_str(), &l_data);
        if (l_hFind != win::INVALID_HANDLE_VALUE) {
            win::FindClose(l_hFind);
            return true;
        }
        PathProbe l_probe = GetPathProbe();
        return l_probe && l_probe(l_strPath);
    } catch (...) {
        return false;
    }
}

bool IsDirectory(const std::wstring& p_strPath) {
    if (!PathExists(p_strPath)) return false;
    if (p_strPath.find_first_of(L"*?") != std::wstring::npos) return false;
    win::DWORD l_dw = win::GetFileAttributes(p_strPath.c_str());
    return l_dw != win::INVALID_FILE_ATTRIBUTES && (l_dw & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& p_strPath) {
    if (p_strPath.find_first_of(L"*?") != std::wstring::npos) return false;
    const win::DWORD l_dw = win::GetFileAttributes(p_strPath.c_str());
    return l_dw != win::INVALID_FILE_ATTRIBUTES && !(l_dw & win::FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring GetLastPathElement(const std::wstring& p_strPath) {
    QVStringlist l_list;
    l_list.SetSeparators(L"/\\");
    l_list.Split(p_strPath);
    return l_list.empty() ? std::wstring() : l_list.back();
}

double GetFreeDiskSpace(const std::wstring& p_strPath) {
    // Asked at the path's own root: shortening "\\srv\share\x" character by character would
    // end at "\", the local drive, and report its space for the share.
    std::wstring l_strRoot = GetPathRoot(p_strPath);
    if (l_strRoot.empty()) return kFreeSpaceUnknown;
    win::DWORD l_nSectors = 0, l_nBytes = 0, l_nFree = 0, l_nTotal = 0;
    if (!win::GetDiskFreeSpace(l_strRoot.c_str(), &l_nSectors, &l_nBytes, &l_nFree, &l_nTotal))
        return kFreeSpaceUnknown;
    return double(l_nBytes) * double(l_nSectors) * double(l_nFree);
}

std::wstring FindCdRomDrive() {
    wchar_t l_sz[26 * 4 + 2] = {};
    win::DWORD l_n = win::GetLogicalDriveStrings(sizeof l_sz / sizeof l_sz[0], l_sz);
    if (l_n == 0 || l_n >= sizeof l_sz / sizeof l_sz[0]) return std::wstring();
    for (const wchar_t* l_p = l_sz; *l_p; l_p += std::char_traits<wchar_t>::length(l_p) + 1)
        if (win::GetDriveType(l_p) == win::DRIVE_CDROM) return l_p;
    return std::wstring();
}

std::wstring CreateTempDirectory(const std::wstring& p_strFolder, const std::wstring& p_strPrefix) {
    std::wstring l_strFolder = p_strFolder;
    if (l_strFolder.empty()) {
        wchar_t l_sz[win::MAX_PATH + 1] = {};
        win::DWORD l_n = win::GetTempPath(win::MAX_PATH + 1, l_sz);
        if (l_n == 0 || l_n > win::MAX_PATH) return std::wstring();
        l_strFolder.assign(l_sz, l_n);
    }
    wchar_t l_szName[win::MAX_PATH] = {};
    if (!win::GetTempFileName(l_strFolder.c_str(), p_strPrefix.c_str(), 0, l_szName))
        return std::wstring();
    win::DeleteFile(l_szName);
    if (!win::CreateDirectory(l_szName, nullptr)) return std::wstring();
    return l_szName;
}
