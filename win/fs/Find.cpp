#include "win/fs/Find.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/HostFile.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace win {

namespace fs {

namespace {

bool MatchFrom(const std::wstring& p_pat, size_t p_p, const std::wstring& p_name, size_t p_n) {
    // Iterative glob with one backtrack point: linear in practice, never exponential.
    size_t l_starP = std::wstring::npos, l_starN = 0;
    while (p_n < p_name.size()) {
        if (p_p < p_pat.size() &&
            (p_pat[p_p] == L'?' || text::FoldCase(p_pat[p_p]) == text::FoldCase(p_name[p_n]))) {
            ++p_p;
            ++p_n;
        } else if (p_p < p_pat.size() && p_pat[p_p] == L'*') {
            l_starP = p_p++;
            l_starN = p_n;
        } else if (l_starP != std::wstring::npos) {
            p_p = l_starP + 1;
            p_n = ++l_starN;
        } else {
            return false;
        }
    }
    while (p_p < p_pat.size() && p_pat[p_p] == L'*') ++p_p;
    return p_p == p_pat.size();
}

} // namespace

bool MatchFileWildcard(const std::wstring& p_strPattern, const std::wstring& p_strName) {
    if (p_strPattern == L"*" || p_strPattern == L"*.*") return true;
    if (!p_strPattern.empty() && p_strPattern.back() == L'.') {
        // "*." and "name." stand for names without an extension.
        if (p_strName.find(L'.') != std::wstring::npos && p_strName != L"." && p_strName != L"..")
            return false;
        std::wstring l_strPat = p_strPattern;
        while (!l_strPat.empty() && l_strPat.back() == L'.') l_strPat.pop_back();
        return MatchFrom(l_strPat, 0, p_strName, 0);
    }
    return MatchFrom(p_strPattern, 0, p_strName, 0);
}

} // namespace fs

namespace {

class FindObject : public HandleObject {
public:
    std::vector<WIN32_FIND_DATAW> m_entries;
    size_t m_nNext = 0;
};

bool FillEntry(const std::string& p_strBase, const std::string& p_strHost,
               const std::wstring& p_strName, WIN32_FIND_DATAW& p_data) {
    struct stat l_st;
    if (::lstat(p_strHost.c_str(), &l_st) != 0) return false;
    if (S_ISLNK(l_st.st_mode)) {
        // A host link is listed only when it leads to a place the path map would follow: on
        // the same drive or share, never to machine.ini or another drive's files.
        char l_szReal[PATH_MAX];
        if (!::realpath(p_strHost.c_str(), l_szReal)) return false;
        std::string l_strReal = l_szReal;
        if (l_strReal != p_strBase &&
            l_strReal.compare(0, p_strBase.size() + 1, p_strBase + "/") != 0)
            return false;
        if (::stat(p_strHost.c_str(), &l_st) != 0) return false;
    }
    if (p_strName.size() >= MAX_PATH) return false;
    p_data = WIN32_FIND_DATAW();
    p_data.dwFileAttributes = fs::AttributesFromStat(l_st);
    p_data.ftCreationTime = fs::FileTimeFromTimespec(l_st.st_ctim);
    p_data.ftLastAccessTime = fs::FileTimeFromTimespec(l_st.st_atim);
    p_data.ftLastWriteTime = fs::FileTimeFromTimespec(l_st.st_mtim);
    ULONGLONG l_nSize = S_ISDIR(l_st.st_mode) ? 0 : static_cast<ULONGLONG>(l_st.st_size);
    p_data.nFileSizeHigh = static_cast<DWORD>(l_nSize >> 32);
    p_data.nFileSizeLow = static_cast<DWORD>(l_nSize);
    std::wmemcpy(p_data.cFileName, p_strName.c_str(), p_strName.size() + 1);
    return true;
}

} // namespace

HANDLE FindFirstFile(const wchar_t* p_pszPattern, WIN32_FIND_DATAW* p_pData) {
    if (!p_pszPattern || !p_pData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::wstring l_strPattern = p_pszPattern;
    if (!l_strPattern.empty() && (l_strPattern.back() == L'\\' || l_strPattern.back() == L'/'))
        return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    path::FullPath l_full;
    DWORD l_dw = path::Normalize(l_strPattern, l_full, true);
    if (l_dw) return Fail(l_dw, INVALID_HANDLE_VALUE);
    if (l_full.IsRoot()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::wstring l_strMask = l_full.elements.back();
    path::FullPath l_dir = l_full;
    l_dir.elements.pop_back();
    path::Mapped l_m;
    l_dw = path::MapFull(l_dir, l_m);
    if (l_dw) return Fail(l_dw, INVALID_HANDLE_VALUE);
    if (!l_m.bExists || !l_m.bIsDirectory) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);

    auto l_pFind = std::make_shared<FindObject>();
    const bool l_bWild = l_strMask.find_first_of(L"*?") != std::wstring::npos;
    if (!l_bWild) {
        // A plain name: the entry itself, found without regard to case.
        path::Mapped l_entry;
        if (path::MapFull(l_full, l_entry) == ERROR_SUCCESS && l_entry.bExists) {
            WIN32_FIND_DATAW l_data;
            std::string l_strBase = l_entry.strHost.substr(l_entry.strHost.find_last_of('/') + 1);
            if (FillEntry(l_m.strBase, l_entry.strHost, text::Utf8ToWide(l_strBase), l_data))
                l_pFind->m_entries.push_back(l_data);
        }
    } else {
        if (!l_dir.IsRoot()) {
            for (const wchar_t* l_psz : {L".", L".."}) {
                WIN32_FIND_DATAW l_data;
                if (fs::MatchFileWildcard(l_strMask, l_psz) &&
                    FillEntry(l_m.strBase, l_m.strHost, l_psz, l_data))
                    l_pFind->m_entries.push_back(l_data);
            }
        }
        std::vector<std::pair<std::wstring, std::string>> l_names;
        if (DIR* l_pDir = ::opendir(l_m.strHost.c_str())) {
            while (dirent* l_pEntry = ::readdir(l_pDir)) {
                std::string l_strName = l_pEntry->d_name;
                if (l_strName == "." || l_strName == "..") continue;
                std::wstring l_wName = text::Utf8ToWide(l_strName);
                if (fs::MatchFileWildcard(l_strMask, l_wName))
                    l_names.emplace_back(l_wName, l_strName);
            }
            ::closedir(l_pDir);
        }
        std::sort(l_names.begin(), l_names.end(), [](const auto& p_a, const auto& p_b) {
            int l_n = text::CompareNoCase(p_a.first, p_b.first);
            return l_n != 0 ? l_n < 0 : p_a.first < p_b.first;
        });
        for (const auto& l_name : l_names) {
            WIN32_FIND_DATAW l_data;
            if (FillEntry(l_m.strBase, l_m.strHost + "/" + l_name.second, l_name.first, l_data))
                l_pFind->m_entries.push_back(l_data);
        }
    }
    if (l_pFind->m_entries.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *p_pData = l_pFind->m_entries[0];
    l_pFind->m_nNext = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(l_pFind);
}

BOOL FindNextFile(HANDLE p_hFind, WIN32_FIND_DATAW* p_pData) {
    auto l_pFind = LookupHandleAs<FindObject>(p_hFind);
    if (!l_pFind || !p_pData) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (l_pFind->m_nNext >= l_pFind->m_entries.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
    *p_pData = l_pFind->m_entries[l_pFind->m_nNext++];
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FindClose(HANDLE p_hFind) {
    if (!LookupHandleAs<FindObject>(p_hFind)) return Fail(ERROR_INVALID_HANDLE, FALSE);
    ReleaseHandle(p_hFind);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
