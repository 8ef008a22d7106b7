#pragma once
// A burn step that only waits, keeping the window alive: the Nero burner gives the drive time
// to settle before the comparison reads the disc.

#include "burn/BurnOpInterface.h"

#include <atomic>

namespace burn {

class WaitTime : public BurnOpInterface {
public:
    explicit WaitTime(unsigned p_nSeconds = 10) : m_nSeconds(p_nSeconds) {}

    // One second at a time on the machine's clock; the percent runs 0 to (n-1)*100/n.
    void Run() override;
    // "Idle 40%".
    std::wstring GetMessage() override;
    unsigned GetPercent() const { return m_nPercent; }

private:
    std::atomic<unsigned> m_nPercent{0};
    unsigned m_nSeconds;
};

} // namespace burn
