/*
 * Runs one installer through GExecute and turns the way it ended into one of three outcomes.
 * RunInstaller blocks its caller, sleeping and pumping messages in turn, then checks for a run
 * error, a missing exit code and a failure code, in that order.
 */
#include "components/InstallerRun.h"

#include "foundation/log/Log.h"
#include "foundation/process/GExecute.h"
#include "foundation/util/PumpMessages.h"
#include "win/time/Clock.h"

namespace Components {

bool IsInstallerFailureCode(win::DWORD p_dwExitCode) {
    // For example 3010, the Windows Installer code for success with a restart needed, reaches the
    // default and is no failure.
    switch (p_dwExitCode) {
    case 1602:
    case 1603:
    case 1618:
    case 1619:
    case 1620:
    case 1633:
        return true;
    default:
        return false;
    }
}

InstallerOutcome RunInstaller(const std::wstring& p_strProgram, int p_nTimeoutSeconds,
                              win::DWORD p_dwPollMs) {
    // A command of blanks, tabs and quotes alone names no program and is refused before a run is
    // set up.
    if (p_strProgram.find_first_not_of(L" \t\"") == std::wstring::npos) {
        QV_LOG_ERROR(L"No installer named");
        return InstallerOutcome::NotCompleted;
    }
    activity::GExecute l_execute;
    l_execute.SetProgram(p_strProgram);
    l_execute.SetTimeout(p_nTimeoutSeconds);
    QV_LOG_MESSAGE(0, L"Running installer \"" + p_strProgram + L"\"");
    l_execute.Run();
    // Pumping lets this thread's windows repaint while the installer runs, so message handlers can
    // run before this function returns.
    while (l_execute.IsRunning()) {
        win::Sleep(p_dwPollMs);
        PumpMessages();
    }

    // Tested before the exit code: a run that timed out or did not start must not be judged by a
    // code.
    if (l_execute.ErrorOccured()) {
        std::wstring l_strWhy;
        switch (l_execute.GetErrorCode()) {
        case activity::GExecute::kErrorTimeout:
            l_strWhy = L"ended after its time-out of " + std::to_wstring(p_nTimeoutSeconds) + L" s";
            break;
        case activity::GExecute::kErrorProgramMissing:
            l_strWhy = L"not found";
            break;
        default:
            l_strWhy =
                L"could not be started (error " + std::to_wstring(l_execute.GetErrorCode()) + L")";
            break;
        }
        QV_LOG_ERROR(L"Installer \"" + p_strProgram + L"\" " + l_strWhy);
        return InstallerOutcome::NotCompleted;
    }
    // GExecute has logged the exit code with the command line.
    std::optional<win::DWORD> l_exitCode = l_execute.GetExitCode();
    if (!l_exitCode) {
        QV_LOG_ERROR(L"Installer \"" + p_strProgram + L"\" left no exit code");
        return InstallerOutcome::NotCompleted;
    }
    if (IsInstallerFailureCode(*l_exitCode)) {
        QV_LOG_ERROR(L"Installer \"" + p_strProgram + L"\" failed with exit code " +
                     std::to_wstring(*l_exitCode));
        return InstallerOutcome::FailedExitCode;
    }
    return InstallerOutcome::Succeeded;
}

} // namespace Components
