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

// The mask as the file system matches it, with the MS-DOS meanings Windows gives "?", "." and
// "*" next to a dot: "?" matches no character before a dot or at the end; a "." before "?",
// "*" or the end also matches the end of a name without extension; a "*" before a dot stops
// at the name's last dot.
enum class Token { kLiteral, kStar, kDosStar, kDosQm, kDosDot };
struct Step {
    Token token;
    wchar_t ch;
};

std::vector<Step> Compile(const std::wstring& p_strMask) {
    // Trailing dots and blanks go, as from every last path element; a dot among them still
    // asks for a name without extension ("*." and "name.").
    size_t l_nEnd = p_strMask.size();
    bool l_bTrailingDot = false;
    while (l_nEnd > 0 && (p_strMask[l_nEnd - 1] == L'.' || p_strMask[l_nEnd - 1] == L' '))
        l_bTrailingDot |= p_strMask[--l_nEnd] == L'.';
    std::vector<Step> l_steps;
    for (size_t l_i = 0; l_i < l_nEnd; ++l_i) {
        const wchar_t l_ch = p_strMask[l_i];
        const wchar_t l_next = l_i + 1 < l_nEnd ? p_strMask[l_i + 1] : (l_bTrailingDot ? L'.' : 0);
        if (l_ch == L'?')
            l_steps.push_back({Token::kDosQm, 0});
        else if (l_ch == L'*')
            l_steps.push_back({l_next == L'.' ? Token::kDosStar : Token::kStar, 0});
        else if (l_ch == L'.' && (l_next == L'?' || l_next == L'*'))
            l_steps.push_back({Token::kDosDot, 0});
        else
            l_steps.push_back({Token::kLiteral, text::FoldCase(l_ch)});
    }
    if (l_bTrailingDot) l_steps.push_back({Token::kDosDot, 0});
    return l_steps;
}

// Runs the mask over the name as a set of positions in the mask: linear in the name for each
// position, never exponential.
bool Run(const std::vector<Step>& p_steps, const std::wstring& p_strName) {
    const size_t l_nSteps = p_steps.size();
    const size_t l_nLastDot = p_strName.rfind(L'.');
    std::vector<char> l_at(l_nSteps + 1, 0), l_next(l_nSteps + 1, 0);
    // The steps that match nothing here: a star, "?" before a dot or at the end, "." at the end.
    auto l_close = [&](std::vector<char>& p_set, size_t p_nPos) {
        const bool l_bEnd = p_nPos == p_strName.size();
        const bool l_bDot = !l_bEnd && p_strName[p_nPos] == L'.';
        for (size_t l_i = 0; l_i < l_nSteps; ++l_i) {
            if (!p_set[l_i]) continue;
            const Token l_t = p_steps[l_i].token;
            if (l_t == Token::kStar || l_t == Token::kDosStar ||
                (l_t == Token::kDosQm && (l_bEnd || l_bDot)) || (l_t == Token::kDosDot && l_bEnd))
                p_set[l_i + 1] = 1;
        }
    };
    l_at[0] = 1;
    l_close(l_at, 0);
    for (size_t l_nPos = 0; l_nPos < p_strName.size(); ++l_nPos) {
        const wchar_t l_ch = p_strName[l_nPos];
        std::fill(l_next.begin(), l_next.end(), 0);
        bool l_bAny = false;
        for (size_t l_i = 0; l_i < l_nSteps; ++l_i) {
            if (!l_at[l_i]) continue;
            const Step& l_step = p_steps[l_i];
            size_t l_nTo = l_nSteps + 1; // none
            switch (l_step.token) {
            case Token::kLiteral:
                if (text::FoldCase(l_ch) == l_step.ch) l_nTo = l_i + 1;
                break;
            case Token::kStar:
                l_nTo = l_i;
                break;
            case Token::kDosStar: // any character but the name's last dot
                if (l_ch != L'.' || l_nPos != l_nLastDot) l_nTo = l_i;
                break;
            case Token::kDosQm:
                if (l_ch != L'.') l_nTo = l_i + 1;
                break;
            case Token::kDosDot:
                if (l_ch == L'.') l_nTo = l_i + 1;
                break;
            }
            if (l_nTo <= l_nSteps) {
                l_next[l_nTo] = 1;
                l_bAny = true;
            }
        }
        if (!l_bAny) return false;
        l_close(l_next, l_nPos + 1);
        l_at.swap(l_next);
    }
    return l_at[l_nSteps] != 0;
}

} // namespace

bool MatchFileWildcard(const std::wstring& p_strPattern, const std::wstring& p_strName) {
    if (p_strPattern == L"*" || p_strPattern == L"*.*") return true;
    return Run(Compile(p_strPattern), p_strName);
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
    const bool l_bLink = S_ISLNK(l_st.st_mode);
    if (l_bLink) {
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
    // A link is what Windows calls a reparse point: walks that must not loop skip it.
    if (l_bLink)
        p_data.dwFileAttributes =
            (p_data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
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
    path::FullPath l_full;
    if (!l_strPattern.empty() && (l_strPattern.back() == L'\\' || l_strPattern.back() == L'/')) {
        // A folder with an empty mask lists nothing; a folder that is not there is no path.
        path::Mapped l_m;
        DWORD l_dw = path::Map(l_strPattern, l_m);
        if (l_dw) return Fail(l_dw, INVALID_HANDLE_VALUE);
        return Fail(l_m.bExists && l_m.bIsDirectory ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND,
                    INVALID_HANDLE_VALUE);
    }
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
        // A plain name: the entry itself, found without regard to case, without the trailing
        // dots and blanks Windows drops from a name.
        while (!l_full.elements.back().empty() &&
               (l_full.elements.back().back() == L'.' || l_full.elements.back().back() == L' '))
            l_full.elements.back().pop_back();
        if (l_full.elements.back().empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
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
