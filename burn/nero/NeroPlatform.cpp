#include "burn/nero/NeroPlatform.h"

#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "win/core/Errors.h"
#include "win/ini/PrivateProfile.h"
#include "win/registry/Registry.h"
#include "win/ui/MessageQueue.h"

namespace burn::nero {

namespace {

// Every waiting message; a handler's exception ends the pump, as in PumpMessages. The bound is
// a full queue's worth, so that a handler that posts again cannot hold the caller for ever.
void DrainQueue(win::HWND p_hWindow) {
    win::MSG l_msg;
    try {
        for (size_t l_n = 0; l_n < win::MAX_POSTED_MESSAGES &&
                             win::PeekMessage(&l_msg, p_hWindow, 0, 0, win::PM_REMOVE);
             ++l_n) {
            win::TranslateMessage(&l_msg);
            win::DispatchMessage(&l_msg);
        }
    } catch (...) {
    }
}

} // namespace

bool IsNeroInstalled() {
    win::HKEY l_hKey = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, L"Software\\ahead", 0, win::KEY_READ, &l_hKey) !=
        win::ERROR_SUCCESS)
        return false;
    win::RegCloseKey(l_hKey);
    return true;
}

void SetEjectTheCdLater() {
    win::HKEY l_hKey = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, L"Software\\ahead\\Nero - Burning Rom\\General",
                          0, win::KEY_ALL_ACCESS, &l_hKey) != win::ERROR_SUCCESS)
        return;
    const win::DWORD l_dwValue = 1;
    win::RegSetValueEx(l_hKey, L"EjectTheCDLater", 0, win::REG_DWORD,
                       reinterpret_cast<const win::BYTE*>(&l_dwValue), sizeof l_dwValue);
    win::RegCloseKey(l_hKey);
}

int ReadBurnSpeed() {
    const std::wstring l_strIni =
        g_strComputerIniPath.empty() ? GetComputerIniPath() : g_strComputerIniPath;
    return static_cast<int>(win::GetPrivateProfileInt(L"Burner", L"Speed", 0, l_strIni.c_str()));
}

std::wstring FindCdRomDrive() {
    return ::FindCdRomDrive();
}

void PumpAllMessages(win::HWND p_hWindow) {
    DrainQueue(nullptr);
    if (p_hWindow) DrainQueue(p_hWindow);
}

} // namespace burn::nero
