#pragma once
// Queries on an ini file's text, straight over its lines without building a document, since
// every profile call reads the file afresh. The first section of a name is the one read, and
// within it the first key of a name.

#include "win/ini/IniLine.h"

#include <string>
#include <vector>

namespace win::ini {

// A file's text as read: a Windows-1252 file's bytes as they are (only what a query gives back
// is decoded), or the decoded text of a UTF-16 file.
struct IniText {
    Encoding encoding = Encoding::Ansi;
    // In a buffer of the reading thread's, kept from call to call since every profile call
    // reads its file: valid until the thread reads the next file.
    const char* pBytes = nullptr;
    size_t nBytes = 0;
    std::wstring strWide;
    // The bytes where the thread's buffer is gone (a read while the thread ends).
    std::vector<char> ownBytes;
};

// The key's value without enclosing quotes; false when the section or the key is missing.
bool FindIniValue(const IniText& p_text, const std::wstring& p_strSection,
                  const std::wstring& p_strKey, std::wstring& p_strValue);
// Each name once, in file order.
std::vector<std::wstring> IniSectionNames(const IniText& p_text);
std::vector<std::wstring> IniKeyNames(const IniText& p_text, const std::wstring& p_strSection);
// "name=value" of every key of the section, the value as written (quotes kept).
std::vector<std::wstring> IniSectionPairs(const IniText& p_text, const std::wstring& p_strSection);

// The same of decoded text (LoadIniText).
bool FindIniValue(const std::wstring& p_strText, const std::wstring& p_strSection,
                  const std::wstring& p_strKey, std::wstring& p_strValue);
std::vector<std::wstring> IniSectionNames(const std::wstring& p_strText);
std::vector<std::wstring> IniKeyNames(const std::wstring& p_strText,
                                      const std::wstring& p_strSection);
std::vector<std::wstring> IniSectionPairs(const std::wstring& p_strText,
                                          const std::wstring& p_strSection);

} // namespace win::ini
