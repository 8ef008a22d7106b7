#pragma once
// Reading the components file: the ini file beside the program that lists, per component kind
// (a section), CntItems items with Item<n>, Copy<n>, Install<n>, Uninstall<n> and keys of their
// own kind. The program only reads it.

#include <string>

namespace Components {

// Slots of a section: counts beyond are cut to it, negative ones are 0.
constexpr int kMaxItems = 100;

// The program's folder + "Components.ini". Not derived from the program's name, which need not
// be Quovane.exe, and not translated, which could send it anywhere.
std::wstring ComponentsFilePath();

// "<prefix><n>", n in decimal.
std::wstring ItemKey(const std::wstring& p_strPrefix, int p_nItem);
// The value, at most 259 characters; "" when it, its section or the file is missing, and for
// the empty section of an unknown kind.
std::wstring ReadComponentValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                                const std::wstring& p_strIniPath);
// CntItems of the section, within 0 to kMaxItems; a count outside is logged.
int ReadItemCount(const std::wstring& p_strSection, const std::wstring& p_strIniPath);

} // namespace Components
