// The start-up activity: its name and line of dots, the restore on its worker with the flags
// the progress dialog polls.

#include "tests/machineconfig/restore/RestoreFixture.h"

#include "machineconfig/security/QVStepsSecurity.h"
#include "win/time/Clock.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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

// Hands each box to the test's thread, as the dialogs' handler hands it to the user-interface
// thread, and waits there for its answer.
class HandOverBoxes : public win::MessageBoxHandler {
public:
    int Show(const win::MessageBoxRequest& p_request) override {
        std::unique_lock<std::mutex> l_lock(m_mutex);
        m_boxes.push_back(p_request.strText);
        m_cv.notify_all();
        m_cv.wait(l_lock, [this] { return m_nAnswer != 0; });
        return std::exchange(m_nAnswer, 0);
    }
    // The text of the next box shown; empty when none came within a minute.
    std::wstring NextBox() {
        std::unique_lock<std::mutex> l_lock(m_mutex);
        if (!m_cv.wait_for(l_lock, std::chrono::minutes(1), [this] { return !m_boxes.empty(); }))
            return L"";
        std::wstring l_str = m_boxes.front();
        m_boxes.pop_front();
        return l_str;
    }
    void Answer(int p_nButton) {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_nAnswer = p_nButton;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::wstring> m_boxes;
    int m_nAnswer = 0;
};

class StepsBoxTest : public StepsSecurityTest {
protected:
    void SetUp() override {
        StepsSecurityTest::SetUp();
        m_machine.Reconfigure(std::string(qvtest::kSecurityIni) + "MinPasswordLength=6\n");
        MakeAccount(L"Spare", L"Old-pass-1");
        // The PC's own settings, which the activity reads; B's password is too short.
        m_machine.WriteFile(kComputerXml, SettingsFile(Users(User("B", "Bx9", "refused"))));
        m_pPreviousHandler = win::SetMessageBoxHandler(m_pBoxes);
    }
    void TearDown() override {
        win::SetMessageBoxHandler(m_pPreviousHandler);
        StepsSecurityTest::TearDown();
    }

    std::shared_ptr<HandOverBoxes> m_pBoxes = std::make_shared<HandOverBoxes>();
    std::shared_ptr<win::MessageBoxHandler> m_pPreviousHandler;
};

TEST_F(StepsBoxTest, ABoxFromTheWorkerWaitsForItsAnswerOnTheUserInterfaceThread) {
    qvn::QVStepsSecurity l_steps;
    l_steps.Run();
    EXPECT_NE(m_pBoxes->NextBox().find(L"User:B\r\nNERR_PasswordTooShort"), std::wstring::npos);
    EXPECT_TRUE(l_steps.IsRunning());
    EXPECT_FALSE(l_steps.IsFinished());
    m_pBoxes->Answer(win::IDOK);
    ASSERT_TRUE(WaitFinished(l_steps));
    EXPECT_FALSE(l_steps.IsRunning());
    EXPECT_TRUE(l_steps.ErrorOccured());
    // B failed: nothing deleted.
    EXPECT_NE(SidOf(L"Spare"), L"(none)");
    EXPECT_EQ(SecurityProfileValue(), L"Enabled");
}

TEST_F(StepsBoxTest, TheDestructorWaitsForTheWorker) {
    std::thread l_user;
    {
        qvn::QVStepsSecurity l_steps;
        l_steps.Run();
        EXPECT_FALSE(m_pBoxes->NextBox().empty());
        // Answered once the destructor below has begun to wait for the worker in the box.
        l_user = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_pBoxes->Answer(win::IDOK);
        });
    }
    l_user.join();
    EXPECT_EQ(SecurityProfileValue(), L"Enabled");
}

} // namespace
