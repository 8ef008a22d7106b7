#pragma once
// machine.ini, the description of one emulated PC: a host file in UTF-8, read once when the
// process attaches to its machine root. Sections and keys are found without regard to case.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win {

class MachineIni {
public:
    using Section = std::vector<std::pair<std::wstring, std::wstring>>;

    // Parses the text; returns an empty string or the first problem with its line number.
    std::string Parse(const std::string& p_strUtf8);

    std::optional<std::wstring> Get(const std::wstring& p_strSection,
                                    const std::wstring& p_strKey) const;
    std::wstring Get(const std::wstring& p_strSection, const std::wstring& p_strKey,
                     const std::wstring& p_strDefault) const;
    // The keys of a section in file order; empty when the section is missing.
    const Section& Keys(const std::wstring& p_strSection) const;
    std::vector<std::wstring> SectionNames() const;
    bool HasSection(const std::wstring& p_strSection) const;
    // The line of the file that gave the key its value, so a problem can name it; 0 when the
    // key is missing.
    size_t Line(const std::wstring& p_strSection, const std::wstring& p_strKey) const;

private:
    std::vector<std::pair<std::wstring, Section>> m_sections;
    // Beside m_sections: "SECTION\nKEY", folded, to the line.
    std::vector<std::pair<std::wstring, size_t>> m_lines;
};

} // namespace win
