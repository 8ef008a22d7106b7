/*
 * Runs the base installation and, once it succeeds, derives the reboot request from the ini file
 * in the same source folder.
 */
#include "components/QVComponentSP.h"

#include "foundation/log/Log.h"
#include "win/ini/PrivateProfile.h"

bool QVComponentSP::Install(const std::wstring& p_strSource, QVBackup& p_copier) {
    if (!QVComponent::Install(p_strSource, p_copier)) return false;
    std::wstring l_strIni = p_strSource;
    if (!l_strIni.empty() && l_strIni.back() != L'\\') l_strIni += L'\\';
    l_strIni += L"Installsp.ini";
    win::UINT l_nAutoReboot =
        win::GetPrivateProfileInt(L"Servicepack", L"AutoReboot", 0, l_strIni.c_str());
    QV_LOG_VALUE(0, l_nAutoReboot);
    // A missing file or key reads as 0 and so requests the reboot.
    g_bComponentRebootRequired = l_nAutoReboot == 0;
    return true;
}
