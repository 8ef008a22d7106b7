/*
 * Reads and writes a program's settings by forwarding to the private-profile functions. IniPath
 * picks the file for each operation, either the path given at construction or the default one; the
 * methods otherwise only convert between numbers, buffers and strings. No value is cached here.
 */
#include "win/ini/AppProfile.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"
#include "win/machine/System.h"

#include <vector>

namespace win {

namespace {
// The buffer the application object reads profile strings with.
constexpr DWORD kProfileBuffer = 4096;
} // namespace

std::wstring AppProfile::DefaultIniPath() {
    std::wstring l_strProgram = sys::ProgramPath();
    size_t l_nSlash = l_strProgram.find_last_of(L"\\/");
    // The folder is cut off before the dot is sought, so a dot in a folder name does no harm:
    // "C:\v1.2\tool" gives "tool". Only the last extension goes: "my.app.exe" gives "my.app".
    std::wstring l_strName =
        l_nSlash == std::wstring::npos ? l_strProgram : l_strProgram.substr(l_nSlash + 1);
    size_t l_nDot = l_strName.rfind(L'.');
    if (l_nDot != std::wstring::npos) l_strName.erase(l_nDot);
    return sys::WindowsDirectory() + L"\\" + l_strName + L".INI";
}

std::wstring AppProfile::IniPath() const {
    return m_strIniPath.empty() ? DefaultIniPath() : m_strIniPath;
}

UINT AppProfile::GetProfileInt(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                               int p_nDefault) const {
    // The temporary path string lives until the call returns, so its c_str() stays valid
    // throughout.
    return GetPrivateProfileInt(p_pszSection, p_pszEntry, p_nDefault, IniPath().c_str());
}

std::wstring AppProfile::GetProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                                          const wchar_t* p_pszDefault) const {
    std::vector<wchar_t> l_buffer(kProfileBuffer);
    DWORD l_n = GetPrivateProfileString(p_pszSection, p_pszEntry, p_pszDefault, l_buffer.data(),
                                        kProfileBuffer, IniPath().c_str());
    // The returned count sets the length, so the unused rest of the buffer is left out.
    return std::wstring(l_buffer.data(), l_n);
}

BOOL AppProfile::WriteProfileInt(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                                 int p_nValue) const {
    return WritePrivateProfileString(p_pszSection, p_pszEntry, std::to_wstring(p_nValue).c_str(),
                                     IniPath().c_str());
}

BOOL AppProfile::WriteProfileString(const wchar_t* p_pszSection, const wchar_t* p_pszEntry,
                                    const wchar_t* p_pszValue) const {
    return WritePrivateProfileString(p_pszSection, p_pszEntry, p_pszValue, IniPath().c_str());
}

} // namespace win
