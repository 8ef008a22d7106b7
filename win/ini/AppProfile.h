#pragma once
// The application profile: the program's own ini file in the Windows folder, named after the
// program file ("C:\Windows\Quovane.INI" for "C:\Quovane\Quovane.exe"), read and written with
// the application object's profile operations through the private-profile functions. A
// default-made object always means the running program's profile, so any layer can make one;
// the path is worked out at each call, from the machine the process is attached to.

#include "win/core/Types.h"

#include <string>

namespace win {

class AppProfile {
public:
    AppProfile() = default;
    // A profile in another file (a test's, a tool's).
    explicit AppProfile(std::wstring p_strIniPath) : m_strIniPath(std::move(p_strIniPath)) {}

    // The Windows path of the profile's ini file.
    std::wstring IniPath() const;
    // The program's profile path: the Windows folder, the program file's name without its
    // extension, ".INI".
    static std::wstring DefaultIniPath();

    // The value as an integer by GetPrivateProfileInt's rules; the default when missing.
    UINT GetProfileInt(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                       int p_nDefault) const;
    // At most 4095 characters; the default (null: "") when missing.
    std::wstring GetProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                                  const wchar_t* p_pszDefault = nullptr) const;
    // The value in decimal ("%d").
    BOOL WriteProfileInt(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                         int p_nValue) const;
    // A null value deletes the entry, a null entry the section. FALSE with the last error set.
    BOOL WriteProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                            const wchar_t* p_pszValue) const;

private:
    std::wstring m_strIniPath; // empty: the program's profile
};

} // namespace win
