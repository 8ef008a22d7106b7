#pragma once
// One ini file in memory, as the profile functions see it: its lines with their own endings,
// parsed with Windows' rules, and edited so that every line not touched is written back byte
// for byte. No file access here.
//
// Rules: names of sections and keys match without regard to case; blanks around names and
// values are dropped; a line whose first character is ";" is a comment; a key line holds "=";
// a line that is neither is kept but is no key. The first section of a name is the one read.

#include <string>
#include <vector>

namespace win::ini {

enum class Encoding {
    Ansi,    // Windows-1252
    Utf16Le, // with byte-order mark
};

class IniDocument {
public:
    // A new, empty file: Windows-1252.
    IniDocument() = default;
    // Never fails: what cannot be parsed stays as an unparsed line.
    static IniDocument Parse(const std::string& p_strBytes);
    std::string Serialize() const;

    Encoding GetEncoding() const { return m_encoding; }

    // The value of the key in its first section, without enclosing quotes; false when missing.
    bool FindValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                   std::wstring& p_strValue) const;
    bool HasSection(const std::wstring& p_strSection) const;
    std::vector<std::wstring> SectionNames() const;
    // The key names of the section in file order; empty when the section is missing.
    std::vector<std::wstring> KeyNames(const std::wstring& p_strSection) const;
    // "name=value" of every key of the section, the value as written (quotes kept).
    std::vector<std::wstring> SectionPairs(const std::wstring& p_strSection) const;

    // Replaces the first key of that name in place, or adds it after the section's last entry;
    // a missing section is added at the end of the file.
    void SetValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                  const std::wstring& p_strValue);
    // Returns whether anything was removed.
    bool DeleteKey(const std::wstring& p_strSection, const std::wstring& p_strKey);
    bool DeleteSection(const std::wstring& p_strSection);
    // The section's contents become the given lines (its header stays where it is).
    void ReplaceSection(const std::wstring& p_strSection, const std::vector<std::wstring>& p_lines);

private:
    enum class Kind { Blank, Comment, Section, Key, Other };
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
