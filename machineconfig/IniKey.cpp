/*
 * Writes one ini value and logs a failure itself, so a caller need only pass the result on.
 */
#include "machineconfig/IniKey.h"

#include "foundation/log/Log.h"
#include "machineconfig/ErrorText.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"

namespace cfg {

bool WriteIniKey(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                 const std::wstring& p_strValue, const std::wstring& p_strPath) {
    // An empty value still passes a non-null pointer, which keeps the key; null would delete it.
    if (win::WritePrivateProfileString(p_pszSection, p_pszKey, p_strValue.c_str(),
                                       p_strPath.c_str()))
        return true;
    QV_LOG_ERROR(L"Cannot write [" + std::wstring(p_pszSection) + L"] " + p_pszKey + L" to " +
                 p_strPath + L": " + Win32ErrorText(win::GetLastError()));
    return false;
}

} // namespace cfg
