#include "foundation/util/PumpMessages.h"

#include "win/ui/MessageQueue.h"

#include <atomic>
#include <set>

void PumpMessages() {
    try {
        for (std::size_t l_n = 0; l_n < kPumpMessagesMax; ++l_n) {
            win::MSG l_msg;
            if (!win::PeekMessage(&l_msg, nullptr, 0, 0, win::PM_REMOVE)) return;
            if (l_msg.message == win::WM_QUIT) {
                // The quit belongs to the loop outside the long work: hand it back and stop.
                win::PostQuitMessage(static_cast<int>(l_msg.wParam));
                return;
            }
            win::TranslateMessage(&l_msg);
            win::DispatchMessage(&l_msg);
        }
    } catch (...) {
        // A handler's failure must not unwind into the long operation that pumps; the
        // handler has reported what it needs to.
    }
}

namespace {

// The end of what waits is marked by a thread message of our own; a nested pump that takes an
// outer pump's mark leaves word of it here.
constexpr win::UINT kEndMark = win::WM_NULL;
constexpr win::WPARAM kEndMarkTag = 0x51564D4B; // "QVMK"
thread_local std::set<win::LPARAM> t_takenMarks;

win::LPARAM NewMark() {
    static std::atomic<win::LPARAM> s_nNext{1};
    return s_nNext++;
}

} // namespace

void PumpWaitingMessages() {
    const win::LPARAM l_nMark = NewMark();
    // A queue too full for the mark: at most what it can hold.
    size_t l_nLeft = win::PostMessage(nullptr, kEndMark, kEndMarkTag, l_nMark)
                         ? static_cast<size_t>(-1)
                         : win::MAX_POSTED_MESSAGES;
    try {
        for (; l_nLeft > 0; --l_nLeft) {
            if (t_takenMarks.erase(l_nMark)) return;
            win::MSG l_msg;
            if (!win::PeekMessage(&l_msg, nullptr, 0, 0, win::PM_REMOVE)) return;
            if (!l_msg.hwnd && l_msg.message == kEndMark && l_msg.wParam == kEndMarkTag) {
                if (l_msg.lParam == l_nMark) return;
                t_takenMarks.insert(l_msg.lParam);
                continue;
            }
            if (l_msg.message == win::WM_QUIT) {
                win::PostQuitMessage(static_cast<int>(l_msg.wParam));
                return;
            }
            win::TranslateMessage(&l_msg);
            win::DispatchMessage(&l_msg);
        }
    } catch (...) {
        // As PumpMessages: the handler has reported what it needs to.
    }
}
