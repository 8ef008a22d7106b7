#pragma once
// The line rules of ini files, shared by the reader and the editor: how bytes become text and
// what kind of line a line is. Works on ranges of the text, so a read allocates nothing per
// line.

#include <cstddef>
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

// A NUL ends what is parsed of a line; after leading spaces a ";" is a comment, "[" a section
// header (the name up to "]" or the line's end); a line with "=" a key; anything else is no
// key.
LineView ClassifyLine(const wchar_t* p_pLine, size_t p_nLen);

// The text of a file's bytes: UTF-16 LE after a byte-order mark (a stray last byte is left
// out and returned in p_pstrOddByte), Windows-1252 otherwise.
std::wstring DecodeIni(const std::string& p_strBytes, Encoding& p_encoding,
                       std::string* p_pstrOddByte = nullptr);

bool NameEquals(const wchar_t* p_pName, size_t p_nLen, const std::wstring& p_strName);

// A value without one pair of enclosing double or single quotes, as Windows reads it.
std::wstring Unquote(const wchar_t* p_pValue, size_t p_nLen);

// Calls p_fn(line, length, view) for each line of the text, in order, until it returns false.
template <typename F> void ForEachLine(const std::wstring& p_strText, F p_fn) {
    const wchar_t* l_p = p_strText.data();
    const size_t l_nSize = p_strText.size();
    size_t l_nPos = 0;
    while (l_nPos < l_nSize) {
        size_t l_nEnd = l_nPos;
        while (l_nEnd < l_nSize && l_p[l_nEnd] != L'\r' && l_p[l_nEnd] != L'\n') ++l_nEnd;
        if (!p_fn(l_p + l_nPos, l_nEnd - l_nPos, ClassifyLine(l_p + l_nPos, l_nEnd - l_nPos)))
            return;
        if (l_nEnd < l_nSize && l_p[l_nEnd] == L'\r' && l_nEnd + 1 < l_nSize &&
            l_p[l_nEnd + 1] == L'\n')
            ++l_nEnd;
        l_nPos = l_nEnd + 1;
    }
}

} // namespace win::ini
