#pragma once
// An item of a section whose installer the save and restore sequences run (the service pack,
// the add-on, the touch driver of a backup): ReadItems, a selection, then Install.

#include "components/QVComponentBasic.h"

namespace Components {

class QVInstallable : public QVComponentBasic {
public:
    static constexpr int kDefaultTimeout = 3600; // seconds

    // Runs Install<n> of the selected item to its end or time-out (InstallerRun.h). A failure
    // (no selection or installer, not started, time-out, a failure exit code) is shown as
    // "Installation <section>:\r\nAn error occured during the installation!", answered by
    // default when unattended, and gives false.
    bool Install();

    // Seconds; 0: no time-out.
    void SetTimeout(int p_nSeconds) { m_nTimeout = p_nSeconds; }
    int GetTimeout() const { return m_nTimeout; }

private:
    int m_nTimeout = kDefaultTimeout;
};

} // namespace Components
