/*
 * Reads the log level from the ini file at each call, keeping no copy.
 */
#include "foundation/settings/DebugLevel.h"

#include "foundation/settings/SettingsPaths.h"
#include "win/ini/PrivateProfile.h"

unsigned ReadDebugLevel() {
    return win::GetPrivateProfileInt(L"Quovane", L"DebugLevel", 0, GetComputerIniPath().c_str());
}
