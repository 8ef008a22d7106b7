/*
 * Tests names and values for characters that would change how an ini line is read; the name tests
 * build on the value test.
 */
#include "foundation/settings/IniNames.h"

namespace {

constexpr wchar_t kLineChars[] = L"\r\n";

// Searched apart from kLineChars, because find_first_of takes that as a NUL-ended string.
bool HasNul(const std::wstring& p_str) {
    return p_str.find(L'\0') != std::wstring::npos;
}

bool IsBlank(wchar_t p_c) {
    return p_c == L' ' || p_c == L'\t';
}

bool IsTrimmedName(const std::wstring& p_str) {
    // The empty test must come first: front() and back() need a character.
    return !p_str.empty() && !IsBlank(p_str.front()) && !IsBlank(p_str.back()) &&
           IsIniValueText(p_str);
}

} // namespace

bool IsIniSectionName(const std::wstring& p_strName) {
    return IsTrimmedName(p_strName) && p_strName.find_first_of(L"[]") == std::wstring::npos;
}

bool IsIniKeyName(const std::wstring& p_strName) {
    return IsTrimmedName(p_strName) && p_strName.find(L'=') == std::wstring::npos &&
           p_strName.front() != L'[' && p_strName.front() != L';';
}

bool IsIniValueText(const std::wstring& p_strValue) {
    return p_strValue.find_first_of(kLineChars) == std::wstring::npos && !HasNul(p_strValue);
}
