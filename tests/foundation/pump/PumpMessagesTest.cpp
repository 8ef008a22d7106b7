#include "foundation/util/PumpMessages.h"

#include "win/ui/MessageQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace win;

namespace {

// A window of the test's thread that records what reaches it.
class RecordingWindow {
public:
    explicit RecordingWindow(std::function<void(UINT)> p_onMessage = nullptr)
        : m_onMessage(std::move(p_onMessage)) {
        m_hWnd = CreateMessageWindow([this](HWND, UINT p_uMsg, WPARAM p_w, LPARAM) -> LRESULT {
            m_seen.push_back(static_cast<int>(p_w));
            if (m_onMessage) m_onMessage(p_uMsg);
            return 0;
        });
    }
    ~RecordingWindow() { DestroyWindow(m_hWnd); }
    HWND m_hWnd = nullptr;
    std::vector<int> m_seen;
    std::function<void(UINT)> m_onMessage;
};

size_t DrainCount() {
    size_t l_n = 0;
    MSG l_msg;
    while (PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) ++l_n;
    return l_n;
}

} // namespace

TEST(PumpMessages, DispatchesTenOfFifteenWaitingMessagesAndLeavesFive) {
    RecordingWindow l_window;
    for (int l_i = 0; l_i < 15; ++l_i) ASSERT_TRUE(PostMessage(l_window.m_hWnd, WM_APP, l_i, 0));
    PumpMessages();
    EXPECT_EQ(l_window.m_seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(DrainCount(), 5u);
}

TEST(PumpMessages, AnExceptionOfAHandlerEndsThePumpAndLeavesTheRestWaiting) {
    RecordingWindow l_window([](UINT p_uMsg) {
        if (p_uMsg == WM_APP + 1) throw std::runtime_error("handler failed");
    });
    PostMessage(l_window.m_hWnd, WM_APP, 0, 0);
    PostMessage(l_window.m_hWnd, WM_APP + 1, 1, 0);
    PostMessage(l_window.m_hWnd, WM_APP, 2, 0);
    EXPECT_NO_THROW(PumpMessages());
    EXPECT_EQ(l_window.m_seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(DrainCount(), 1u);
}

TEST(PumpMessages, AHandlerMayPumpAgainAndOrderIsKept) {
    bool l_bNested = false;
    RecordingWindow l_window([&](UINT p_uMsg) {
        if (p_uMsg == WM_APP + 1 && !l_bNested) {
            l_bNested = true;
            PumpMessages(); // a dialog's Cancel that waits, inside the outer pump
        }
    });
    PostMessage(l_window.m_hWnd, WM_APP + 1, 0, 0);
    for (int l_i = 1; l_i < 15; ++l_i) PostMessage(l_window.m_hWnd, WM_APP, l_i, 0);
    PumpMessages();
    // The nested pump took ten after the first, the outer one the last four, in order.
    ASSERT_EQ(l_window.m_seen.size(), 15u);
    for (int l_i = 0; l_i < 15; ++l_i) EXPECT_EQ(l_window.m_seen[l_i], l_i);
}

TEST(PumpMessages, AQuitIsHandedBackToTheOuterLoop) {
    RecordingWindow l_window;
    PostMessage(l_window.m_hWnd, WM_APP, 7, 0);
    PostQuitMessage(3);
    PumpMessages();
    EXPECT_EQ(l_window.m_seen, (std::vector<int>{7}));
    MSG l_msg;
    EXPECT_EQ(GetMessage(&l_msg, nullptr, 0, 0), 0);
    EXPECT_EQ(l_msg.wParam, 3u);
}

TEST(PumpMessages, AnEmptyQueueReturnsAtOnce) {
    PumpMessages();
    EXPECT_EQ(DrainCount(), 0u);
}

TEST(PumpWaitingMessages, DispatchesAllThatWaitAndNoneThatHandlersPost) {
    HWND l_hWnd = nullptr;
    RecordingWindow l_window([&](UINT p_uMsg) {
        // Every message posts another, as a progress display that keeps asking does.
        if (p_uMsg == WM_APP) PostMessage(l_hWnd, WM_APP + 1, 100, 0);
    });
    l_hWnd = l_window.m_hWnd;
    for (int l_i = 0; l_i < 15; ++l_i) ASSERT_TRUE(PostMessage(l_hWnd, WM_APP, l_i, 0));
    PumpWaitingMessages();
    ASSERT_EQ(l_window.m_seen.size(), 15u);
    for (int l_i = 0; l_i < 15; ++l_i) EXPECT_EQ(l_window.m_seen[l_i], l_i);
    EXPECT_EQ(DrainCount(), 15u);
}

// A handler's plain pump that meets the waiting pump's end leaves word of it: the waiting pump
// stops there, although every message posts another.
TEST(PumpWaitingMessages, EndsAtItsMarkAlsoWhenAHandlersPlainPumpTookIt) {
    HWND l_hWnd = nullptr;
    bool l_bNested = false;
    RecordingWindow l_window([&](UINT p_uMsg) {
        if (l_window.m_seen.size() < 1000) PostMessage(l_hWnd, WM_APP + 1, 100, 0);
        if (p_uMsg == WM_APP && !l_bNested) {
            l_bNested = true;
            PumpMessages(); // takes the second, the end mark and what the handlers post
        }
    });
    l_hWnd = l_window.m_hWnd;
    ASSERT_TRUE(PostMessage(l_hWnd, WM_APP, 0, 0));
    ASSERT_TRUE(PostMessage(l_hWnd, WM_APP, 1, 0));
    PumpWaitingMessages();
    // The first, then the nested pump's ten, none of them the mark.
    ASSERT_EQ(l_window.m_seen.size(), 1u + kPumpMessagesMax);
    EXPECT_EQ(l_window.m_seen[1], 1);
    EXPECT_EQ(DrainCount(), 2u);
}
