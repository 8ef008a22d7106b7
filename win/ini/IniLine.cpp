#include "win/ini/IniLine.h"

#include "win/text/Encoding.h"

namespace win::ini {

namespace {

bool IsBlank(wchar_t p_ch) {
    return p_ch == L' ' || p_ch == L'\t' || p_ch == L'\v' || p_ch == L'\f';
}

bool IsSpace(wchar_t p_ch) {
    return p_ch == L' ';
}

// Names lose their spaces only, as Windows reads them: a tab is part of the name.
void TrimName(const wchar_t* p_p, size_t& p_nBegin, size_t& p_nEnd) {
    while (p_nBegin < p_nEnd && IsSpace(p_p[p_nBegin])) ++p_nBegin;
    while (p_nEnd > p_nBegin && IsSpace(p_p[p_nEnd - 1])) --p_nEnd;
}

void TrimValue(const wchar_t* p_p, size_t& p_nBegin, size_t& p_nEnd) {
    while (p_nBegin < p_nEnd && IsBlank(p_p[p_nBegin])) ++p_nBegin;
    while (p_nEnd > p_nBegin && IsBlank(p_p[p_nEnd - 1])) --p_nEnd;
}

} // namespace

LineView ClassifyLine(const wchar_t* p_pLine, size_t p_nLen) {
    LineView l_view;
    size_t l_nEnd = 0;
    while (l_nEnd < p_nLen && p_pLine[l_nEnd] != L'\0') ++l_nEnd;
    size_t l_nBegin = 0;
    while (l_nBegin < l_nEnd && IsSpace(p_pLine[l_nBegin])) ++l_nBegin;
    size_t l_nFirst = l_nBegin;
    while (l_nFirst < l_nEnd && IsBlank(p_pLine[l_nFirst])) ++l_nFirst;
    if (l_nFirst == l_nEnd) return l_view;
    if (p_pLine[l_nBegin] == L';') {
        l_view.kind = LineKind::Comment;
        return l_view;
    }
    if (p_pLine[l_nBegin] == L'[') {
        size_t l_nClose = l_nBegin + 1;
        while (l_nClose < l_nEnd && p_pLine[l_nClose] != L']') ++l_nClose;
        l_view.kind = LineKind::Section;
        l_view.nNameBegin = l_nBegin + 1;
        l_view.nNameEnd = l_nClose;
        TrimName(p_pLine, l_view.nNameBegin, l_view.nNameEnd);
        return l_view;
    }
    size_t l_nEq = l_nBegin;
    while (l_nEq < l_nEnd && p_pLine[l_nEq] != L'=') ++l_nEq;
    if (l_nEq == l_nEnd) {
        l_view.kind = LineKind::Other;
        return l_view;
    }
    l_view.kind = LineKind::Key;
    l_view.nNameBegin = l_nBegin;
    l_view.nNameEnd = l_nEq;
    TrimName(p_pLine, l_view.nNameBegin, l_view.nNameEnd);
    l_view.nValueBegin = l_nEq + 1;
    l_view.nValueEnd = l_nEnd;
    TrimValue(p_pLine, l_view.nValueBegin, l_view.nValueEnd);
    return l_view;
}

std::wstring DecodeIni(const std::string& p_strBytes, Encoding& p_encoding,
                       std::string* p_pstrOddByte) {
    if (p_pstrOddByte) p_pstrOddByte->clear();
    if (p_strBytes.size() >= 2 && static_cast<unsigned char>(p_strBytes[0]) == 0xFF &&
        static_cast<unsigned char>(p_strBytes[1]) == 0xFE) {
        p_encoding = Encoding::Utf16Le;
        const size_t l_nUnits = (p_strBytes.size() - 2) / 2;
        if ((p_strBytes.size() - 2) % 2 && p_pstrOddByte)
            *p_pstrOddByte = p_strBytes.substr(p_strBytes.size() - 1);
        return text::Utf16LeToWide(p_strBytes.substr(2, 2 * l_nUnits));
    }
    p_encoding = Encoding::Ansi;
    return text::AnsiToWide(p_strBytes);
}

bool NameEquals(const wchar_t* p_pName, size_t p_nLen, const std::wstring& p_strName) {
    if (p_nLen != p_strName.size()) return false;
    for (size_t l_n = 0; l_n < p_nLen; ++l_n)
        if (p_pName[l_n] != p_strName[l_n] &&
            text::FoldCase(p_pName[l_n]) != text::FoldCase(p_strName[l_n]))
            return false;
    return true;
}

std::wstring Unquote(const wchar_t* p_pValue, size_t p_nLen) {
    if (p_nLen >= 2 && (p_pValue[0] == L'"' || p_pValue[0] == L'\'') &&
        p_pValue[p_nLen - 1] == p_pValue[0])
        return std::wstring(p_pValue + 1, p_nLen - 2);
    return std::wstring(p_pValue, p_nLen);
}

} // namespace win::ini
