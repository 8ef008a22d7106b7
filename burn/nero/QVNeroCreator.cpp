#include "burn/nero/QVNeroCreator.h"

#include "burn/nero/NeroPlatform.h"
#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "win/time/Clock.h"

#include <atomic>
#include <cstdlib>

namespace burn {

namespace {
// Owned here. Not a static object: its destructor would run after the machine state and the
// log it still uses were torn down, in whatever order the objects happened to be made.
QVNero* g_pNero = nullptr;
std::atomic<unsigned> g_nDriveTries{120};
std::atomic<win::DWORD> g_nDriveIntervalMs{1000};

void DestroyAtExit() {
    QVNeroCreator::Destroy();
}
} // namespace

void QVNeroCreator::SetDriveSearch(unsigned p_nTries, win::DWORD p_nIntervalMs) {
    g_nDriveTries = p_nTries;
    g_nDriveIntervalMs = p_nIntervalMs;
}

QVNero* QVNeroCreator::GetNero() {
    try {
        if (!g_pNero) {
            bool l_bFound = false;
            for (unsigned l_i = 0; l_i < g_nDriveTries && !l_bFound; ++l_i) {
                l_bFound = !nero::FindCdRomDrive().empty();
                if (l_bFound) break;
                // The window stays alive while the drive is awaited.
                PumpMessages();
                win::Sleep(g_nDriveIntervalMs);
            }
            if (!l_bFound) return nullptr;
            Create();
        }
        QV_LOG_MESSAGE(0, L"Nero Objekt erstellt");
        return g_pNero;
    } catch (...) {
        QV_LOG_ERROR(L"Unexpected exception");
        return nullptr;
    }
}

void QVNeroCreator::Create() {
    QV_LOG_MESSAGE(0, L"Start");
    if (!nero::IsNeroInstalled()) {
        Destroy();
        return;
    }
    if (!g_pNero) {
        QV_LOG_MESSAGE(0, L"Create");
        g_pNero = new QVNero();
        // Exit handlers run before the objects made earlier are destroyed: registered now,
        // this one closes the device while the machine and the log still exist.
        std::atexit(&DestroyAtExit);
        QV_LOG_MESSAGE(0, L"Init");
        if (!g_pNero->Init()) Destroy();
    }
    QV_LOG_MESSAGE(0, L"End");
}

void QVNeroCreator::Destroy() {
    QVNero* l_pNero = g_pNero;
    g_pNero = nullptr;
    delete l_pNero;
}

} // namespace burn
