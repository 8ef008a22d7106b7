/*
 * Finds out whether a plate is blank and runs the script that fills one. Both functions read their
 * settings anew on each call, start work that runs beside this thread, and wait for it in
 * one-second polls that pump messages, with a fixed number of polls as the upper limit. They share
 * no state: each keeps its plate or its run in a local object.
 */
#include "network/typeplate/TypePlateRestore.h"

#include "foundation/log/Log.h"
#include "foundation/process/GExecute.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/PumpMessages.h"
#include "network/typeplate/InstTypePlate.h"
#include "win/ini/PrivateProfile.h"
#include "win/time/Clock.h"

namespace {

constexpr int kPlatePolls = 60;
// At one second each, twice the script's own time-out, so that time-out normally ends the run
// before the polls are used up.
constexpr int kScriptPolls = 600;
constexpr win::DWORD kPollMs = 1000;
constexpr int kScriptTimeoutSeconds = 300;

} // namespace

bool IsTypePlateEmpty() {
    const std::wstring l_strIni = GetComputerIniPath();
    wchar_t l_szAddress[50] = {};
    win::GetPrivateProfileString(L"TypePlate", L"Address", L"172.16.17.4", l_szAddress, 50,
                                 l_strIni.c_str());
    const win::UINT l_nPort =
        win::GetPrivateProfileInt(L"AutoInstall", L"TypePlatePort", 502, l_strIni.c_str());

    Wiren::InstTypePlate l_plate;
    l_plate.SetAddress(l_szAddress);
    l_plate.SetPort(static_cast<unsigned short>(l_nPort));
    // The echo tells an absent plate from a blank one. Without it, a plate that is not there would
    // fail to connect and be reported as empty.
    if (!l_plate.Ping()) {
        QV_LOG_MESSAGE(1, std::wstring(L"Type plate ") + l_szAddress + L" does not answer");
        return false;
    }
    if (l_plate.Start()) {
        for (int l_n = 0; l_n < kPlatePolls && !l_plate.IsFinished(); ++l_n) {
            PumpMessages();
            win::Sleep(kPollMs);
        }
    }
    // Not valid covers more than a blank reply: a failed connection, a refused reply, commission
    // number 0 and polls that ran out all count as empty. If the worker still runs, l_plate's
    // destructor waits for it on return.
    const bool l_bEmpty = !l_plate.IsValid();
    QV_LOG_MESSAGE(1, std::wstring(L"Type plate ") + l_szAddress +
                          (l_bEmpty ? L" answers without data" : L" holds data"));
    return l_bEmpty;
}

int RunTypePlateRestoreScript() {
    // Read whole: a cut path would run a missing script, or another one.
    const std::wstring l_strScript =
        ReadWholeIniString(L"TypePlate", L"RestoreScript", GetComputerIniPath(),
                           GetModuleDirectory() + L"RestoreZe9100_DIZ.vbs");
    activity::GExecute l_run;
    l_run.SetProgram(l_strScript);
    l_run.SetTimeout(kScriptTimeoutSeconds);
    QV_LOG_MESSAGE(0, L"Running the type plate's restore script \"" + l_strScript + L"\"");
    l_run.Run();
    for (int l_n = 0; l_n < kScriptPolls && l_run.IsRunning(); ++l_n) {
        // Messages are handled once per poll, so the user interface can lag by up to a second.
        PumpMessages();
        win::Sleep(kPollMs);
    }
    if (l_run.IsRunning()) {
        // Only a script the watchdog failed to end gets here: it is no success.
        l_run.Cancel();
        QV_LOG_ERROR(L"Type plate's restore script \"" + l_strScript + L"\" still runs");
        return activity::GExecute::kErrorTimeout;
    }
    const int l_nError = l_run.GetErrorCode();
    if (l_nError != activity::GExecute::kErrorNone)
        QV_LOG_ERROR(L"Type plate's restore script \"" + l_strScript + L"\" failed with error " +
                     std::to_wstring(l_nError));
    return l_nError;
}
