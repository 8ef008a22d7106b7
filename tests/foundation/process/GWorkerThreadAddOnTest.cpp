#include "foundation/process/GWorkerThreadAddOn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An owner whose callback writes to its own members until it is told to stop; it joins its
// workers in its destructor, before those members go.
class Recorder : public GWorkerThreadAddOn<Recorder> {
public:
    explicit Recorder(std::atomic<bool>& p_bCallbackReturned)
        : m_bCallbackReturned(p_bCallbackReturned) {}
    ~Recorder() override {
        m_bQuit = true;
        StopAndJoinThreads();
    }
    using GWorkerThreadAddOn::IsDestroying;
    std::atomic<bool> m_bEntered{false};
    std::atomic<bool> m_bThrow{false};

protected:
    void Callback() override {
        m_bEntered = true;
        if (m_bThrow) throw std::runtime_error("worker failed");
        while (!m_bQuit) {
            m_lines.push_back(std::string(64, 'x')); // touches the derived object's member
            if (m_lines.size() > 100) m_lines.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // still busy on the way out
        m_lines.push_back("last");
        m_bCallbackReturned = true;
    }

private:
    std::atomic<bool> m_bQuit{false};
    std::vector<std::string> m_lines;
    std::atomic<bool>& m_bCallbackReturned;
};

} // namespace

TEST(GWorkerThreadAddOn, StartThreadReturnsOnceTheWorkerRunsAndTheOwnerWaitsForItsEnd) {
    std::atomic<bool> l_bReturned{false};
    {
        Recorder l_recorder(l_bReturned);
        EXPECT_FALSE(l_recorder.IsThreadRunning());
        l_recorder.StartThread();
        EXPECT_TRUE(l_recorder.IsThreadRunning());
        EXPECT_FALSE(l_recorder.IsDestroying());
        while (!l_recorder.m_bEntered) std::this_thread::yield();
    }
    // The destructor returned only after the callback had finished with the members.
    EXPECT_TRUE(l_bReturned);
}

TEST(GWorkerThreadAddOn, AFailingCallbackIsSwallowedAndTheWorkerEnds) {
    std::atomic<bool> l_bReturned{false};
    Recorder l_recorder(l_bReturned);
    l_recorder.m_bThrow = true;
    for (int l_n = 0; l_n < 3; ++l_n) l_recorder.StartThread();
    while (l_recorder.IsThreadRunning()) std::this_thread::yield();
    EXPECT_TRUE(l_recorder.m_bEntered);
    EXPECT_FALSE(l_bReturned);
}

namespace {
class Forgetful : public GWorkerThreadAddOn<Forgetful> {
protected:
    void Callback() override {}
};

// A worker that destroys its own owner.
class SelfDestroying : public GWorkerThreadAddOn<SelfDestroying> {
public:
    ~SelfDestroying() override { StopAndJoinThreads(); }

protected:
    void Callback() override { delete this; }
};
} // namespace

// The rule holds in every build the project makes, release builds (NDEBUG) too.
TEST(GWorkerThreadAddOnDeathTest, AnOwnerThatDoesNotJoinItsWorkersEndsTheProcessLoudly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Forgetful l_forgetful;
            l_forgetful.StartThread();
        },
        "StopAndJoinThreads");
    EXPECT_DEATH(
        {
            (new SelfDestroying)->StartThread();
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        "must not join the workers of its own owner");
}
