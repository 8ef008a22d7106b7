/*
 * Builds a zeroed display-settings record that carries its own size and fills it from the primary
 * display. When the settings cannot be read, the caller gets the empty record, not an error.
 */
#include "machineconfig/QVDisplayMode.h"

#include "foundation/log/Log.h"
#include "machineconfig/ErrorText.h"
#include "win/core/LastError.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"

QVDisplayMode::QVDisplayMode() : win::DEVMODEW{} {
    // Windows tells the layout of the record by dmSize, so it must be set before the record is
    // passed on.
    dmSize = sizeof(win::DEVMODEW);
}

QVDisplayMode QVDisplayMode::GetCurrent() {
    QVDisplayMode l_mode;
    win::OSVERSIONINFOW l_version{};
    l_version.dwOSVersionInfoSize = sizeof l_version;
    if (!win::GetVersionEx(&l_version) || l_version.dwPlatformId != win::VER_PLATFORM_WIN32_NT)
        return l_mode;
    for (const std::string& l_strProblem : win::display::Problems())
        QV_LOG_ERROR(win::text::Utf8ToWide(l_strProblem));
    if (!win::EnumDisplaySettings(nullptr, win::ENUM_CURRENT_SETTINGS, &l_mode)) {
        QV_LOG_ERROR(L"Cannot read the display settings: " +
                     cfg::Win32ErrorText(win::GetLastError()));
        // Starts afresh, so no partly filled record is returned.
        l_mode = QVDisplayMode();
    }
    return l_mode;
}
