#include "win/ini/IniReader.h"

#include "win/ini/IniLine.h"

namespace win::ini {

namespace {

// Calls p_fn(line, view) for each key line of the section's first occurrence.
template <typename F>
void ForEachKey(const std::wstring& p_strText, const std::wstring& p_strSection, F p_fn) {
    enum { Before, Inside } l_state = Before;
    ForEachLine(p_strText, [&](const wchar_t* p_pLine, size_t, const LineView& p_view) {
        if (p_view.kind == LineKind::Section) {
            if (l_state == Inside) return false;
            if (NameEquals(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin,
                           p_strSection))
                l_state = Inside;
            return true;
        }
        if (l_state == Inside && p_view.kind == LineKind::Key) return p_fn(p_pLine, p_view);
        return true;
    });
}

} // namespace

bool FindIniValue(const std::wstring& p_strText, const std::wstring& p_strSection,
                  const std::wstring& p_strKey, std::wstring& p_strValue) {
    bool l_bFound = false;
    ForEachKey(p_strText, p_strSection, [&](const wchar_t* p_pLine, const LineView& p_view) {
        if (!NameEquals(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin, p_strKey))
            return true;
        p_strValue = Unquote(p_pLine + p_view.nValueBegin, p_view.nValueEnd - p_view.nValueBegin);
        l_bFound = true;
        return false;
    });
    return l_bFound;
}

std::vector<std::wstring> IniSectionNames(const std::wstring& p_strText) {
    std::vector<std::wstring> l_names;
    ForEachLine(p_strText, [&](const wchar_t* p_pLine, size_t, const LineView& p_view) {
        const wchar_t* l_pName = p_pLine + p_view.nNameBegin;
        const size_t l_nLen = p_view.nNameEnd - p_view.nNameBegin;
        // Every header is listed, also a name that occurs twice, as Windows lists them.
        if (p_view.kind == LineKind::Section) l_names.emplace_back(l_pName, l_nLen);
        return true;
    });
    return l_names;
}

std::vector<std::wstring> IniKeyNames(const std::wstring& p_strText,
                                      const std::wstring& p_strSection) {
    std::vector<std::wstring> l_names;
    ForEachKey(p_strText, p_strSection, [&](const wchar_t* p_pLine, const LineView& p_view) {
        const wchar_t* l_pName = p_pLine + p_view.nNameBegin;
        const size_t l_nLen = p_view.nNameEnd - p_view.nNameBegin;
        // A repeated key is listed as often as it occurs, as Windows lists it.
        l_names.emplace_back(l_pName, l_nLen);
        return true;
    });
    return l_names;
}

std::vector<std::wstring> IniSectionPairs(const std::wstring& p_strText,
                                          const std::wstring& p_strSection) {
    std::vector<std::wstring> l_pairs;
    ForEachKey(p_strText, p_strSection, [&](const wchar_t* p_pLine, const LineView& p_view) {
        l_pairs.push_back(
            std::wstring(p_pLine + p_view.nNameBegin, p_view.nNameEnd - p_view.nNameBegin) + L"=" +
            std::wstring(p_pLine + p_view.nValueBegin, p_view.nValueEnd - p_view.nValueBegin));
        return true;
    });
    return l_pairs;
}

} // namespace win::ini
