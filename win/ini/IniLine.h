#pragma once
// The line rules of ini files, shared by the reader and the editor: how bytes become text and
// what kind of line a line is. Works on ranges of the text, so a read allocates nothing per
// line. The rules only look at ASCII characters, which Windows-1252 bytes and UTF-16 units
// hold alike, so the reader runs them over a file's bytes as well as over wide text.

#include "win/text/Encoding.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>

namespace win::ini {

enum class Encoding {
    Ansi,    // Windows-1252
    Utf16Le, // with byte-order mark
};

enum class LineKind { Blank, Comment, Section, Key, Other };

// Where a line's name and value lie, as offsets into the line: the name trimmed of spaces only
// (a tab belongs to the name, as Windows reads it), the value of blanks.
struct LineView {
    LineKind kind = LineKind::Blank;
    size_t nNameBegin = 0, nNameEnd = 0;
    size_t nValueBegin = 0, nValueEnd = 0;
};

namespace line {

template <typename Ch> bool IsBlank(Ch p_ch) {
    return p_ch == Ch(' ') || p_ch == Ch('\t') || p_ch == Ch('\v') || p_ch == Ch('\f');
}

// Names lose their spaces only, as Windows reads them: a tab is part of the name.
template <typename Ch> void TrimName(const Ch* p_p, size_t& p_nBegin, size_t& p_nEnd) {
    while (p_nBegin < p_nEnd && p_p[p_nBegin] == Ch(' ')) ++p_nBegin;
    while (p_nEnd > p_nBegin && p_p[p_nEnd - 1] == Ch(' ')) --p_nEnd;
}

template <typename Ch> void TrimValue(const Ch* p_p, size_t& p_nBegin, size_t& p_nEnd) {
    while (p_nBegin < p_nEnd && IsBlank(p_p[p_nBegin])) ++p_nBegin;
    while (p_nEnd > p_nBegin && IsBlank(p_p[p_nEnd - 1])) --p_nEnd;
}

inline wchar_t Widen(char p_ch) {
    return text::AnsiCharToWide(p_ch);
}
inline wchar_t Widen(wchar_t p_ch) {
    return p_ch;
}

// The first p_ch in p_p[0, p_n), or p_n.
inline size_t Find(const char* p_p, size_t p_n, char p_ch) {
    const void* l_pHit = std::memchr(p_p, p_ch, p_n);
    return l_pHit ? static_cast<size_t>(static_cast<const char*>(l_pHit) - p_p) : p_n;
}
inline size_t Find(const wchar_t* p_p, size_t p_n, wchar_t p_ch) {
    const wchar_t* l_pHit = std::wmemchr(p_p, p_ch, p_n);
    return l_pHit ? static_cast<size_t>(l_pHit - p_p) : p_n;
}

// The next line end ("\r" or "\n") at or after p_nPos, or p_nSize.
inline size_t LineEnd(const char* p_p, size_t p_nPos, size_t p_nSize) {
    const void* l_pLf = std::memchr(p_p + p_nPos, '\n', p_nSize - p_nPos);
    const size_t l_nLf =
        l_pLf ? static_cast<size_t>(static_cast<const char*>(l_pLf) - p_p) : p_nSize;
    const void* l_pCr = std::memchr(p_p + p_nPos, '\r', l_nLf - p_nPos);
    return l_pCr ? static_cast<size_t>(static_cast<const char*>(l_pCr) - p_p) : l_nLf;
}
inline size_t LineEnd(const wchar_t* p_p, size_t p_nPos, size_t p_nSize) {
    size_t l_nEnd = p_nPos;
    while (l_nEnd < p_nSize && p_p[l_nEnd] != L'\r' && p_p[l_nEnd] != L'\n') ++l_nEnd;
    return l_nEnd;
}

} // namespace line

// A NUL ends what is parsed of a line; after leading spaces a ";" is a comment, "[" a section
// header (the name up to "]" or the line's end); a line with "=" a key; anything else is no
// key.
template <typename Ch> LineView ClassifyLine(const Ch* p_pLine, size_t p_nLen) {
    LineView l_view;
    const size_t l_nEnd = line::Find(p_pLine, p_nLen, Ch(0));
    size_t l_nBegin = 0;
    while (l_nBegin < l_nEnd && p_pLine[l_nBegin] == Ch(' ')) ++l_nBegin;
    size_t l_nFirst = l_nBegin;
    while (l_nFirst < l_nEnd && line::IsBlank(p_pLine[l_nFirst])) ++l_nFirst;
    if (l_nFirst == l_nEnd) return l_view;
    if (p_pLine[l_nBegin] == Ch(';')) {
        l_view.kind = LineKind::Comment;
        return l_view;
    }
    if (p_pLine[l_nBegin] == Ch('[')) {
        const size_t l_nClose =
            l_nBegin + 1 + line::Find(p_pLine + l_nBegin + 1, l_nEnd - l_nBegin - 1, Ch(']'));
        l_view.kind = LineKind::Section;
        l_view.nNameBegin = l_nBegin + 1;
        l_view.nNameEnd = l_nClose;
        line::TrimName(p_pLine, l_view.nNameBegin, l_view.nNameEnd);
        return l_view;
    }
    const size_t l_nEq = l_nBegin + line::Find(p_pLine + l_nBegin, l_nEnd - l_nBegin, Ch('='));
    if (l_nEq == l_nEnd) {
        l_view.kind = LineKind::Other;
        return l_view;
    }
    l_view.kind = LineKind::Key;
    l_view.nNameBegin = l_nBegin;
    l_view.nNameEnd = l_nEq;
    line::TrimName(p_pLine, l_view.nNameBegin, l_view.nNameEnd);
    l_view.nValueBegin = l_nEq + 1;
    l_view.nValueEnd = l_nEnd;
    line::TrimValue(p_pLine, l_view.nValueBegin, l_view.nValueEnd);
    return l_view;
}

// Whether the line is a section header, as ClassifyLine would say, looking no further than
// its first character after the leading spaces unless it is one.
template <typename Ch> bool IsSectionLine(const Ch* p_pLine, size_t p_nLen) {
    size_t l_nBegin = 0;
    while (l_nBegin < p_nLen && p_pLine[l_nBegin] == Ch(' ')) ++l_nBegin;
    return l_nBegin < p_nLen && p_pLine[l_nBegin] == Ch('[');
}

// The text of a file's bytes: UTF-16 LE after a byte-order mark (a stray last byte is left
// out and returned in p_pstrOddByte), Windows-1252 otherwise.
std::wstring DecodeIni(const std::string& p_strBytes, Encoding& p_encoding,
                       std::string* p_pstrOddByte = nullptr);

template <typename Ch>
bool NameEquals(const Ch* p_pName, size_t p_nLen, const std::wstring& p_strName) {
    if (p_nLen != p_strName.size()) return false;
    for (size_t l_n = 0; l_n < p_nLen; ++l_n) {
        const wchar_t l_ch = line::Widen(p_pName[l_n]);
        const wchar_t l_other = p_strName[l_n];
        if (l_ch == l_other) continue;
        // ASCII letters fold by one bit; anything else by the full table.
        if (l_ch < 0x80 && l_other < 0x80) {
            const wchar_t l_lower = l_ch | 0x20;
            if (l_lower != (l_other | 0x20) || l_lower < L'a' || l_lower > L'z') return false;
            continue;
        }
        if (text::FoldCase(l_ch) != text::FoldCase(l_other)) return false;
    }
    return true;
}

// A value without one pair of enclosing double or single quotes, as Windows reads it.
template <typename Ch> std::wstring Unquote(const Ch* p_pValue, size_t p_nLen) {
    if (p_nLen >= 2 && (p_pValue[0] == Ch('"') || p_pValue[0] == Ch('\'')) &&
        p_pValue[p_nLen - 1] == p_pValue[0]) {
        ++p_pValue;
        p_nLen -= 2;
    }
    std::wstring l_str(p_nLen, L'\0');
    for (size_t l_n = 0; l_n < p_nLen; ++l_n) l_str[l_n] = line::Widen(p_pValue[l_n]);
    return l_str;
}

// Calls p_fn(line, length) for each line of the text, in order, until it returns false.
template <typename Ch, typename F> void ForEachLine(const Ch* p_p, size_t p_nSize, F p_fn) {
    size_t l_nPos = 0;
    while (l_nPos < p_nSize) {
        size_t l_nEnd = line::LineEnd(p_p, l_nPos, p_nSize);
        if (!p_fn(p_p + l_nPos, l_nEnd - l_nPos)) return;
        if (l_nEnd < p_nSize && p_p[l_nEnd] == Ch('\r') && l_nEnd + 1 < p_nSize &&
            p_p[l_nEnd + 1] == Ch('\n'))
            ++l_nEnd;
        l_nPos = l_nEnd + 1;
    }
}

} // namespace win::ini
