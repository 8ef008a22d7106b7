// The call guard: taken by one thread, released by another, and a second taker waits.

#include "network/cellcontroller/CallGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(CallGuard, IsReleasedByAnotherThreadAndMakesTheNextTakerWait) {
    Wiren::CallGuard l_guard;
    EXPECT_FALSE(l_guard.IsTaken());
    l_guard.Take(); // the caller
    std::atomic<bool> l_bWorkerDone{false};
    std::thread l_worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        l_bWorkerDone = true;
        l_guard.Release(); // the worker, as its last act
    });
    l_guard.Take(); // the next call waits for that worker
    EXPECT_TRUE(l_bWorkerDone);
    EXPECT_TRUE(l_guard.IsTaken());
    l_worker.join();
    l_guard.Release();
    EXPECT_FALSE(l_guard.IsTaken());
}
