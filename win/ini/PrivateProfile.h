#pragma once
// The private-profile functions over the emulated file system, with Windows' results: a value
// is cut to the buffer less one character, a null key lists the section's keys and a null
// section the sections (each name NUL-terminated, the list ended by a second NUL), the
// default is returned when the file, the section or the key is missing. A file name without
// a folder lies in the Windows folder; a null name is win.ini.
//
// Files with a UTF-16 LE byte-order mark are read and written as UTF-16, any other as
// Windows-1252; new files are Windows-1252. Nothing is cached.

#include "win/core/Types.h"

namespace win {

// The characters copied, without the NUL. A default of null is "", and loses its trailing
// blanks. A list that does not fit is cut and ended by two NULs; the result is then size - 2.
DWORD GetPrivateProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                              const wchar_t* p_pszDefault, wchar_t* p_pBuffer, DWORD p_nSize,
                              const wchar_t* p_pszFileName);
// Leading blanks, an optional sign, then decimal digits up to the first other character
// ("12ab" is 12, "-1" is 0xFFFFFFFF); the default when the key is missing or empty.
UINT GetPrivateProfileInt(const wchar_t* p_pszSection, const wchar_t* p_pszKey, INT p_nDefault,
                          const wchar_t* p_pszFileName);
// The section's keys as "name=value" strings, each NUL-terminated, then a second NUL.
DWORD GetPrivateProfileSection(const wchar_t* p_pszSection, wchar_t* p_pBuffer, DWORD p_nSize,
                               const wchar_t* p_pszFileName);
DWORD GetPrivateProfileSectionNames(wchar_t* p_pBuffer, DWORD p_nSize,
                                    const wchar_t* p_pszFileName);

// Creates the file, the section (at the end of the file) and the key (after the section's
// last entry); replaces a value in place and keeps every other line. A null value deletes
// the key, a null key the section. Failure: FALSE with the Win32 code (ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED for a read-only file, ERROR_INVALID_PARAMETER for a name or value with
// a line break, which would turn into lines of its own).
BOOL WritePrivateProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                               const wchar_t* p_pszValue, const wchar_t* p_pszFileName);
// p_pData: "name=value" strings, each NUL-terminated, then a second NUL; they replace the
// section's contents. Null data deletes the section.
BOOL WritePrivateProfileSection(const wchar_t* p_pszSection, const wchar_t* p_pData,
                                const wchar_t* p_pszFileName);

// The narrow forms, in the machine's ANSI code page (Windows-1252).
DWORD GetPrivateProfileStringA(const char* p_pszSection, const char* p_pszKey,
                               const char* p_pszDefault, char* p_pBuffer, DWORD p_nSize,
                               const char* p_pszFileName);
UINT GetPrivateProfileIntA(const char* p_pszSection, const char* p_pszKey, INT p_nDefault,
                           const char* p_pszFileName);
BOOL WritePrivateProfileStringA(const char* p_pszSection, const char* p_pszKey,
                                const char* p_pszValue, const char* p_pszFileName);

} // namespace win
