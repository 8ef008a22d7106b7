#pragma once
// Inside the copy library: the file filter and the exclusion filter of a folder object,
// Windows wildcard patterns compared without regard to case.

#include <string>
#include <vector>

namespace qvfile {

class NameFilter {
public:
    // Patterns separated by ";", blanks around them dropped. An empty filter is "*.*".
    void SetInclude(const std::wstring& p_strPatterns);
    void SetExclude(const std::wstring& p_strPatterns);

    // A file name (not a folder) the filter picks.
    bool Includes(const std::wstring& p_strName) const;
    // A file or folder that an exclusion pattern drops: by its name or its path below the root.
    bool Excludes(const std::wstring& p_strName, const std::wstring& p_strRelative) const;
    bool IncludesAll() const;

private:
    static std::vector<std::wstring> Split(const std::wstring& p_strPatterns);
    std::vector<std::wstring> m_include;
    std::vector<std::wstring> m_exclude;
};

} // namespace qvfile
