#include "win/ini/IniDocument.h"

#include "win/text/Encoding.h"

namespace win::ini {

namespace {

constexpr size_t npos = std::wstring::npos;

bool IsBlank(wchar_t p_ch) {
    return p_ch == L' ' || p_ch == L'\t' || p_ch == L'\v' || p_ch == L'\f';
}

std::wstring Trim(const std::wstring& p_str, size_t p_nBegin, size_t p_nEnd) {
    while (p_nBegin < p_nEnd && IsBlank(p_str[p_nBegin])) ++p_nBegin;
    while (p_nEnd > p_nBegin && IsBlank(p_str[p_nEnd - 1])) --p_nEnd;
    return p_str.substr(p_nBegin, p_nEnd - p_nBegin);
}

} // namespace

IniDocument::Line IniDocument::MakeLine(std::wstring p_strText, std::wstring p_strEol) {
    Line l_line;
    l_line.strText = std::move(p_strText);
    l_line.strEol = std::move(p_strEol);
    // A NUL ends what is parsed of the line; the rest is kept for the next write.
    const std::wstring& l_str = l_line.strText;
    size_t l_nEnd = l_str.find(L'\0');
    if (l_nEnd == npos) l_nEnd = l_str.size();
    size_t l_nBegin = 0;
    while (l_nBegin < l_nEnd && IsBlank(l_str[l_nBegin])) ++l_nBegin;
    if (l_nBegin == l_nEnd) return l_line;
    if (l_str[l_nBegin] == L';') {
        l_line.kind = Kind::Comment;
        return l_line;
    }
    if (l_str[l_nBegin] == L'[') {
        size_t l_nClose = l_str.find(L']', l_nBegin + 1);
        if (l_nClose == npos || l_nClose > l_nEnd) l_nClose = l_nEnd;
        l_line.kind = Kind::Section;
        l_line.strName = Trim(l_str, l_nBegin + 1, l_nClose);
        return l_line;
    }
    size_t l_nEq = l_str.find(L'=', l_nBegin);
    if (l_nEq == npos || l_nEq > l_nEnd) {
        l_line.kind = Kind::Other;
        return l_line;
    }
    l_line.kind = Kind::Key;
    l_line.strName = Trim(l_str, l_nBegin, l_nEq);
    l_line.strValue = Trim(l_str, l_nEq + 1, l_nEnd);
    return l_line;
}

IniDocument IniDocument::Parse(const std::string& p_strBytes) {
    IniDocument l_doc;
    std::wstring l_strText;
    if (p_strBytes.size() >= 2 && static_cast<unsigned char>(p_strBytes[0]) == 0xFF &&
        static_cast<unsigned char>(p_strBytes[1]) == 0xFE) {
        l_doc.m_encoding = Encoding::Utf16Le;
        size_t l_nUnits = (p_strBytes.size() - 2) / 2;
        l_strText = text::Utf16LeToWide(p_strBytes.substr(2, 2 * l_nUnits));
        if ((p_strBytes.size() - 2) % 2)
            l_doc.m_strOddByte = p_strBytes.substr(p_strBytes.size() - 1);
    } else {
        l_strText = text::AnsiToWide(p_strBytes);
    }
    size_t l_nPos = 0;
    const size_t l_nSize = l_strText.size();
    while (l_nPos < l_nSize) {
        size_t l_nEol = l_strText.find_first_of(L"\r\n", l_nPos);
        if (l_nEol == npos) {
            l_doc.m_lines.push_back(MakeLine(l_strText.substr(l_nPos), L""));
            break;
        }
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

size_t IniDocument::SectionEnd(size_t p_nHeader) const {
    size_t l_n = p_nHeader + 1;
    while (l_n < m_lines.size() && m_lines[l_n].kind != Kind::Section) ++l_n;
    return l_n;
}

size_t IniDocument::FindKey(size_t p_nHeader, const std::wstring& p_strKey) const {
    const size_t l_nEnd = SectionEnd(p_nHeader);
    for (size_t l_n = p_nHeader + 1; l_n < l_nEnd; ++l_n) {
        const Line& l_line = m_lines[l_n];
        if (l_line.kind == Kind::Key && text::EqualNoCase(l_line.strName, p_strKey)) return l_n;
    }
    return npos;
}

bool IniDocument::FindValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                            std::wstring& p_strValue) const {
    size_t l_nHeader = FindSection(p_strSection);
    if (l_nHeader == npos) return false;
    size_t l_nKey = FindKey(l_nHeader, p_strKey);
    if (l_nKey == npos) return false;
    const std::wstring& l_str = m_lines[l_nKey].strValue;
    // One pair of enclosing quotes is dropped, as Windows does.
    if (l_str.size() >= 2 && (l_str[0] == L'"' || l_str[0] == L'\'') && l_str.back() == l_str[0])
        p_strValue = l_str.substr(1, l_str.size() - 2);
    else
        p_strValue = l_str;
    return true;
}

bool IniDocument::HasSection(const std::wstring& p_strSection) const {
    return FindSection(p_strSection) != npos;
}

std::vector<std::wstring> IniDocument::SectionNames() const {
    std::vector<std::wstring> l_names;
    for (const Line& l_line : m_lines) {
        if (l_line.kind != Kind::Section) continue;
        bool l_bSeen = false;
        for (const auto& l_str : l_names)
            l_bSeen = l_bSeen || text::EqualNoCase(l_str, l_line.strName);
        if (!l_bSeen) l_names.push_back(l_line.strName);
    }
    return l_names;
}

std::vector<std::wstring> IniDocument::KeyNames(const std::wstring& p_strSection) const {
    std::vector<std::wstring> l_names;
    size_t l_nHeader = FindSection(p_strSection);
    if (l_nHeader == npos) return l_names;
    const size_t l_nEnd = SectionEnd(l_nHeader);
    for (size_t l_n = l_nHeader + 1; l_n < l_nEnd; ++l_n) {
        const Line& l_line = m_lines[l_n];
        if (l_line.kind != Kind::Key) continue;
        // A repeated key is listed once: only its first line is ever read.
        if (FindKey(l_nHeader, l_line.strName) == l_n) l_names.push_back(l_line.strName);
    }
    return l_names;
}

std::vector<std::wstring> IniDocument::SectionPairs(const std::wstring& p_strSection) const {
    std::vector<std::wstring> l_pairs;
    size_t l_nHeader = FindSection(p_strSection);
    if (l_nHeader == npos) return l_pairs;
    const size_t l_nEnd = SectionEnd(l_nHeader);
    for (size_t l_n = l_nHeader + 1; l_n < l_nEnd; ++l_n) {
        const Line& l_line = m_lines[l_n];
        if (l_line.kind == Kind::Key) l_pairs.push_back(l_line.strName + L"=" + l_line.strValue);
    }
    return l_pairs;
}

std::wstring IniDocument::NewEol() const {
    // New lines follow the file's own line ends.
    for (const Line& l_line : m_lines)
        if (!l_line.strEol.empty()) return l_line.strEol;
    return L"\r\n";
}

void IniDocument::InsertLine(size_t p_nAt, const std::wstring& p_strText) {
    std::wstring l_strEol = NewEol();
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
        // The key keeps the spelling it has in the file.
        Line& l_line = m_lines[l_nKey];
        l_line = MakeLine(l_line.strName + L"=" + p_strValue, l_line.strEol);
        return;
    }
    // After the section's last entry, so blank lines and comments that lead into the next
    // section stay with it.
    const size_t l_nEnd = SectionEnd(l_nHeader);
    size_t l_nAfter = l_nHeader;
    for (size_t l_n = l_nHeader + 1; l_n < l_nEnd; ++l_n)
        if (m_lines[l_n].kind == Kind::Key || m_lines[l_n].kind == Kind::Other) l_nAfter = l_n;
    InsertLine(l_nAfter + 1, p_strKey + L"=" + p_strValue);
}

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
    if (l_nHeader == npos) {
        AppendLine(L"[" + p_strSection + L"]");
        for (const auto& l_str : p_lines) AppendLine(l_str);
        return;
    }
    // Blank lines at the section's end stay as the gap before the next one.
    size_t l_nEnd = SectionEnd(l_nHeader);
    while (l_nEnd > l_nHeader + 1 && m_lines[l_nEnd - 1].kind == Kind::Blank) --l_nEnd;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(l_nHeader + 1),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(l_nEnd));
    for (size_t l_n = 0; l_n < p_lines.size(); ++l_n) InsertLine(l_nHeader + 1 + l_n, p_lines[l_n]);
}

} // namespace win::ini
