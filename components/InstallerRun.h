#pragma once
// Running the program or script that installs or uninstalls an item: a child process (a ".vbs"
// script through the machine's script host), watched until it ends or its time-out passes,
// with messages pumped between polls. Its path and exit code go to the log.

#include "win/core/Types.h"

#include <string>

namespace Components {

enum class InstallerOutcome {
    Succeeded,     // ended by itself with an exit code that is no failure
    NotCompleted,  // missing, not startable or ended at its time-out
    FailedExitCode // ended with one of the failure codes of Windows Installer
};

// 1602 (cancelled by the user), 1603 (fatal error), 1618 (another installation running),
// 1619 and 1620 (package not opened), 1633 (platform not supported). Installers and scripts of
// stored components files may end with any other code, so every other one counts as success.
bool IsInstallerFailureCode(win::DWORD p_dwExitCode);

// Runs the program without arguments. p_nTimeoutSeconds 0: no time-out.
InstallerOutcome RunInstaller(const std::wstring& p_strProgram, int p_nTimeoutSeconds,
                              win::DWORD p_dwPollMs);

} // namespace Components
