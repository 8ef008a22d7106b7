#pragma once
// CString's Replace and its kin as free helpers on std::wstring.

#include <string>

// Replaces every occurrence, left to right, and returns how many were replaced.
int ReplaceAll(std::wstring& p_str, const std::wstring& p_strFrom, const std::wstring& p_strTo);
// The same, comparing without regard to case.
int ReplaceAllNoCase(std::wstring& p_str, const std::wstring& p_strFrom,
                     const std::wstring& p_strTo);
// Removes every occurrence of the character.
int RemoveAll(std::wstring& p_str, wchar_t p_c);
