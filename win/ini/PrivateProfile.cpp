/*
 * Answers the profile calls from ini files on disk and reports through the thread's last error. A
 * read resolves the path, loads the text, queries it and copies the result into the caller's
 * buffer, cut to fit. A write checks its arguments first, then hands UpdateIni an edit to run on
 * the parsed document. The narrow forms widen their arguments and go through the wide ones,
 * keeping null apart from empty, because null selects a listing or a deletion.
 */
#include "win/ini/PrivateProfile.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/ini/IniFile.h"
#include "win/ini/IniReader.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace win {

namespace {

using ini::IniDocument;

// Copies a value cut to the buffer less one character; returns the characters copied.
DWORD CopyValue(const std::wstring& p_str, wchar_t* p_pBuffer, DWORD p_nSize) {
    // Needs p_nSize of at least 1, since 0 - 1 would wrap to a huge limit; the callers refuse 0
    // beforehand. "abcdef" into a buffer of 4 gives "abc" and returns 3.
    size_t l_n = std::min<size_t>(p_str.size(), p_nSize - 1);
    std::wmemcpy(p_pBuffer, p_str.data(), l_n);
    p_pBuffer[l_n] = L'\0';
    return static_cast<DWORD>(l_n);
}

// Copies NUL-separated names ended by a second NUL. A list that does not fit is cut at
// size - 2 and still ends with two NULs, and the result is size - 2, as Windows returns it.
DWORD CopyList(const std::vector<std::wstring>& p_items, wchar_t* p_pBuffer, DWORD p_nSize) {
    // Each item brings its own NUL, so "a" and "bc" make 5 characters and need a buffer of 6,
    // returning 5. With a buffer of 5 the first 3 are kept, two NULs follow and 3 is returned.
    std::wstring l_str;
    for (const auto& l_item : p_items) {
        l_str += l_item;
        l_str += L'\0';
    }
    if (l_str.size() + 1 <= p_nSize) {
        std::wmemcpy(p_pBuffer, l_str.data(), l_str.size());
        p_pBuffer[l_str.size()] = L'\0';
        // With no items there is no item's NUL to serve as the first of the two, so the second is
        // written here if there is room.
        if (l_str.empty() && p_nSize > 1) p_pBuffer[1] = L'\0';
        return static_cast<DWORD>(l_str.size());
    }
    // One character cannot hold two NULs, and p_nSize - 2 below would wrap.
    if (p_nSize < 2) {
        p_pBuffer[0] = L'\0';
        return 0;
    }
    std::wmemcpy(p_pBuffer, l_str.data(), p_nSize - 2);
    p_pBuffer[p_nSize - 2] = L'\0';
    p_pBuffer[p_nSize - 1] = L'\0';
    return p_nSize - 2;
}

// Names are found and written without their surrounding spaces, as the file's names are read;
// tabs stay part of them.
std::wstring Name(const wchar_t* p_psz) {
    // p_psz must not be null, so callers test optional arguments first. A name of spaces only
    // becomes empty; "  a b " has its first letter at 2 and its last at 4, giving the 3 characters
    // "a b".
    std::wstring l_str = p_psz;
    const size_t l_nBegin = l_str.find_first_not_of(L' ');
    if (l_nBegin == std::wstring::npos) return std::wstring();
    return l_str.substr(l_nBegin, l_str.find_last_not_of(L' ') - l_nBegin + 1);
}

// The reader ends a line at either character, so a name or value holding one would come back as
// several lines. Null counts as having none, which lets optional arguments be checked without a
// test of their own.
bool HasLineBreak(const wchar_t* p_psz) {
    return p_psz && std::wcspbrk(p_psz, L"\r\n") != nullptr;
}

// A null default reads as empty. Only spaces are dropped, so a trailing tab stays, and quotes are
// kept, unlike those around a value found in the file.
std::wstring DefaultOf(const wchar_t* p_pszDefault) {
    std::wstring l_str = p_pszDefault ? p_pszDefault : L"";
    // Windows drops the default's trailing blanks.
    while (!l_str.empty() && l_str.back() == L' ') l_str.pop_back();
    return l_str;
}

// Windows' integer rule: blanks, a sign, decimal digits; wraps like a 32-bit register.
UINT ParseProfileInt(const std::wstring& p_str) {
    // Parsing stops at the first character that doesn't fit: "12ab" gives 12 and "abc" gives 0.
    // "-5" gives 4294967291, and "4294967297" wraps to 1.
    size_t l_n = 0;
    while (l_n < p_str.size() && (p_str[l_n] == L' ' || p_str[l_n] == L'\t')) ++l_n;
    bool l_bNegative = false;
    if (l_n < p_str.size() && (p_str[l_n] == L'-' || p_str[l_n] == L'+'))
        l_bNegative = p_str[l_n++] == L'-';
    UINT l_nValue = 0;
    for (; l_n < p_str.size() && p_str[l_n] >= L'0' && p_str[l_n] <= L'9'; ++l_n)
        l_nValue = l_nValue * 10u + static_cast<UINT>(p_str[l_n] - L'0');
    return l_bNegative ? 0u - l_nValue : l_nValue;
}

std::wstring Widen(const char* p_psz) {
    return text::AnsiToWide(p_psz);
}

// The narrow form of a wide result of n characters (NULs within kept).
void Narrow(const wchar_t* p_pWide, DWORD p_nChars, char* p_pBuffer) {
    // There is no size check here: p_nChars must already be limited to the buffer, and the copy
    // relies on one byte per character.
    std::string l_str = text::WideToAnsi(std::wstring(p_pWide, p_nChars));
    std::memcpy(p_pBuffer, l_str.data(), l_str.size());
}

} // namespace

DWORD GetPrivateProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                              const wchar_t* p_pszDefault, wchar_t* p_pBuffer, DWORD p_nSize,
                              const wchar_t* p_pszFileName) {
    if (!p_pBuffer || p_nSize == 0) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    ini::IniText l_text;
    DWORD l_dwLoad = ini::ReadIniText(ini::ResolveIniPath(p_pszFileName), l_text);
    // A null section lists the sections whatever the key is. A failed load leaves the text empty,
    // so the list is empty and the last error tells why.
    if (!p_pszSection) {
        DWORD l_n = CopyList(ini::IniSectionNames(l_text), p_pBuffer, p_nSize);
        SetLastError(l_dwLoad);
        return l_n;
    }
    if (!p_pszKey) {
        DWORD l_n = CopyList(ini::IniKeyNames(l_text, Name(p_pszSection)), p_pBuffer, p_nSize);
        SetLastError(l_dwLoad);
        return l_n;
    }
    std::wstring l_strValue;
    // A missing file, section or key all end in the default with the same error code, whatever the
    // load returned.
    if (l_dwLoad || !ini::FindIniValue(l_text, Name(p_pszSection), Name(p_pszKey), l_strValue)) {
        DWORD l_n = CopyValue(DefaultOf(p_pszDefault), p_pBuffer, p_nSize);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return l_n;
    }
    DWORD l_n = CopyValue(l_strValue, p_pBuffer, p_nSize);
    SetLastError(ERROR_SUCCESS);
    return l_n;
}

UINT GetPrivateProfileInt(const wchar_t* p_pszSection, const wchar_t* p_pszKey, INT p_nDefault,
                          const wchar_t* p_pszFileName) {
    if (!p_pszSection || !p_pszKey) return Fail(ERROR_INVALID_PARAMETER, UINT(p_nDefault));
    ini::IniText l_text;
    std::wstring l_strValue;
    if (ini::ReadIniText(ini::ResolveIniPath(p_pszFileName), l_text) ||
        !ini::FindIniValue(l_text, Name(p_pszSection), Name(p_pszKey), l_strValue)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return static_cast<UINT>(p_nDefault);
    }
    SetLastError(ERROR_SUCCESS);
    // A key without a value gives the default yet counts as success; text that is no number gives
    // 0 instead.
    if (l_strValue.empty()) return static_cast<UINT>(p_nDefault);
    return ParseProfileInt(l_strValue);
}

DWORD GetPrivateProfileSection(const wchar_t* p_pszSection, wchar_t* p_pBuffer, DWORD p_nSize,
                               const wchar_t* p_pszFileName) {
    if (!p_pszSection || !p_pBuffer || p_nSize == 0) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    ini::IniText l_text;
    DWORD l_dwLoad = ini::ReadIniText(ini::ResolveIniPath(p_pszFileName), l_text);
    // A section missing from a readable file gives an empty list with no error, so the last error
    // tells only whether the file could be read.
    DWORD l_n = CopyList(ini::IniSectionPairs(l_text, Name(p_pszSection)), p_pBuffer, p_nSize);
    SetLastError(l_dwLoad);
    return l_n;
}

DWORD GetPrivateProfileSectionNames(wchar_t* p_pBuffer, DWORD p_nSize,
                                    const wchar_t* p_pszFileName) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, p_pBuffer, p_nSize, p_pszFileName);
}

BOOL WritePrivateProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                               const wchar_t* p_pszValue, const wchar_t* p_pszFileName) {
    if (!p_pszSection) {
        // All three null asks Windows to flush its cache; nothing is cached here.
        if (!p_pszKey && !p_pszValue) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    // Checked before UpdateIni, so a refused call leaves the file untouched.
    if (HasLineBreak(p_pszSection) || HasLineBreak(p_pszKey) || HasLineBreak(p_pszValue))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::wstring l_strSection = Name(p_pszSection);
    const std::wstring l_strKey = p_pszKey ? Name(p_pszKey) : std::wstring();
    // The edit's result decides whether the file is written back. The key is tested before the
    // value: a null key removes the whole section even if a value is given.
    DWORD l_dw = ini::UpdateIni(ini::ResolveIniPath(p_pszFileName), [&](IniDocument& p_doc) {
        if (!p_pszKey) return p_doc.DeleteSection(l_strSection);
        if (!p_pszValue) return p_doc.DeleteKey(l_strSection, l_strKey);
        p_doc.SetValue(l_strSection, l_strKey, p_pszValue);
        return true;
    });
    if (l_dw) return Fail(l_dw, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WritePrivateProfileSection(const wchar_t* p_pszSection, const wchar_t* p_pData,
                                const wchar_t* p_pszFileName) {
    if (!p_pszSection || HasLineBreak(p_pszSection)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<std::wstring> l_lines;
    // The data is a run of NUL-terminated lines ended by an empty one: "a=1", "b=2" is read at
    // offsets 0 and 4 and stops at 8. One bad line refuses the whole call before the file is
    // opened.
    for (const wchar_t* l_p = p_pData; l_p && *l_p; l_p += std::wcslen(l_p) + 1) {
        if (HasLineBreak(l_p)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        l_lines.emplace_back(l_p);
    }
    const std::wstring l_strSection = Name(p_pszSection);
    DWORD l_dw = ini::UpdateIni(ini::ResolveIniPath(p_pszFileName), [&](IniDocument& p_doc) {
        // Null data deletes the section, while data that starts with a NUL replaces its lines with
        // none.
        if (!p_pData) return p_doc.DeleteSection(l_strSection);
        p_doc.ReplaceSection(l_strSection, l_lines);
        return true;
    });
    if (l_dw) return Fail(l_dw, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetPrivateProfileStringA(const char* p_pszSection, const char* p_pszKey,
                               const char* p_pszDefault, char* p_pBuffer, DWORD p_nSize,
                               const char* p_pszFileName) {
    if (!p_pBuffer || p_nSize == 0) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    std::wstring l_strSection = p_pszSection ? Widen(p_pszSection) : L"";
    std::wstring l_strKey = p_pszKey ? Widen(p_pszKey) : L"";
    std::wstring l_strDefault = p_pszDefault ? Widen(p_pszDefault) : L"";
    std::wstring l_strFile = p_pszFileName ? Widen(p_pszFileName) : L"";
    // One Windows-1252 character is one byte, so the wide result fits the narrow buffer.
    std::vector<wchar_t> l_wide(p_nSize);
    DWORD l_n = GetPrivateProfileString(
        p_pszSection ? l_strSection.c_str() : nullptr, p_pszKey ? l_strKey.c_str() : nullptr,
        p_pszDefault ? l_strDefault.c_str() : nullptr, l_wide.data(), p_nSize,
        p_pszFileName ? l_strFile.c_str() : nullptr);
    // Saved here and set again after narrowing, so the caller gets the wide call's code whatever
    // the conversion does to it.
    DWORD l_dw = GetLastError();
    const bool l_bList = !p_pszSection || !p_pszKey;
    // The count leaves out the closing NUL, or both NULs of an empty or cut list, hence the 1 or 2
    // more. For a list that fits, the second extra character is a zero from the vector's initial
    // fill.
    Narrow(l_wide.data(), std::min<DWORD>(p_nSize, l_n + (l_bList ? 2 : 1)), p_pBuffer);
    SetLastError(l_dw);
    return l_n;
}

UINT GetPrivateProfileIntA(const char* p_pszSection, const char* p_pszKey, INT p_nDefault,
                           const char* p_pszFileName) {
    std::wstring l_strFile = p_pszFileName ? Widen(p_pszFileName) : L"";
    // The widened temporaries live until the end of the full expression, so their pointers hold
    // throughout the call.
    return GetPrivateProfileInt(p_pszSection ? Widen(p_pszSection).c_str() : nullptr,
                                p_pszKey ? Widen(p_pszKey).c_str() : nullptr, p_nDefault,
                                p_pszFileName ? l_strFile.c_str() : nullptr);
}

BOOL WritePrivateProfileStringA(const char* p_pszSection, const char* p_pszKey,
                                const char* p_pszValue, const char* p_pszFileName) {
    std::wstring l_strSection = p_pszSection ? Widen(p_pszSection) : L"";
    std::wstring l_strKey = p_pszKey ? Widen(p_pszKey) : L"";
    std::wstring l_strValue = p_pszValue ? Widen(p_pszValue) : L"";
    std::wstring l_strFile = p_pszFileName ? Widen(p_pszFileName) : L"";
    // Null must stay null here: a null value deletes the key, whereas an empty one is stored.
    return WritePrivateProfileString(
        p_pszSection ? l_strSection.c_str() : nullptr, p_pszKey ? l_strKey.c_str() : nullptr,
        p_pszValue ? l_strValue.c_str() : nullptr, p_pszFileName ? l_strFile.c_str() : nullptr);
}

} // namespace win
