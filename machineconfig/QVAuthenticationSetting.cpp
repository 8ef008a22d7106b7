/*
 * Reads one ini key as text and as a number, and writes it back so that only the yes-or-no meaning
 * remains in the file.
 */
#include "machineconfig/QVAuthenticationSetting.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "machineconfig/ErrorText.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"

namespace {
constexpr const wchar_t* kSection = L"Authentication";
constexpr const wchar_t* kKey = L"Type";
} // namespace

void QVAuthenticationSetting::Read(const std::wstring& p_strIniPath) {
    // Signed, so that "-1" is no authentication.
    const int l_nType =
        static_cast<int>(win::GetPrivateProfileInt(kSection, kKey, 0, p_strIniPath.c_str()));
    // "2" gives TRUE; "0", "-1" and text without a number give FALSE, while m_strType keeps the
    // text.
    m_bAuthentication = l_nType > 0 ? win::TRUE : win::FALSE;
    m_strType = ReadIniString(kSection, kKey, p_strIniPath);
}

bool QVAuthenticationSetting::Write(const std::wstring& p_strIniPath) const {
    const wchar_t* l_pszFlag = m_bAuthentication ? L"1" : L"0";
    // Both calls write the same key, so a Type read as "2" ends up as "1". If the text fails, the
    // flag is not tried.
    if (win::WritePrivateProfileString(kSection, kKey, m_strType.c_str(), p_strIniPath.c_str()) &&
        win::WritePrivateProfileString(kSection, kKey, l_pszFlag, p_strIniPath.c_str()))
        return true;
    QV_LOG_ERROR(L"Cannot write [Authentication] Type to " + p_strIniPath + L": " +
                 cfg::Win32ErrorText(win::GetLastError()));
    return false;
}
