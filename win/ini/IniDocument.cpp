/*
 * Edits an ini text as a flat list of lines. Parse decodes and splits the bytes, the edits find a
 * header and work on the lines up to SectionEnd, and Serialize joins texts and endings again. A
 * line's name and value are copies of parts of its text, so a changed line is built anew by
 * MakeLine. Positions are plain indexes, which an insert or erase further up makes stale.
 */
#include "win/ini/IniDocument.h"

#include "win/text/Encoding.h"

#include <cstddef>

namespace win::ini {

namespace {
constexpr size_t npos = std::wstring::npos;
} // namespace

IniDocument::Line IniDocument::MakeLine(std::wstring p_strText, std::wstring p_strEol) {
    Line l_line;
    l_line.strText = std::move(p_strText);
    l_line.strEol = std::move(p_strEol);
    // The view holds offsets, not strings, with each end one past the last character: "Port = 21"
    // has its name at 0 to 4 and its value at 7 to 9.
    const LineView l_view = ClassifyLine(l_line.strText.data(), l_line.strText.size());
    l_line.kind = l_view.kind;
    if (l_view.kind == Kind::Section || l_view.kind == Kind::Key)
        l_line.strName =
            l_line.strText.substr(l_view.nNameBegin, l_view.nNameEnd - l_view.nNameBegin);
    if (l_view.kind == Kind::Key)
        l_line.strValue =
            l_line.strText.substr(l_view.nValueBegin, l_view.nValueEnd - l_view.nValueBegin);
    return l_line;
}

IniDocument IniDocument::Parse(const std::string& p_strBytes) {
    IniDocument l_doc;
    const std::wstring l_strText = DecodeIni(p_strBytes, l_doc.m_encoding, &l_doc.m_strOddByte);
    size_t l_nPos = 0;
    const size_t l_nSize = l_strText.size();
    while (l_nPos < l_nSize) {
        size_t l_nEol = l_strText.find_first_of(L"\r\n", l_nPos);
        if (l_nEol == npos) {
            l_doc.m_lines.push_back(MakeLine(l_strText.substr(l_nPos), L""));
            break;
        }
        // CR LF counts as one ending, a lone CR or LF as another: "a\r\nb\rc" makes three lines,
        // the last without an ending. Text that closes with an ending gets no extra empty line, as
        // the loop stops at the size.
        size_t l_nEolLen =
            (l_strText[l_nEol] == L'\r' && l_nEol + 1 < l_nSize && l_strText[l_nEol + 1] == L'\n')
                ? 2
                : 1;
        l_doc.m_lines.push_back(MakeLine(l_strText.substr(l_nPos, l_nEol - l_nPos),
                                         l_strText.substr(l_nEol, l_nEolLen)));
        l_nPos = l_nEol + l_nEolLen;
    }
    return l_doc;
}

std::string IniDocument::Serialize() const {
    std::wstring l_strText;
    for (const Line& l_line : m_lines) {
        l_strText += l_line.strText;
        l_strText += l_line.strEol;
    }
    if (m_encoding == Encoding::Ansi) return text::WideToAnsi(l_strText);
    // The byte order mark comes first and the stray byte last, after the whole UTF-16 units.
    return std::string("\xFF\xFE", 2) + text::WideToUtf16Le(l_strText) + m_strOddByte;
}

size_t IniDocument::FindSection(const std::wstring& p_strSection) const {
    for (size_t l_n = 0; l_n < m_lines.size(); ++l_n) {
        const Line& l_line = m_lines[l_n];
        if (l_line.kind == Kind::Section && text::EqualNoCase(l_line.strName, p_strSection))
            return l_n;
    }
    return npos;
}

// For the last section this is the line count, so it serves directly as the end of an erase.
size_t IniDocument::SectionEnd(size_t p_nHeader) const {
    size_t l_n = p_nHeader + 1;
    while (l_n < m_lines.size() && m_lines[l_n].kind != Kind::Section) ++l_n;
    return l_n;
}

// The header index must be a real one: npos + 1 wraps to 0, and the search would then cover the
// lines before the first header, which belong to no section.
size_t IniDocument::FindKey(size_t p_nHeader, const std::wstring& p_strKey) const {
    const size_t l_nEnd = SectionEnd(p_nHeader);
    for (size_t l_n = p_nHeader + 1; l_n < l_nEnd; ++l_n) {
        const Line& l_line = m_lines[l_n];
        if (l_line.kind == Kind::Key && text::EqualNoCase(l_line.strName, p_strKey)) return l_n;
    }
    return npos;
}

std::wstring IniDocument::NewEol() const {
    // New lines follow the file's line ends when it keeps to one kind; CR LF otherwise.
    const std::wstring* l_pEol = nullptr;
    for (const Line& l_line : m_lines) {
        // An unended last line says nothing about the file's kind of ending.
        if (l_line.strEol.empty()) continue;
        if (l_pEol && *l_pEol != l_line.strEol) return L"\r\n";
        l_pEol = &l_line.strEol;
    }
    return l_pEol ? *l_pEol : L"\r\n";
}

void IniDocument::InsertLine(size_t p_nAt, const std::wstring& p_strText) {
    std::wstring l_strEol = NewEol();
    // Without this, adding "b=2" after an unended "a=1" would write "a=1b=2".
    if (p_nAt > 0 && m_lines[p_nAt - 1].strEol.empty()) m_lines[p_nAt - 1].strEol = l_strEol;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(p_nAt),
                   MakeLine(p_strText, l_strEol));
}

void IniDocument::AppendLine(const std::wstring& p_strText) {
    InsertLine(m_lines.size(), p_strText);
}

void IniDocument::SetValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                           const std::wstring& p_strValue) {
    size_t l_nHeader = FindSection(p_strSection);
    if (l_nHeader == npos) {
        AppendLine(L"[" + p_strSection + L"]");
        AppendLine(p_strKey + L"=" + p_strValue);
        return;
    }
    size_t l_nKey = FindKey(l_nHeader, p_strKey);
    if (l_nKey != npos) {
        // The key keeps the spelling it has in the file; a line written anew has its line end,
        // also as the file's last line.
        Line& l_line = m_lines[l_nKey];
        // The new line is complete before it is assigned, so it can be built from the old one's
        // name and ending. Spaces around the sign go: "PORT = 21" set to 80 becomes "PORT=80".
        l_line = MakeLine(l_line.strName + L"=" + p_strValue,
                          l_line.strEol.empty() ? NewEol() : l_line.strEol);
        return;
    }
    // After the section's last entry, so blank lines and comments that lead into the next
    // section stay with it.
    const size_t l_nEnd = SectionEnd(l_nHeader);
    // With the header at 0, keys at 1 and 2, a blank at 3 and a comment at 4, this ends at 2 and
    // the entry goes in at 3. In a section without entries it goes right under the header.
    size_t l_nAfter = l_nHeader;
    for (size_t l_n = l_nHeader + 1; l_n < l_nEnd; ++l_n)
        if (m_lines[l_n].kind == Kind::Key || m_lines[l_n].kind == Kind::Other) l_nAfter = l_n;
    InsertLine(l_nAfter + 1, p_strKey + L"=" + p_strValue);
}

// Works in the first section of that name only; a later section with the same name keeps its keys.
bool IniDocument::DeleteKey(const std::wstring& p_strSection, const std::wstring& p_strKey) {
    size_t l_nHeader = FindSection(p_strSection);
    if (l_nHeader == npos) return false;
    bool l_bRemoved = false;
    // Every line of the key goes, so that a repeated key does not come back as its value.
    for (size_t l_nKey; (l_nKey = FindKey(l_nHeader, p_strKey)) != npos;) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(l_nKey));
        l_bRemoved = true;
    }
    return l_bRemoved;
}

bool IniDocument::DeleteSection(const std::wstring& p_strSection) {
    bool l_bRemoved = false;
    // Repeated sections go as well, or the next one would become the one found. Comments and blank
    // lines up to the following header go with each.
    for (size_t l_nHeader; (l_nHeader = FindSection(p_strSection)) != npos;) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(l_nHeader),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(l_nHeader)));
        l_bRemoved = true;
    }
    return l_bRemoved;
}

void IniDocument::ReplaceSection(const std::wstring& p_strSection,
                                 const std::vector<std::wstring>& p_lines) {
    size_t l_nHeader = FindSection(p_strSection);
    // An empty list still adds the header.
    if (l_nHeader == npos) {
        AppendLine(L"[" + p_strSection + L"]");
        for (const auto& l_str : p_lines) AppendLine(l_str);
        return;
    }
    // Its keys go and the new ones take the first one's place; comment lines stay where they
    // are, as Windows keeps them, and so do blank lines at the section's end, the gap before
    // the next one.
    size_t l_nEnd = SectionEnd(l_nHeader);
    while (l_nEnd > l_nHeader + 1 && m_lines[l_nEnd - 1].kind == Kind::Blank) --l_nEnd;
    size_t l_nAt = npos;
    // Erasing moves the next line into l_n, so the index stays and the end drops by one. Take a
    // header at 0, a comment at 1, a key at 2, a blank at 3, a key at 4 and a blank at 5: the end
    // starts at 5, three lines go from index 2, and the new ones enter there, ahead of the kept
    // blank.
    for (size_t l_n = l_nHeader + 1; l_n < l_nEnd;) {
        if (m_lines[l_n].kind == Kind::Comment) {
            ++l_n;
            continue;
        }
        // Blank lines do not fix the place, since they are erased and the first key then slides up
        // to this index. Once set it stays valid, as later erasures are at or after it.
        if (l_nAt == npos && m_lines[l_n].kind != Kind::Blank) l_nAt = l_n;
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(l_n));
        --l_nEnd;
    }
    // With no entry to replace, the new lines go directly under the header, ahead of its comments.
    if (l_nAt == npos) l_nAt = l_nHeader + 1;
    for (size_t l_n = 0; l_n < p_lines.size(); ++l_n) InsertLine(l_nAt + l_n, p_lines[l_n]);
}

} // namespace win::ini
