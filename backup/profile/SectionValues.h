#pragma once
// One section of an ini file read in a single pass, its values looked up as
// GetPrivateProfileString gives them with a buffer of 260: the first key of a name, without
// regard to case, enclosing quotes dropped, at most 259 characters. A converted list holds
// thousands of keys, which key-by-key reads (each reading the whole file) would make
// quadratic.

#include <map>
#include <string>

class SectionValues {
public:
    // Empty when the file or the section is missing.
    void Load(const std::wstring& p_strIniPath, const std::wstring& p_strSection);
    // "" when the key is missing.
    std::wstring Get(const std::wstring& p_strKey) const;

private:
    struct NoCaseLess {
        bool operator()(const std::wstring& p_a, const std::wstring& p_b) const;
    };
    std::map<std::wstring, std::wstring, NoCaseLess> m_values;
};
