/*
 * Runs an idle wait against a fake clock that notes the wait's percent at each sleep. The clock is
 * global, so the previous one is put back after Run.
 */
#include "burn/WaitTime.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Notes the wait's percent at each second it sleeps.
class RecordingClock : public win::FakeClock {
public:
    // Notes first and sleeps after, so the value is the one shown during that second.
    void SleepMs(win::DWORD p_nMs) override {
        if (m_pWait) m_percents.push_back(m_pWait->GetPercent());
        win::FakeClock::SleepMs(p_nMs);
    }
    burn::WaitTime* m_pWait = nullptr;
    std::vector<unsigned> m_percents;
};

TEST(WaitTime, TenSecondsInStepsOfTenPercentNeverShowingHundred) {
    auto l_pClock = std::make_shared<RecordingClock>();
    auto l_pPrevious = win::SetClock(l_pClock);
    burn::WaitTime l_wait;
    l_pClock->m_pWait = &l_wait;
    EXPECT_EQ(l_wait.GetMessage(), L"Idle 0%");
    l_wait.Run();
    win::SetClock(l_pPrevious);
    // The percent counts the seconds already over, so the tenth sleep shows 90.
    EXPECT_EQ(l_pClock->m_percents, (std::vector<unsigned>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(l_pClock->SleptMs(), 10000u);
    EXPECT_EQ(l_wait.GetMessage(), L"Idle 90%");
}

TEST(WaitTime, ThreeSecondsTruncateTheirPercent) {
    auto l_pClock = std::make_shared<RecordingClock>();
    auto l_pPrevious = win::SetClock(l_pClock);
    burn::WaitTime l_wait(3);
    l_pClock->m_pWait = &l_wait;
    l_wait.Run();
    win::SetClock(l_pPrevious);
    // 100/3 = 33 and 200/3 = 66, cut and not rounded.
    EXPECT_EQ(l_pClock->m_percents, (std::vector<unsigned>{0, 33, 66}));
}

} // namespace
