#include "burn/nero/NeroPlatform.h"

#include "foundation/registry/QVRegistryPool.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "win/core/Errors.h"
#include "win/ini/PrivateProfile.h"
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
    return QVRegistryPool::Instance().GetKey(L"HKEY_LOCAL_MACHINE", L"Software\\ahead",
                                             win::KEY_READ) != nullptr;
}

void SetEjectTheCdLater() {
    RegWriteDword(L"HKEY_CURRENT_USER", L"Software\\ahead\\Nero - Burning Rom\\General",
                  L"EjectTheCDLater", 1);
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
