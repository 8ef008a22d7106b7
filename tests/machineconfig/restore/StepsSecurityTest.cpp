// The start-up activity: its name and line of dots, the restore on its worker with the flags
// the progress dialog polls.

#include "tests/machineconfig/restore/RestoreFixture.h"

#include "machineconfig/security/QVStepsSecurity.h"
#include "win/time/Clock.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using qvtest::RestoreTest;

class StepsSecurityTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        m_pPreviousClock = win::SetClock(m_pClock);
    }
    void TearDown() override {
        win::SetClock(m_pPreviousClock);
        RestoreTest::TearDown();
    }

    // Polls as the dialog's timer does, on the test clock; false when the activity has not
    // finished after a minute of real time.
    static bool WaitFinished(qvn::QVStepsSecurity& p_steps) {
        const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!p_steps.IsFinished()) {
            if (std::chrono::steady_clock::now() > l_deadline) return false;
            win::Sleep(250);
            std::this_thread::yield();
        }
        return true;
    }

    std::shared_ptr<win::FakeClock> m_pClock = std::make_shared<win::FakeClock>();
    std::shared_ptr<win::Clock> m_pPreviousClock;
};

TEST(StepsSecurity, NameAndALineOfOneToFortyDotsSharedByAllObjects) {
    qvn::QVStepsSecurity l_first, l_second;
    EXPECT_EQ(l_first.GetName(), L"Restoring security settings");
    // The text is process-wide: go round to its empty turn first, whatever came before.
    int l_nCalls = 0;
    while (!l_first.GetStatusText().empty()) ASSERT_LE(++l_nCalls, 41);
    for (size_t l_n = 1; l_n <= 40; ++l_n)
        EXPECT_EQ((l_n % 2 ? l_first : l_second).GetStatusText(), std::wstring(l_n, L'.')) << l_n;
    EXPECT_EQ(l_second.GetStatusText(), L"");
    EXPECT_EQ(l_first.GetStatusText(), L".");
}

TEST_F(StepsSecurityTest, RunReturnsAtOnceAndTheWorkerEndsFinished) {
    qvn::QVStepsSecurity l_steps;
    EXPECT_FALSE(l_steps.IsRunning() || l_steps.IsFinished() || l_steps.ErrorOccured());
    l_steps.Run();
    ASSERT_TRUE(WaitFinished(l_steps));
    EXPECT_FALSE(l_steps.IsRunning());
    EXPECT_FALSE(l_steps.ErrorOccured());
    // It serves one run.
    l_steps.Run();
    EXPECT_FALSE(l_steps.IsRunning());
}

} // namespace
