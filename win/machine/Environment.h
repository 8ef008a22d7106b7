#pragma once
// The emulated process's environment: machine.ini [Environment] at attach, then what the
// process sets. Names are found without regard to case; an unset variable is told apart from
// one set to an empty value.

#include "win/core/Types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win {

// GetEnvironmentVariable: the length copied (without the NUL), or the size needed with the NUL
// when the buffer is too small; 0 with ERROR_ENVVAR_NOT_FOUND when unset, 0 with
// ERROR_SUCCESS when set and empty.
DWORD GetEnvironmentVariable(const wchar_t* p_pszName, wchar_t* p_pBuffer, DWORD p_nSize);
// A null value removes the variable.
BOOL SetEnvironmentVariable(const wchar_t* p_pszName, const wchar_t* p_pszValue);
// ExpandEnvironmentStrings: %NAME% of a set variable is replaced; an unset one stays as written.
DWORD ExpandEnvironmentStrings(const wchar_t* p_pszSource, wchar_t* p_pDest, DWORD p_nSize);

namespace env {
std::optional<std::wstring> Get(const std::wstring& p_strName);
void Set(const std::wstring& p_strName, const std::optional<std::wstring>& p_value);
std::wstring Expand(const std::wstring& p_strSource);
// Every variable, in the order set, for a child process.
std::vector<std::pair<std::wstring, std::wstring>> All();
} // namespace env

} // namespace win
