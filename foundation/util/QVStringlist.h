#pragma once
// A list of strings cut from one text at a set of separator characters.

#include <list>
#include <string>

class QVStringlist : public std::list<std::wstring> {
public:
    static constexpr const wchar_t* kDefaultSeparators = L";,\r\n";

    QVStringlist() = default;
    virtual ~QVStringlist() = default;

    // Empties the list, then appends every non-empty piece of the text between separators.
    void Split(const std::wstring& p_strText);
    void SetSeparators(const std::wstring& p_strSeparators) { m_strSeparators = p_strSeparators; }
    const std::wstring& GetSeparators() const { return m_strSeparators; }

private:
    std::wstring m_strSeparators = kDefaultSeparators;
};
