#pragma once
// Queries on an ini file's text, straight over its lines without building a document, since
// every profile call reads the file afresh. The first section of a name is the one read, and
// within it the first key of a name.

#include <string>
#include <vector>

namespace win::ini {

// The key's value without enclosing quotes; false when the section or the key is missing.
bool FindIniValue(const std::wstring& p_strText, const std::wstring& p_strSection,
                  const std::wstring& p_strKey, std::wstring& p_strValue);
// Each name once, in file order.
std::vector<std::wstring> IniSectionNames(const std::wstring& p_strText);
std::vector<std::wstring> IniKeyNames(const std::wstring& p_strText,
                                      const std::wstring& p_strSection);
// "name=value" of every key of the section, the value as written (quotes kept).
std::vector<std::wstring> IniSectionPairs(const std::wstring& p_strText,
                                          const std::wstring& p_strSection);

} // namespace win::ini
