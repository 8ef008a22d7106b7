/*
 * Exercises a per-thread message queue with the calls a Windows program uses: posting, peeking,
 * waiting, dispatching and quitting. Windows made by a helper record what their procedure
 * receives, so a test can follow a message from the post through the queue to the procedure and
 * see on which thread it ran. The tests share the queue of the thread that runs them, so each
 * should leave it empty for the next. The last test adds an event loop hook and counts how often
 * posts wake it and peeks run it.
 */
#include "win/ui/MessageQueue.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/process/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace win;

namespace {

struct Seen {
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    DWORD idThread;
};

// The procedure keeps a reference to p_seen, so the vector must outlive the window. Returning
// twice wParam lets a caller tell that the result of DispatchMessage came from here: 21 gives 42.
HWND RecordingWindow(std::vector<Seen>& p_seen) {
    return CreateMessageWindow([&p_seen](HWND p_h, UINT p_u, WPARAM p_w, LPARAM p_l) -> LRESULT {
        p_seen.push_back({p_h, p_u, p_w, p_l, GetCurrentThreadId()});
        return static_cast<LRESULT>(p_w) * 2;
    });
}

} // namespace

TEST(MessageQueue, PostedMessagesComeBackInOrderAndDispatchToTheirWindow) {
    std::vector<Seen> l_seen;
    HWND l_hWnd = RecordingWindow(l_seen);
    ASSERT_TRUE(IsWindow(l_hWnd));
    ASSERT_TRUE(PostMessage(l_hWnd, WM_APP + 842, 21, -5));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER, 1, 2)); // a thread message
    MSG l_msg;
    // PM_NOREMOVE leaves the message in the queue, so the next peek gets the same one again.
    ASSERT_TRUE(PeekMessage(&l_msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(l_msg.message, WM_APP + 842u);
    ASSERT_TRUE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(l_msg.hwnd, l_hWnd);
    EXPECT_EQ(TranslateMessage(&l_msg), FALSE);
    EXPECT_EQ(DispatchMessage(&l_msg), 42);
    ASSERT_EQ(l_seen.size(), 1u);
    EXPECT_EQ(l_seen[0].lParam, -5);
    ASSERT_TRUE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(l_msg.hwnd, nullptr);
    EXPECT_EQ(DispatchMessage(&l_msg), 0); // no window: nothing to call
    EXPECT_EQ(l_seen.size(), 1u);
    EXPECT_FALSE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(DestroyWindow(l_hWnd));
}

TEST(MessageQueue, FiltersByWindowAndRange) {
    std::vector<Seen> l_seenA, l_seenB;
    HWND l_hA = RecordingWindow(l_seenA);
    HWND l_hB = RecordingWindow(l_seenB);
    PostMessage(l_hA, WM_TIMER, 0, 0);
    PostMessage(l_hB, WM_APP, 0, 0);
    PostMessage(nullptr, WM_USER + 1, 0, 0);
    struct Case {
        HWND hFilter;
        UINT uMin, uMax;
        UINT uExpected; // 0: none matches
    };
    // The three messages stay queued during all cases, since the peeks do not remove. A range of 0
    // to 0 means no range, and the window handle -1 picks only messages posted without a window.
    // WM_USER to WM_APP - 1 passes over WM_TIMER, which lies below, and WM_APP, which lies just
    // above, and so finds WM_USER + 1.
    const Case l_cases[] = {
        {nullptr, 0, 0, WM_TIMER},
        {l_hB, 0, 0, WM_APP},
        {reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), 0, 0, WM_USER + 1},
        {nullptr, WM_USER, WM_APP - 1, WM_USER + 1},
        {l_hA, WM_USER, WM_APP, 0},
        {nullptr, WM_APP + 1, WM_APP + 100, 0},
    };
    for (const auto& c : l_cases) {
        MSG l_msg;
        BOOL l_bGot = PeekMessage(&l_msg, c.hFilter, c.uMin, c.uMax, PM_NOREMOVE);
        EXPECT_EQ(l_bGot != FALSE, c.uExpected != 0) << c.uMin << "-" << c.uMax;
        if (l_bGot) {
            EXPECT_EQ(l_msg.message, c.uExpected);
        }
    }
    // Destroying a window drops what still waits for it.
    DestroyWindow(l_hA);
    MSG l_msg;
    // WM_TIMER was the oldest message but went with window A, so WM_APP is now first.
    ASSERT_TRUE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(l_msg.message, WM_APP);
    DestroyWindow(l_hB);
    ASSERT_TRUE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(l_msg.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, APostFromAWorkerRunsTheProcedureOnTheWindowsThread) {
    std::vector<Seen> l_seen;
    HWND l_hWnd = RecordingWindow(l_seen);
    DWORD l_idWorker = 0;
    std::thread l_worker([&] {
        l_idWorker = GetCurrentThreadId();
        for (int l_i = 0; l_i < 100; ++l_i) PostMessage(l_hWnd, WM_APP, l_i, 0);
        // Only the thread that created a window may destroy it; the refusal leaves the window
        // usable for the loop below.
        EXPECT_FALSE(DestroyWindow(l_hWnd));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    });
    MSG l_msg;
    for (int l_i = 0; l_i < 100; ++l_i) {
        // GetMessage blocks while the queue is empty, so the loop may start before the worker has
        // posted anything. It takes exactly as many messages as were posted; one more call would
        // wait for good.
        ASSERT_EQ(GetMessage(&l_msg, nullptr, 0, 0), 1);
        DispatchMessage(&l_msg);
    }
    // l_idWorker is a plain variable written by the worker, so it may be read only after the join.
    l_worker.join();
    ASSERT_EQ(l_seen.size(), 100u);
    for (int l_i = 0; l_i < 100; ++l_i) {
        EXPECT_EQ(l_seen[l_i].wParam, static_cast<WPARAM>(l_i));
        EXPECT_EQ(l_seen[l_i].idThread, GetCurrentThreadId());
    }
    EXPECT_NE(l_idWorker, GetCurrentThreadId());
    EXPECT_EQ(GetWindowThreadProcessId(l_hWnd, nullptr), GetCurrentThreadId());
    DestroyWindow(l_hWnd);
}

TEST(MessageQueue, GetMessageWaitsAndEndsWithTheQuitAfterWaitingMessages) {
    std::atomic<DWORD> l_idMain{GetCurrentThreadId()};
    MSG l_msg;
    PeekMessage(&l_msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists from here on
    std::thread l_worker([&] { EXPECT_TRUE(PostThreadMessage(l_idMain, WM_USER, 9, 0)); });
    ASSERT_EQ(GetMessage(&l_msg, nullptr, 0, 0), 1);
    EXPECT_EQ(l_msg.wParam, 9u);
    l_worker.join();
    // The quit is requested before the post, yet it is delivered last: GetMessage returns 0 only
    // once no posted message is left, with the exit code 4 in wParam.
    PostQuitMessage(4);
    PostMessage(nullptr, WM_USER, 1, 0);
    ASSERT_EQ(GetMessage(&l_msg, nullptr, 0, 0), 1);
    EXPECT_EQ(l_msg.message, WM_USER);
    EXPECT_EQ(GetMessage(&l_msg, nullptr, 0, 0), 0);
    EXPECT_EQ(l_msg.wParam, 4u);
}

TEST(MessageQueue, ErrorsCarryTheirWindowsCodes) {
    HWND l_hBogus = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x77777));
    EXPECT_FALSE(PostMessage(l_hBogus, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    MSG l_msg;
    // The error result is -1, not 0, so a loop that only tests for nonzero would take it for a
    // message.
    EXPECT_EQ(GetMessage(&l_msg, l_hBogus, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // A thread that has ended has no queue any more.
    std::atomic<DWORD> l_idEnded{0};
    std::thread([&] {
        // The peek gives the thread a queue, so the post below fails because the thread has ended
        // and not because it never had one. The join also ends its use of l_msg before this thread
        // goes on.
        PeekMessage(&l_msg, nullptr, 0, 0, PM_NOREMOVE);
        l_idEnded = GetCurrentThreadId();
    }).join();
    EXPECT_FALSE(PostThreadMessage(l_idEnded, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

    // A queue holds at most 10000 posted messages.
    for (size_t l_n = 0; l_n < MAX_POSTED_MESSAGES; ++l_n)
        ASSERT_TRUE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    // Empties the full queue, which later tests on this thread would otherwise inherit.
    while (PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

namespace {
class CountingHook : public EventLoopHook {
public:
    // Runs on the posting thread, which may not be the one that set the hook, hence the atomic
    // counters.
    void Wake() override { ++m_nWakes; }
    void ProcessEvents() override { ++m_nProcessed; }
    std::atomic<int> m_nWakes{0};
    std::atomic<int> m_nProcessed{0};
};
} // namespace

TEST(MessageQueue, TheToolkitIsWokenByPostsAndRunsItsEventsInPeekMessage) {
    auto l_pHook = std::make_shared<CountingHook>();
    EXPECT_EQ(SetEventLoopHook(l_pHook), nullptr);
    DWORD l_idMain = GetCurrentThreadId();
    std::thread([&] { PostThreadMessage(l_idMain, WM_APP, 0, 0); }).join();
    EXPECT_EQ(l_pHook->m_nWakes, 1);
    MSG l_msg;
    EXPECT_TRUE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE));
    EXPECT_EQ(l_pHook->m_nProcessed, 0); // the toolkit's own drain leaves its events alone
    // Nothing is queued any more, but a peek without PM_QS_POSTMESSAGE still runs the hook's
    // events, so the count goes from 0 to 1.
    EXPECT_FALSE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(l_pHook->m_nProcessed, 1);
    // The hook is taken out again so that later tests run without it; the peek that follows leaves
    // the count at 1.
    EXPECT_EQ(SetEventLoopHook(nullptr), l_pHook);
    PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(l_pHook->m_nProcessed, 1);
}
