/*
 * Turns the text of machine.ini into sections of key and value pairs and answers lookups on them.
 * Parse fills two lists that must stay in step: the sections with their values, and a flat index
 * from folded section and key to the line that last set the value. Lookups scan these lists in
 * order, and both Get overloads go through Keys. Parse starts by emptying both lists, so a second
 * call replaces the first result.
 */
#include "win/machine/MachineIni.h"

#include "win/text/Encoding.h"

namespace win {

namespace {

// Dropping the carriage return lets files with CRLF line ends parse like those with LF.
std::wstring Trim(const std::wstring& p_str) {
    size_t l_b = p_str.find_first_not_of(L" \t\r");
    if (l_b == std::wstring::npos) return L"";
    size_t l_e = p_str.find_last_not_of(L" \t\r");
    return p_str.substr(l_b, l_e - l_b + 1);
}

// The newline keeps the two parts apart: "AB" with "C" and "A" with "BC" give different keys.
// Parse splits at newlines, so no parsed name can hold one.
std::wstring LineKey(const std::wstring& p_strSection, const std::wstring& p_strKey) {
    return text::ToUpper(p_strSection) + L"\n" + text::ToUpper(p_strKey);
}

// A key given twice takes the later value, and so its line.
void SetLine(std::vector<std::pair<std::wstring, size_t>>& p_lines, const std::wstring& p_strKey,
             size_t p_nLine) {
    for (auto& l_entry : p_lines)
        if (l_entry.first == p_strKey) {
            l_entry.second = p_nLine;
            return;
        }
    p_lines.emplace_back(p_strKey, p_nLine);
}

} // namespace

// Stops at the first problem; the sections read before it stay in the object.
std::string MachineIni::Parse(const std::string& p_strUtf8) {
    m_sections.clear();
    m_lines.clear();
    std::wstring l_text = text::Utf8ToWide(p_strUtf8);
    if (!l_text.empty() && l_text[0] == L'\xFEFF') l_text.erase(0, 1);
    Section* l_pCurrent = nullptr;
    std::wstring l_strCurrent;
    size_t l_nLine = 0;
    size_t l_pos = 0;
    while (l_pos <= l_text.size()) {
        size_t l_end = l_text.find(L'\n', l_pos);
        if (l_end == std::wstring::npos) l_end = l_text.size();
        std::wstring l_line = Trim(l_text.substr(l_pos, l_end - l_pos));
        l_pos = l_end + 1;
        ++l_nLine;
        if (l_line.empty() || l_line[0] == L';' || l_line[0] == L'#') continue;
        if (l_line[0] == L'[') {
            size_t l_close = l_line.find(L']');
            if (l_close == std::wstring::npos)
                return "machine.ini line " + std::to_string(l_nLine) + ": section without ']'";
            std::wstring l_name = Trim(l_line.substr(1, l_close - 1));
            l_strCurrent = l_name;
            // A header seen before reopens its section, so later keys join the earlier ones. The
            // pointer is set anew after each header because emplace_back may move the sections.
            l_pCurrent = nullptr;
            for (auto& l_s : m_sections)
                if (text::EqualNoCase(l_s.first, l_name)) l_pCurrent = &l_s.second;
            if (!l_pCurrent) {
                m_sections.emplace_back(l_name, Section{});
                l_pCurrent = &m_sections.back().second;
            }
            continue;
        }
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        size_t l_eq = l_line.find(L'=');
        if (l_eq == std::wstring::npos)
            return "machine.ini line " + std::to_string(l_nLine) + ": expected key=value";
        if (!l_pCurrent)
            return "machine.ini line " + std::to_string(l_nLine) + ": key outside a section";
        std::wstring l_key = Trim(l_line.substr(0, l_eq));
        std::wstring l_value = Trim(l_line.substr(l_eq + 1));
        bool l_bReplaced = false;
        for (auto& l_kv : *l_pCurrent)
            if (text::EqualNoCase(l_kv.first, l_key)) {
                // The key keeps its first place in the file order; only its value changes.
                l_kv.second = l_value;
                l_bReplaced = true;
            }
        if (!l_bReplaced) l_pCurrent->emplace_back(l_key, l_value);
        SetLine(m_lines, LineKey(l_strCurrent, l_key), l_nLine);
    }
    return "";
}

std::optional<std::wstring> MachineIni::Get(const std::wstring& p_strSection,
                                            const std::wstring& p_strKey) const {
    for (const auto& l_kv : Keys(p_strSection))
        if (text::EqualNoCase(l_kv.first, p_strKey)) return l_kv.second;
    return std::nullopt;
}

// The default stands in for a missing key only; "key=" yields an empty string.
std::wstring MachineIni::Get(const std::wstring& p_strSection, const std::wstring& p_strKey,
                             const std::wstring& p_strDefault) const {
    auto l_value = Get(p_strSection, p_strKey);
    return l_value ? *l_value : p_strDefault;
}

// The reference points into this object, so another Parse invalidates it.
const MachineIni::Section& MachineIni::Keys(const std::wstring& p_strSection) const {
    static const Section s_empty;
    for (const auto& l_s : m_sections)
        if (text::EqualNoCase(l_s.first, p_strSection)) return l_s.second;
    return s_empty;
}

std::vector<std::wstring> MachineIni::SectionNames() const {
    std::vector<std::wstring> l_names;
    for (const auto& l_s : m_sections) l_names.push_back(l_s.first);
    return l_names;
}

size_t MachineIni::Line(const std::wstring& p_strSection, const std::wstring& p_strKey) const {
    const std::wstring l_strKey = LineKey(p_strSection, p_strKey);
    for (const auto& l_entry : m_lines)
        if (l_entry.first == l_strKey) return l_entry.second;
    // Parse counts from 1, so 0 can't be a real line.
    return 0;
}

bool MachineIni::HasSection(const std::wstring& p_strSection) const {
    for (const auto& l_s : m_sections)
        if (text::EqualNoCase(l_s.first, p_strSection)) return true;
    return false;
}

} // namespace win
