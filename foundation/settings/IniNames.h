#pragma once
// Whether a text can go into an ini file and read back as it was written. The profile functions
// write whatever they are given: a "]" ends a section name early, a line break makes a line of
// its own, and the read drops blanks at the ends of names.

#include <string>

// Not empty; no "[", "]", line break or NUL; no blank or tab at either end.
bool IsIniSectionName(const std::wstring& p_strName);
// Not empty; no "=", line break or NUL; not starting with "[" or ";"; no blank or tab at
// either end.
bool IsIniKeyName(const std::wstring& p_strName);
// No line break or NUL.
bool IsIniValueText(const std::wstring& p_strValue);
