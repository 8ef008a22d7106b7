#pragma once
// Inside the machine configuration: one key written to an ini file, its failure logged.

#include <string>

namespace cfg {

// WritePrivateProfileString of the value; false, logged with the key, file and Win32 code,
// when it was not written.
bool WriteIniKey(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                 const std::wstring& p_strValue, const std::wstring& p_strPath);

} // namespace cfg
