/*
 * Reads ini values through one helper that gives the profile function a buffer and trims the
 * result to the length it returns. The fixed-size readers accept a cut value, while
 * ReadWholeIniString enlarges the buffer until no cut is possible. The program and computer ini
 * paths come from globals, so InitSettingsPaths has to fill those before the functions that use
 * them are called.
 */
#include "foundation/settings/IniValues.h"

#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "win/ini/PrivateProfile.h"

namespace {

// "At most N characters" is a buffer of N as GetPrivateProfileString counts it, the NUL
// included: the callers rely on N - 1 characters at most.
std::wstring ReadString(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                        const wchar_t* p_pszDefault, win::DWORD p_nBuffer,
                        const std::wstring& p_strPath) {
    std::wstring l_str(p_nBuffer, L'\0');
    win::DWORD l_n = win::GetPrivateProfileString(p_pszSection, p_pszKey, p_pszDefault, &l_str[0],
                                                  p_nBuffer, p_strPath.c_str());
    // The returned count leaves out the NUL, so this drops it together with the unused tail.
    l_str.resize(l_n);
    return l_str;
}

} // namespace

std::wstring ReadProgramIniValue(const std::wstring& p_strKey, const std::wstring& p_strDefault) {
    return ReadString(L"Quovane", p_strKey.c_str(), p_strDefault.c_str(), 260, g_strProgramIniPath);
}

std::wstring ReadIniString(const std::wstring& p_strSection, const std::wstring& p_strKey,
                           const std::wstring& p_strIniPath) {
    if (!PathExists(p_strIniPath)) return std::wstring();
    return ReadString(p_strSection.c_str(), p_strKey.c_str(), L"", 260, p_strIniPath);
}

std::wstring ReadWholeIniString(const std::wstring& p_strSection, const std::wstring& p_strKey,
                                const std::wstring& p_strIniPath,
                                const std::wstring& p_strDefault) {
    // A value that fills the buffer (size - 1 characters) may have been cut: try a larger one.
    for (win::DWORD l_nBuffer = 256;; l_nBuffer *= 2) {
        std::wstring l_str = ReadString(p_strSection.c_str(), p_strKey.c_str(),
                                        p_strDefault.c_str(), l_nBuffer, p_strIniPath);
        // With a buffer of 256, a value of 254 characters is returned at once, while one of 255 is
        // read again with 512.
        if (l_str.size() + 1 < l_nBuffer) return l_str;
    }
}

std::wstring AppendIndex(const std::wstring& p_strText, int p_nIndex) {
    // Only 0 adds nothing: "Key" with 1 becomes "Key1".
    if (p_nIndex == 0 || p_strText.empty()) return p_strText;
    return p_strText + std::to_wstring(p_nIndex);
}

bool IsCellControllerConfigured() {
    std::wstring l_strAddress =
        ReadString(L"CellController", L"Address", L"", 50, g_strComputerIniPath);
    if (!l_strAddress.empty() && l_strAddress != kNoCellController) return true;
    // Reached for a missing, an empty and a placeholder address alike, so asking the question can
    // change the file.
    win::WritePrivateProfileString(L"CellController", L"Address", kNoCellController,
                                   g_strComputerIniPath.c_str());
    return false;
}
