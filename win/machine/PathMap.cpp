#include "win/machine/PathMap.h"

#include "win/core/Errors.h"
#include "win/machine/MachineState.h"
#include "win/net/NetUse.h"
#include "win/text/Encoding.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace win::path {

namespace {

bool IsSeparator(wchar_t p_ch) {
    return p_ch == L'\\' || p_ch == L'/';
}

bool IsReservedChar(wchar_t p_ch, bool p_bPattern) {
    if (p_ch < 32) return true;
    switch (p_ch) {
    case L'<':
    case L'>':
    case L':':
    case L'"':
    case L'|':
        return true;
    case L'*':
    case L'?':
        return !p_bPattern;
    default:
        return false;
    }
}

// Windows drops trailing dots and blanks of a path's last element.
std::wstring StripTrailingDotsAndBlanks(const std::wstring& p_str) {
    size_t l_n = p_str.size();
    while (l_n > 0 && (p_str[l_n - 1] == L'.' || p_str[l_n - 1] == L' ')) --l_n;
    return p_str.substr(0, l_n);
}

// Finds the element's stored name in the host folder: the exact name first, then a scan
// without regard to case. Returns false when there is none.
bool FindElement(const std::string& p_strDir, const std::wstring& p_strElement,
                 std::string& p_strFound) {
    std::string l_strExact = text::WideToUtf8(p_strElement);
    struct stat l_st;
    if (::lstat((p_strDir + "/" + l_strExact).c_str(), &l_st) == 0) {
        p_strFound = l_strExact;
        return true;
    }
    DIR* l_pDir = ::opendir(p_strDir.c_str());
    if (!l_pDir) return false;
    bool l_bFound = false;
    while (dirent* l_pEntry = ::readdir(l_pDir)) {
        std::string l_strName = l_pEntry->d_name;
        if (l_strName == "." || l_strName == "..") continue;
        if (text::EqualNoCase(text::Utf8ToWide(l_strName), p_strElement)) {
            p_strFound = l_strName;
            l_bFound = true;
            break;
        }
    }
    ::closedir(l_pDir);
    return l_bFound;
}

bool IsInside(const std::string& p_strRoot, const std::string& p_strPath) {
    return p_strPath == p_strRoot || (p_strPath.size() > p_strRoot.size() &&
                                      p_strPath.compare(0, p_strRoot.size(), p_strRoot) == 0 &&
                                      p_strPath[p_strRoot.size()] == '/');
}

} // namespace

std::wstring FullPath::Root() const {
    if (bUnc) return L"\\\\" + strServer + L"\\" + strShare + L"\\";
    return std::wstring(1, cDrive) + L":\\";
}

std::wstring FullPath::ToString() const {
    std::wstring l_str = Root();
    for (size_t l_i = 0; l_i < elements.size(); ++l_i) {
        if (l_i) l_str += L'\\';
        l_str += elements[l_i];
    }
    return l_str;
}

std::vector<std::wstring> SplitElements(const std::wstring& p_strPath) {
    std::vector<std::wstring> l_parts;
    std::wstring l_cur;
    for (wchar_t l_ch : p_strPath) {
        if (IsSeparator(l_ch)) {
            if (!l_cur.empty()) l_parts.push_back(l_cur);
            l_cur.clear();
        } else {
            l_cur += l_ch;
        }
    }
    if (!l_cur.empty()) l_parts.push_back(l_cur);
    return l_parts;
}

bool IsFullPath(const std::wstring& p_strPath) {
    if (p_strPath.compare(0, 8, L"\\\\?\\UNC\\") == 0) return true;
    if (p_strPath.compare(0, 4, L"\\\\?\\") == 0) return IsFullPath(p_strPath.substr(4));
    if (p_strPath.compare(0, 4, L"\\\\.\\") == 0) return false;
    if (p_strPath.size() >= 2 && IsSeparator(p_strPath[0]) && IsSeparator(p_strPath[1]))
        return true;
    if (p_strPath.size() < 3 || p_strPath[1] != L':' || !IsSeparator(p_strPath[2])) return false;
    const wchar_t l_c = text::FoldCase(p_strPath[0]);
    return l_c >= L'A' && l_c <= L'Z';
}

std::wstring CurrentDirectory() {
    auto l_pState = machine::State();
    if (!l_pState) return L"C:\\";
    std::lock_guard<std::mutex> l_lock(machine::StateMutex());
    return l_pState->strCurrentDirectory;
}

DWORD SetCurrentDirectoryPath(const std::wstring& p_strPath) {
    Mapped l_mapped;
    DWORD l_dwError = Map(p_strPath, l_mapped);
    if (l_dwError) return l_dwError;
    if (!l_mapped.bExists)
        return l_mapped.bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    if (!l_mapped.bIsDirectory) return ERROR_DIRECTORY;
    auto l_pState = machine::State();
    std::lock_guard<std::mutex> l_lock(machine::StateMutex());
    l_pState->strCurrentDirectory = l_mapped.full.ToString();
    return ERROR_SUCCESS;
}

DWORD Normalize(const std::wstring& p_strPath, FullPath& p_out, bool p_bLastIsPattern) {
    p_out = FullPath();
    if (p_strPath.empty()) return ERROR_INVALID_NAME;
    if (p_strPath.find(L'\0') != std::wstring::npos) return ERROR_INVALID_NAME;

    std::wstring l_str = p_strPath;
    // Long-path prefixes name the same places.
    if (l_str.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        l_str = L"\\\\" + l_str.substr(8);
    else if (l_str.compare(0, 4, L"\\\\?\\") == 0)
        l_str = l_str.substr(4);
    else if (l_str.compare(0, 4, L"\\\\.\\") == 0)
        return ERROR_INVALID_NAME;

    std::vector<std::wstring> l_rest;
    if (l_str.size() >= 2 && IsSeparator(l_str[0]) && IsSeparator(l_str[1])) {
        std::vector<std::wstring> l_parts = SplitElements(l_str);
        if (l_parts.size() < 2) return ERROR_BAD_NETPATH;
        p_out.bUnc = true;
        p_out.strServer = l_parts[0];
        p_out.strShare = l_parts[1];
        l_rest.assign(l_parts.begin() + 2, l_parts.end());
    } else if (l_str.size() >= 2 && l_str[1] == L':') {
        wchar_t l_c = text::FoldCase(l_str[0]);
        if (l_c < L'A' || l_c > L'Z') return ERROR_INVALID_NAME;
        if (l_str.size() >= 3 && IsSeparator(l_str[2])) {
            p_out.cDrive = l_str[0]; // in the case given, as GetFullPathName keeps it
            l_rest = SplitElements(l_str.substr(3));
        } else {
            // "X:name" is relative to the current folder when that lies on X:.
            FullPath l_cur;
            std::wstring l_strCur = CurrentDirectory();
            if (IsFullPath(l_strCur) && text::FoldCase(l_strCur[0]) == l_c &&
                Normalize(l_strCur, l_cur) == ERROR_SUCCESS) {
                p_out = l_cur;
                l_rest = l_cur.elements;
                p_out.elements.clear();
            } else {
                p_out.cDrive = l_str[0];
            }
            for (auto& l_e : SplitElements(l_str.substr(2))) l_rest.push_back(l_e);
        }
    } else {
        FullPath l_cur;
        const std::wstring l_strCur = CurrentDirectory();
        if (!IsFullPath(l_strCur)) return ERROR_PATH_NOT_FOUND; // never resolve it by itself
        DWORD l_dwError = Normalize(l_strCur, l_cur);
        if (l_dwError) return l_dwError;
        p_out = l_cur;
        p_out.elements.clear();
        if (!IsSeparator(l_str[0])) l_rest = l_cur.elements;
        for (auto& l_e : SplitElements(l_str)) l_rest.push_back(l_e);
    }

    for (wchar_t l_ch : p_out.strServer + p_out.strShare)
        if (IsReservedChar(l_ch, false)) return ERROR_INVALID_NAME;
    if (p_out.strServer == L"." || p_out.strServer == L".." || p_out.strShare == L"." ||
        p_out.strShare == L"..")
        return ERROR_BAD_NETPATH;
    for (size_t l_i = 0; l_i < l_rest.size(); ++l_i) {
        const std::wstring& l_e = l_rest[l_i];
        const bool l_bLast = l_i + 1 == l_rest.size();
        const bool l_bPattern = p_bLastIsPattern && l_bLast;
        if (l_e == L".") continue;
        if (l_e == L"..") {
            // At a root ".." stays there, as on Windows: the root is as far up as a path goes.
            if (!p_out.elements.empty()) p_out.elements.pop_back();
            continue;
        }
        for (wchar_t l_ch : l_e)
            if (IsReservedChar(l_ch, l_bPattern)) return ERROR_INVALID_NAME;
        // Only the last element loses its trailing dots and blanks; "dir.\x" is no "dir\x".
        std::wstring l_name = l_bLast && !l_bPattern ? StripTrailingDotsAndBlanks(l_e) : l_e;
        if (l_name.empty()) return ERROR_INVALID_NAME;
        p_out.elements.push_back(l_name);
    }
    return ERROR_SUCCESS;
}

bool IsReservedDeviceName(const std::wstring& p_strElement) {
    // The name before its first dot, without the blanks before that dot: "nul", "Com1 .txt".
    std::wstring l_str = p_strElement.substr(0, p_strElement.find(L'.'));
    while (!l_str.empty() && l_str.back() == L' ') l_str.pop_back();
    l_str = text::ToUpper(l_str);
    if (l_str == L"CON" || l_str == L"PRN" || l_str == L"AUX" || l_str == L"NUL") return true;
    return l_str.size() == 4 &&
           (l_str.compare(0, 3, L"COM") == 0 || l_str.compare(0, 3, L"LPT") == 0) &&
           l_str[3] >= L'1' && l_str[3] <= L'9';
}

DWORD Map(const std::wstring& p_strPath, Mapped& p_out, bool p_bLastIsPattern) {
    p_out = Mapped();
    FullPath l_full;
    DWORD l_dwError = Normalize(p_strPath, l_full, p_bLastIsPattern);
    if (l_dwError) return l_dwError;
    return MapFull(l_full, p_out);
}

namespace {

DWORD MapChecked(const FullPath& p_full, Mapped& p_out, bool p_bNeedConnection) {
    p_out = Mapped();
    p_out.full = p_full;
    auto l_pState = machine::State();
    if (!l_pState) return ERROR_NOT_READY;
    const std::string& l_strRoot = l_pState->strRoot;

    std::string l_strBase;
    if (p_full.bUnc) {
        std::string l_strServers = l_strRoot + "/servers";
        std::string l_strServer, l_strShare;
        if (!FindElement(l_strServers, p_full.strServer, l_strServer)) return ERROR_BAD_NETPATH;
        if (!FindElement(l_strServers + "/" + l_strServer, p_full.strShare, l_strShare))
            return ERROR_BAD_NET_NAME;
        if (p_bNeedConnection && machine::ShareLogon(p_full.strServer, p_full.strShare)) {
            p_out.nShareTree = net::ConnectedTree(p_full.strServer, p_full.strShare);
            if (!p_out.nShareTree) return ERROR_ACCESS_DENIED;
        }
        l_strBase = l_strServers + "/" + l_strServer + "/" + l_strShare;
        p_out.nDriveType = DRIVE_REMOTE;
    } else {
        const auto& l_drive = l_pState->drives[text::FoldCase(p_full.cDrive) - L'A'];
        if (!l_drive) return ERROR_PATH_NOT_FOUND;
        if (!machine::DriveHasMedium(*l_drive)) return ERROR_NOT_READY;
        l_strBase = l_drive->strHostRoot;
        p_out.bReadOnlyVolume = l_drive->bReadOnly;
        p_out.nDriveType = l_drive->nType;
    }

    // A device name is no file or folder: the machine has none of these devices, and a file of
    // that name could never be reached on Windows.
    for (size_t l_i = 0; l_i < p_full.elements.size(); ++l_i)
        if (IsReservedDeviceName(p_full.elements[l_i]))
            return l_i + 1 == p_full.elements.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;

    p_out.strBase = l_strBase;
    std::string l_strHost = l_strBase;
    bool l_bAllExist = true;
    for (size_t l_i = 0; l_i < p_full.elements.size(); ++l_i) {
        const std::wstring& l_e = p_full.elements[l_i];
        std::string l_strFound;
        if (l_bAllExist && FindElement(l_strHost, l_e, l_strFound)) {
            l_strHost += "/" + l_strFound;
            struct stat l_st;
            if (::lstat(l_strHost.c_str(), &l_st) != 0) return ERROR_ACCESS_DENIED;
            if (S_ISLNK(l_st.st_mode)) {
                // A link may only lead to another place on the same drive or share.
                char l_szReal[PATH_MAX];
                if (!::realpath(l_strHost.c_str(), l_szReal) || !IsInside(l_strBase, l_szReal))
                    return ERROR_ACCESS_DENIED;
                if (::stat(l_strHost.c_str(), &l_st) != 0) return ERROR_ACCESS_DENIED;
            }
            if (l_i + 1 < p_full.elements.size() && !S_ISDIR(l_st.st_mode)) {
                l_bAllExist = false; // a file used as a folder
                p_out.bParentExists = false;
                for (size_t l_k = l_i + 1; l_k < p_full.elements.size(); ++l_k)
                    l_strHost += "/" + text::WideToUtf8(p_full.elements[l_k]);
                p_out.strHost = l_strHost;
                return ERROR_SUCCESS;
            }
            if (l_i + 1 == p_full.elements.size()) {
                p_out.bExists = true;
                p_out.bIsDirectory = S_ISDIR(l_st.st_mode);
                p_out.bParentExists = true;
            }
        } else {
            if (l_bAllExist && l_i + 1 == p_full.elements.size()) p_out.bParentExists = true;
            l_bAllExist = false;
            l_strHost += "/" + text::WideToUtf8(l_e);
        }
    }
    if (p_full.elements.empty()) {
        p_out.bExists = true;
        p_out.bIsDirectory = true;
        p_out.bParentExists = true;
    }
    p_out.strHost = l_strHost;
    return ERROR_SUCCESS;
}

} // namespace

DWORD MapFull(const FullPath& p_full, Mapped& p_out) {
    return MapChecked(p_full, p_out, true);
}

DWORD MapShareFolder(const FullPath& p_full, Mapped& p_out) {
    return MapChecked(p_full, p_out, false);
}

} // namespace win::path
