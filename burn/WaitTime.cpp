/*
 * Counts the seconds off one by one, publishing the percent through an atomic that GetMessage
 * turns into text, so another thread may ask at any time.
 */
#include "burn/WaitTime.h"

#include "foundation/util/PumpMessages.h"
#include "win/time/Clock.h"

#include <algorithm>

namespace burn {

void WaitTime::Run() {
    for (unsigned l_i = 0; l_i < m_nSeconds; ++l_i) {
        // With 10 seconds the last pass stores 90; with zero seconds the loop is skipped, so
        // nothing is divided by zero.
        m_nPercent = std::min(100u, static_cast<unsigned>(l_i * 100.0 / m_nSeconds));
        PumpMessages();
        win::Sleep(1000);
    }
}

std::wstring WaitTime::GetMessage() {
    return L"Idle " + std::to_wstring(m_nPercent.load()) + L"%";
}

} // namespace burn
