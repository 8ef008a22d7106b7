#include "win/machine/PathMap.h"

#include "win/core/Errors.h"
#include "win/machine/FolderCache.h"
#include "win/machine/MachineState.h"
#include "win/net/NetUse.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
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
void StripTrailingDotsAndBlanks(std::wstring& p_str) {
    size_t l_n = p_str.size();
    while (l_n > 0 && (p_str[l_n - 1] == L'.' || p_str[l_n - 1] == L' ')) --l_n;
    p_str.resize(l_n);
}

// Finds the element's stored name in the host folder p_strDir: the exact name first, then the
// folder's listing without regard to case. p_pDir is the folder's statx (links followed) when
// the caller has it. Gives the entry's own statx (a link not followed) and whether the name
// was found as given. False when there is none.
bool FindElement(const std::string& p_strDir, const cache::HostStat* p_pDir,
                 const std::wstring& p_strElement, std::string& p_strFound, cache::HostStat& p_st,
                 bool* p_pbExact = nullptr) {
    std::string l_strExact = text::WideToUtf8(p_strElement);
    if (p_pbExact) *p_pbExact = true;
    if (cache::StatHost(p_strDir + "/" + l_strExact, false, p_st)) {
        p_strFound = std::move(l_strExact);
        return true;
    }
    if (p_pbExact) *p_pbExact = false;
    cache::HostStat l_dir;
    if (!p_pDir) {
        if (!cache::StatHost(p_strDir, true, l_dir)) return false;
        p_pDir = &l_dir;
    }
    std::shared_ptr<const cache::Listing> l_pListing = cache::ListFolder(p_strDir, *p_pDir);
    if (!l_pListing) return false;
    const std::wstring l_strFolded = text::ToUpper(p_strElement);
    for (size_t l_i = 0; l_i < l_pListing->names.size(); ++l_i) {
        if (l_pListing->folded[l_i] != l_strFolded) continue;
        // Gone since the listing was read: then it is not there.
        if (!cache::StatHost(p_strDir + "/" + l_pListing->names[l_i], false, p_st)) return false;
        p_strFound = l_pListing->names[l_i];
        return true;
    }
    return false;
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

std::vector<std::wstring> SplitElements(const std::wstring& p_strPath, size_t p_nFrom) {
    std::vector<std::wstring> l_parts;
    l_parts.reserve(8);
    const size_t l_nSize = p_strPath.size();
    for (size_t l_nStart = p_nFrom; l_nStart < l_nSize;) {
        size_t l_nEnd = l_nStart;
        while (l_nEnd < l_nSize && !IsSeparator(p_strPath[l_nEnd])) ++l_nEnd;
        if (l_nEnd > l_nStart) l_parts.emplace_back(p_strPath, l_nStart, l_nEnd - l_nStart);
        l_nStart = l_nEnd + 1;
    }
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

    // Long-path prefixes name the same places.
    std::wstring l_strOwn;
    if (p_strPath.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        l_strOwn = L"\\\\" + p_strPath.substr(8);
    else if (p_strPath.compare(0, 4, L"\\\\?\\") == 0)
        l_strOwn = p_strPath.substr(4);
    else if (p_strPath.compare(0, 4, L"\\\\.\\") == 0)
        return ERROR_INVALID_NAME;
    const std::wstring& l_str = l_strOwn.empty() ? p_strPath : l_strOwn;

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
            l_rest = SplitElements(l_str, 3);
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
    p_out.elements.reserve(l_rest.size());
    for (size_t l_i = 0; l_i < l_rest.size(); ++l_i) {
        std::wstring& l_e = l_rest[l_i];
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
        if (l_bLast && !l_bPattern) StripTrailingDotsAndBlanks(l_e);
        if (l_e.empty()) return ERROR_INVALID_NAME;
        p_out.elements.push_back(std::move(l_e));
    }
    return ERROR_SUCCESS;
}

bool IsReservedDeviceName(const std::wstring& p_strElement) {
    // The name before its first dot, without the blanks before that dot: "nul", "Com1 .txt".
    size_t l_nLen = std::min(p_strElement.find(L'.'), p_strElement.size());
    while (l_nLen > 0 && p_strElement[l_nLen - 1] == L' ') --l_nLen;
    if (l_nLen != 3 && l_nLen != 4) return false;
    wchar_t l_sz[4];
    for (size_t l_n = 0; l_n < l_nLen; ++l_n) l_sz[l_n] = text::FoldCase(p_strElement[l_n]);
    auto l_is = [&](const wchar_t* p_psz) { return std::wmemcmp(l_sz, p_psz, 3) == 0; };
    if (l_nLen == 3) return l_is(L"CON") || l_is(L"PRN") || l_is(L"AUX") || l_is(L"NUL");
    return (l_is(L"COM") || l_is(L"LPT")) && l_sz[3] >= L'1' && l_sz[3] <= L'9';
}

namespace {

DWORD MapChecked(FullPath p_taken, Mapped& p_out, bool p_bNeedConnection) {
    p_out = Mapped();
    p_out.full = std::move(p_taken);
    const FullPath& p_full = p_out.full;
    auto l_pState = machine::State();
    if (!l_pState) return ERROR_NOT_READY;
    const std::string& l_strRoot = l_pState->strRoot;

    // The path itself or the folder of its last element, when it was found before and is
    // still that folder: then at most the last element is looked up.
    const size_t l_nElements = p_full.elements.size();
    std::string l_strBase;
    std::string l_strHost;
    cache::HostStat l_dir;
    bool l_bDirKnown = false;
    size_t l_nFirst = 0;
    auto l_known = [&] {
        for (size_t l_n = l_nElements; l_n > 0 && l_n + 2 > l_nElements; --l_n) {
            if (cache::FindFolder(l_strBase, p_full.elements, l_n, l_strHost, l_dir)) {
                l_bDirKnown = true;
                l_nFirst = l_n;
                return true;
            }
        }
        return false;
    };
    if (p_full.bUnc) {
        std::string l_strServers = l_strRoot + "/servers";
        std::string l_strServer, l_strShare;
        cache::HostStat l_st;
        if (!FindElement(l_strServers, nullptr, p_full.strServer, l_strServer, l_st))
            return ERROR_BAD_NETPATH;
        if (!FindElement(l_strServers + "/" + l_strServer, nullptr, p_full.strShare, l_strShare,
                         l_st))
            return ERROR_BAD_NET_NAME;
        if (p_bNeedConnection && machine::ShareLogon(p_full.strServer, p_full.strShare)) {
            p_out.nShareTree = net::ConnectedTree(p_full.strServer, p_full.strShare);
            if (!p_out.nShareTree) return ERROR_ACCESS_DENIED;
        }
        l_strBase = l_strServers + "/" + l_strServer + "/" + l_strShare;
        p_out.nDriveType = DRIVE_REMOTE;
        l_known();
    } else {
        const auto& l_drive = l_pState->drives[text::FoldCase(p_full.cDrive) - L'A'];
        if (!l_drive) return ERROR_PATH_NOT_FOUND;
        l_strBase = l_drive->strHostRoot;
        p_out.bReadOnlyVolume = l_drive->bReadOnly;
        p_out.nDriveType = l_drive->nType;
        // A folder found inside the drive shows that its medium is there.
        if (!l_known() && !machine::DriveHasMedium(*l_drive)) {
            return ERROR_NOT_READY;
        }
    }

    // A device name is no file or folder: the machine has none of these devices, and a file of
    // that name could never be reached on Windows.
    for (size_t l_i = 0; l_i < l_nElements; ++l_i)
        if (IsReservedDeviceName(p_full.elements[l_i]))
            return l_i + 1 == l_nElements ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;

    p_out.strBase = l_strBase;
    if (!l_bDirKnown) l_strHost = l_strBase;
    bool l_bAllExist = true;
    // Only a folder reached by the names as given is remembered: the host may hold names that
    // differ in case alone, and the exact one is the one a later walk would find. Nor one
    // reached through a host link, which the walk checks where it leads.
    bool l_bRemember = true;
    for (size_t l_i = l_nFirst; l_i < l_nElements; ++l_i) {
        const std::wstring& l_e = p_full.elements[l_i];
        const bool l_bLast = l_i + 1 == l_nElements;
        std::string l_strFound;
        cache::HostStat l_st;
        bool l_bExact = true;
        if (l_bAllExist && FindElement(l_strHost, l_bDirKnown ? &l_dir : nullptr, l_e, l_strFound,
                                       l_st, &l_bExact)) {
            l_strHost += "/" + l_strFound;
            l_bRemember = l_bRemember && l_bExact;
            if (S_ISLNK(l_st.nMode)) {
                l_bRemember = false;
                // A link may only lead to another place on the same drive or share.
                char l_szReal[PATH_MAX];
                if (!::realpath(l_strHost.c_str(), l_szReal) || !IsInside(l_strBase, l_szReal))
                    return ERROR_ACCESS_DENIED;
                if (!cache::StatHost(l_strHost, true, l_st)) return ERROR_ACCESS_DENIED;
            }
            if (!l_bLast && !S_ISDIR(l_st.nMode)) {
                l_bAllExist = false; // a file used as a folder
                p_out.bParentExists = false;
                for (size_t l_k = l_i + 1; l_k < l_nElements; ++l_k)
                    l_strHost += "/" + text::WideToUtf8(p_full.elements[l_k]);
                p_out.strHost = l_strHost;
                return ERROR_SUCCESS;
            }
            if (l_bLast) {
                p_out.bExists = true;
                p_out.bIsDirectory = S_ISDIR(l_st.nMode);
                p_out.bParentExists = true;
                p_out.nHostMode = l_st.nMode;
                if (p_out.bIsDirectory && l_bRemember)
                    cache::RememberFolder(l_strBase, p_full.elements, l_nElements, l_strHost, l_st);
            } else {
                l_dir = l_st;
                l_bDirKnown = true;
                if (l_i + 2 == l_nElements && l_bRemember)
                    cache::RememberFolder(l_strBase, p_full.elements, l_i + 1, l_strHost, l_st);
            }
        } else {
            if (l_bAllExist && l_bLast) p_out.bParentExists = true;
            l_bAllExist = false;
            l_strHost += "/" + text::WideToUtf8(l_e);
        }
    }
    if (l_nElements == 0 || l_nFirst == l_nElements) {
        p_out.bExists = true;
        p_out.bIsDirectory = true;
        p_out.bParentExists = true;
        p_out.nHostMode = l_dir.nMode;
        if (l_nElements == 0) l_strHost = l_strBase;
    }
    p_out.strHost = l_strHost;
    return ERROR_SUCCESS;
}

} // namespace

DWORD Map(const std::wstring& p_strPath, Mapped& p_out, bool p_bLastIsPattern) {
    p_out = Mapped();
    FullPath l_full;
    DWORD l_dwError = Normalize(p_strPath, l_full, p_bLastIsPattern);
    if (l_dwError) return l_dwError;
    return MapChecked(std::move(l_full), p_out, true);
}

std::string HostPathAsGiven(const FullPath& p_full) {
    if (p_full.bUnc || p_full.elements.empty()) return std::string();
    for (const std::wstring& l_e : p_full.elements)
        if (IsReservedDeviceName(l_e)) return std::string();
    auto l_pState = machine::State();
    if (!l_pState) return std::string();
    const auto& l_drive = l_pState->drives[text::FoldCase(p_full.cDrive) - L'A'];
    if (!l_drive) return std::string();
    std::string l_strHost = l_drive->strHostRoot;
    for (const std::wstring& l_e : p_full.elements) {
        l_strHost += '/';
        l_strHost += text::WideToUtf8(l_e);
    }
    return l_strHost;
}

DWORD MapFull(const FullPath& p_full, Mapped& p_out) {
    return MapChecked(p_full, p_out, true);
}

DWORD MapShareFolder(const FullPath& p_full, Mapped& p_out) {
    return MapChecked(p_full, p_out, false);
}

} // namespace win::path
