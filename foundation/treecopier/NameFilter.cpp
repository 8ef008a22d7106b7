/*
 * Splits pattern lists at semicolons and matches names against the result. SetInclude and
 * SetExclude replace their list, and the const methods only read it.
 */
#include "foundation/treecopier/NameFilter.h"

#include "win/fs/Find.h"

namespace qvfile {

std::vector<std::wstring> NameFilter::Split(const std::wstring& p_strPatterns) {
    std::vector<std::wstring> l_out;
    size_t l_nStart = 0;
    // The bound is inclusive so that an empty piece at the end is still visited and skipped: "a;"
    // has size 2 and gives starts 0 and 2, then 3 ends the loop.
    while (l_nStart <= p_strPatterns.size()) {
        size_t l_nEnd = p_strPatterns.find(L';', l_nStart);
        if (l_nEnd == std::wstring::npos) l_nEnd = p_strPatterns.size();
        std::wstring l_str = p_strPatterns.substr(l_nStart, l_nEnd - l_nStart);
        size_t l_b = l_str.find_first_not_of(L" \t");
        if (l_b != std::wstring::npos) {
            size_t l_e = l_str.find_last_not_of(L" \t");
            std::wstring l_pat = l_str.substr(l_b, l_e - l_b + 1);
            // Excludes looks for a backslash to recognise a path pattern, so "sub/x" has to become
            // "sub\x" here.
            for (auto& l_ch : l_pat)
                if (l_ch == L'/') l_ch = L'\\';
            l_out.push_back(l_pat);
        }
        l_nStart = l_nEnd + 1;
    }
    return l_out;
}

void NameFilter::SetInclude(const std::wstring& p_strPatterns) {
    m_include = Split(p_strPatterns);
}

void NameFilter::SetExclude(const std::wstring& p_strPatterns) {
    m_exclude = Split(p_strPatterns);
}

bool NameFilter::IncludesAll() const {
    if (m_include.empty()) return true;
    for (const auto& l_pat : m_include)
        if (l_pat == L"*" || l_pat == L"*.*") return true;
    return false;
}

bool NameFilter::Includes(const std::wstring& p_strName) const {
    // An empty include list picks every name, while an empty exclusion list drops none.
    if (m_include.empty()) return true;
    for (const auto& l_pat : m_include)
        if (win::fs::MatchFileWildcard(l_pat, p_strName)) return true;
    return false;
}

bool NameFilter::Excludes(const std::wstring& p_strName, const std::wstring& p_strRelative) const {
    for (const auto& l_pat : m_exclude) {
        // A pattern with a backslash is compared with the relative path only, one without it with
        // the name only.
        if (l_pat.find(L'\\') != std::wstring::npos) {
            if (win::fs::MatchFileWildcard(l_pat, p_strRelative)) return true;
        } else if (win::fs::MatchFileWildcard(l_pat, p_strName)) {
            return true;
        }
    }
    return false;
}

} // namespace qvfile
