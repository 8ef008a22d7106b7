#pragma once
// Paths with an environment-variable token ("%COMPUTER_INI%", "%TEMP%\x").

#include <string>

// From the first "%" to the next one, both included; empty with fewer than two "%".
std::wstring FindEnvToken(const std::wstring& p_strText);
// The token replaced (every occurrence) by the variable's value, also an empty one; the
// default, whole, when the variable is unset. A pattern without a token is returned as it is.
std::wstring ExpandEnvPath(const std::wstring& p_strPattern, const std::wstring& p_strDefault);
// The token replaced by the variable's value; an unset variable removes it.
std::wstring ExpandEnvToken(const std::wstring& p_strPattern);
