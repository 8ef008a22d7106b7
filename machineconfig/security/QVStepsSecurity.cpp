#include "machineconfig/security/QVStepsSecurity.h"

#include "foundation/error/QVErrorInternal.h"
#include "win/text/Encoding.h"

#include <exception>

namespace qvn {

QVStepsSecurity::~QVStepsSecurity() {
    // The worker uses the configuration, which goes with this object.
    StopAndJoinThreads();
}

void QVStepsSecurity::Run() {
    // One run per object: two workers would change the one settings document at once.
    if (IsRunning() || IsFinished()) return;
    SetRunning(true);
    StartThread();
}

std::wstring QVStepsSecurity::GetStatusText() const {
    // Shared by every object, without a lock: only the dialog's poll calls it.
    static std::wstring s_strDots;
    s_strDots += L'.';
    if (s_strDots.size() > 40) s_strDots.clear();
    return s_strDots;
}

std::wstring QVStepsSecurity::GetName() const {
    return L"Restoring security settings";
}

void QVStepsSecurity::Callback() {
    try {
        m_MachineConfig.ScanLocalSystem();
        if (!m_MachineConfig.RestoreSecuritySettings(nullptr)) SetError(true);
    } catch (const std::exception& l_e) {
        QVErrorInternal(
            L"The security settings' restore failed: " + win::text::AnsiToWide(l_e.what()), 0);
        SetError(true);
    } catch (...) {
        QVErrorInternal(L"The security settings' restore failed", 0);
        SetError(true);
    }
    SetFinished(true);
    SetRunning(false);
}

} // namespace qvn
