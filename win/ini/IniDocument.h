#pragma once
// One ini file in memory for an edit: its lines with their own endings, classified by the
// rules of IniLine.h, and changed so that every line not touched is written back byte for
// byte. Names match without regard to case; the first section of a name is the one edited.
// No file access here.

#include "win/ini/IniLine.h"

#include <string>
#include <vector>

namespace win::ini {

class IniDocument {
public:
    // A new, empty file: Windows-1252.
    IniDocument() = default;
    // Never fails: what cannot be parsed stays as an unparsed line.
    static IniDocument Parse(const std::string& p_strBytes);
    std::string Serialize() const;

    Encoding GetEncoding() const { return m_encoding; }

    // Replaces the first key of that name in place, or adds it after the section's last entry;
    // a missing section is added at the end of the file.
    void SetValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                  const std::wstring& p_strValue);
    // Returns whether anything was removed.
    bool DeleteKey(const std::wstring& p_strSection, const std::wstring& p_strKey);
    bool DeleteSection(const std::wstring& p_strSection);
    // The section's keys become the given lines, in the first key's place; its header and
    // comment lines stay where they are.
    void ReplaceSection(const std::wstring& p_strSection, const std::vector<std::wstring>& p_lines);

private:
    using Kind = LineKind;
    struct Line {
        std::wstring strText; // without its ending; may hold NUL characters
        std::wstring strEol;  // "\r\n", "\n", "\r" or "" for a last line without one
        Kind kind = Kind::Blank;
        std::wstring strName;  // section or key name, trimmed
        std::wstring strValue; // key value, trimmed, quotes kept
    };

    static Line MakeLine(std::wstring p_strText, std::wstring p_strEol);
    // Index of the first header of that section, or npos.
    size_t FindSection(const std::wstring& p_strSection) const;
    // One past the section's last line: the next header or the end.
    size_t SectionEnd(size_t p_nHeader) const;
    size_t FindKey(size_t p_nHeader, const std::wstring& p_strKey) const;
    void AppendLine(const std::wstring& p_strText);
    void InsertLine(size_t p_nAt, const std::wstring& p_strText);
    std::wstring NewEol() const;

    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Ansi;
    std::string m_strOddByte; // a UTF-16 file's stray last byte, written back as it was
};

} // namespace win::ini
