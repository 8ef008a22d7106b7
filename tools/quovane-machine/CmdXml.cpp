// xml DIR FILE [SECTION]: what each reader of a security-settings XML file would apply on the
// machine, item by item, read by the readers' own code: the children's texts (passwords
// masked), expanded paths and read numbers, and the children an item lacks. Nothing is
// applied and the file is not written.

#include "tools/quovane-machine/Commands.h"

#include "machineconfig/security/QVXMLFileAccess.h"
#include "machineconfig/security/QVXMLGroupData.h"
#include "machineconfig/security/QVXMLIniSettings.h"
#include "machineconfig/security/QVXMLRegSettings.h"
#include "machineconfig/security/QVXMLRegistryAccess.h"
#include "machineconfig/security/QVXMLShares.h"
#include "machineconfig/security/QVXMLSystemPriveleges.h"
#include "machineconfig/security/QVXMLUserData.h"
#include "win/text/Encoding.h"

#include <iostream>
#include <string>
#include <vector>

namespace qvmachine {

namespace {

// Used both by the registration and by the errors in Run. It leaves out the program's name, which
// the printing code puts in front. The section names here repeat those of kSections and must be
// kept in step with them.
const char* const kUsage = "xml DIR FILE [SECTION]   FILE a Windows path; SECTION one of Users, "
                           "Shares, FileAccess, RegistryAccess, SystemPriveleges, Groups, "
                           "RegistrySettings, IniSettings";

// Ties the name of a section, which is both what the user types and what QVXMLAccess is opened
// with, to the reader that knows its items.
struct Section {
    const wchar_t* pszName;
    // A function pointer rather than a reference, so that the table can be built at start-up
    // without calling into the readers; Run calls it when the section is read.
    const QVXMLFormat& (*format)();
};

// In the order the restore applies them.
const Section kSections[] = {
    {L"RegistrySettings", &QVXMLRegSettings::Format},
    {L"IniSettings", &QVXMLIniSettings::Format},
    {L"Groups", &QVXMLGroupData::Format},
    {L"Users", &QVXMLUserData::Format},
    {L"Shares", &QVXMLShares::Format},
    {L"FileAccess", &QVXMLFileAccess::Format},
    {L"SystemPriveleges", &QVXMLSystemPriveleges::Format},
    {L"RegistryAccess", &QVXMLRegistryAccess::Format},
};

// The console output is UTF-8 throughout, so wide text passes through here before it is printed.
std::string U(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

// One line per value: line breaks shown as "\n".
std::string Shown(const std::wstring& p_str) {
    // Going byte by byte over UTF-8 cannot split a character by mistake: the bytes of a multi-byte
    // character are all 0x80 or above and never equal a line break.
    std::string l_str;
    for (char l_c : U(p_str)) {
        if (l_c == '\n')
            l_str += "\\n";
        else if (l_c == '\r')
            l_str += "\\r";
        else
            l_str += l_c;
    }
    return l_str;
}

// What the reader makes of a value beyond its text.
std::string Reading(const std::wstring& p_strChild, const std::wstring& p_strValue) {
    // The choice goes by the child's name alone, whatever section the item is in.
    if (p_strChild == L"Path") return " -> \"" + Shown(ExpandXmlPath(p_strValue)) + "\"";
    if (p_strChild == L"MaxUses") {
        // The value -1 stands for no limit and is printed as a word; other numbers are printed as
        // they are.
        const int l_n = ReadXmlInteger(p_strValue);
        return " -> " + (l_n == -1 ? std::string("unlimited") : std::to_string(l_n));
    }
    if (p_strChild == L"DWORD") {
        // An empty optional means the text could not be read as a number, which is kept apart from
        // a valid 0.
        const std::optional<win::DWORD> l_dw = ReadXmlDword(p_strValue);
        return l_dw ? " -> " + std::to_string(*l_dw) : " -> not a 32-bit decimal: the item fails";
    }
    // Nothing is added for other children; their text in quotes says it all.
    return "";
}

// Prints the name, the children in the order they are held, the source of the password for a user,
// and last what is missing.
void PrintItem(const std::wstring& p_strSection, const QVXMLItem& p_item) {
    std::cout << "  " << U(p_item.strName) << "\n";
    for (const auto& l_value : p_item.values) {
        // Both forms of the password are masked. The conditional evaluates only the branch it
        // takes, so for these two neither Shown nor Reading is called, and not even the length can
        // be seen.
        const bool l_bSecret = l_value.first == L"Password" || l_value.first == L"PasswordEncr";
        std::cout << "    " << U(l_value.first) << " = "
                  << (l_bSecret ? std::string("(masked)")
                                : "\"" + Shown(l_value.second) + "\"" +
                                      Reading(l_value.first, l_value.second))
                  << "\n";
    }
    // PasswordEncr takes precedence over Password: once the item has it, the plain text is not
    // named as the source, even when PasswordEncr cannot be read. Only without it does a value
    // from PasswordOf mean the plain one, and no value at all means that the account's password is
    // left alone.
    if (p_strSection == L"Users") {
        const bool l_bScrambled = p_item.Has(L"PasswordEncr");
        const bool l_bReadable = QVXMLUserData::PasswordOf(p_item).has_value();
        std::cout << "    password: "
                  << (l_bScrambled && !l_bReadable
                          ? "PasswordEncr is no scrambled text, kept as it is"
                      : l_bScrambled ? "from PasswordEncr"
                      : l_bReadable  ? "from Password (plain)"
                                     : "none, an existing account keeps its own")
                  << "\n";
    }
    if (!p_item.missing.empty()) std::cout << "    missing: " << U(p_item.MissingText()) << "\n";
}

// Returns 2 for wrong usage and 1 when the machine cannot be attached or the file cannot be
// loaded. The section name is checked before attaching, so a mistyped one is reported without
// touching the machine.
int Run(const std::vector<std::string>& p_args) {
    if (p_args.size() < 2 || p_args.size() > 3) {
        std::cerr << "usage: quovane-machine " << kUsage << "\n";
        return 2;
    }
    const std::wstring l_strFile = win::text::Utf8ToWide(p_args[1]);
    std::vector<const Section*> l_sections;
    // Two arguments select all sections; a third selects the one whose name matches exactly, case
    // included. The pointers stay valid because kSections is static.
    for (const Section& l_section : kSections)
        if (p_args.size() == 2 || win::text::Utf8ToWide(p_args[2]) == l_section.pszName)
            l_sections.push_back(&l_section);
    if (l_sections.empty()) {
        std::cerr << "quovane-machine xml: no section " << p_args[2] << "\nusage: quovane-machine "
                  << kUsage << "\n";
        return 2;
    }
    if (!AttachOrSay(p_args[0])) return 1;
    // Each section gets its own QVXMLAccess and loads the file anew. A failed load ends the
    // command, but sections printed before it stay on the screen.
    for (const Section* l_pSection : l_sections) {
        QVXMLAccess l_access(l_pSection->pszName);
        l_access.SetFile(l_strFile);
        if (!l_access.Load()) {
            std::cerr << "quovane-machine xml: " << U(l_access.GetError()) << "\n";
            return 1;
        }
        const std::vector<QVXMLItem> l_items = l_access.ReadSectionItems(l_pSection->format());
        // The heading is printed for an empty section too, as "[Shares] 0 items".
        std::cout << "[" << U(l_pSection->pszName) << "] " << l_items.size()
                  << (l_items.size() == 1 ? " item" : " items") << "\n";
        for (const QVXMLItem& l_item : l_items) PrintItem(l_pSection->pszName, l_item);
    }
    return 0;
}

} // namespace

// The usage text is the table's entry as well, so the general help and the errors of Run show the
// same words.
Registration g_xml("xml", {kUsage, Run});

} // namespace qvmachine
