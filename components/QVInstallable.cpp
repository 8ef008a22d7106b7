/*
 * Hands the selected item's Install value to RunInstaller and turns every outcome but Succeeded
 * into a message box and false.
 */
#include "components/QVInstallable.h"

#include "components/InstallerRun.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/log/Log.h"
#include "foundation/settings/Translate.h"
#include "win/ui/MessageBox.h"

namespace Components {

namespace {

constexpr win::DWORD kInstallPollMs = 1000;

} // namespace

bool QVInstallable::Install() {
    // A missing selection is only logged here; the run below still follows and decides the result.
    if (!HasSelection()) QV_LOG_ERROR(L"No item of [" + GetSection() + L"] selected to install");
    if (RunInstaller(GetValue(L"Install"), m_nTimeout, kInstallPollMs) ==
        InstallerOutcome::Succeeded)
        return true;
    QVErrorInteractive(L"Installation " + GetSection() + L":\r\n" +
                           Translate(L"An error occured during the installation!"),
                       L"Error", win::MB_OK)
        .Show();
    return false;
}

} // namespace Components
