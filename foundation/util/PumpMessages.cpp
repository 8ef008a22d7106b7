#include "foundation/util/PumpMessages.h"

#include "win/ui/MessageQueue.h"

#include <atomic>
#include <set>

namespace {

// The end of what a waiting pump dispatches is marked by a thread message of our own. Every
// pump that takes another pump's mark leaves word of it here instead of dispatching it, so the
// waiting pump still ends there when a handler's pump, plain or waiting, took its mark.
constexpr win::UINT kEndMark = win::WM_NULL;
constexpr win::WPARAM kEndMarkTag = 0x51564D4B; // "QVMK"
thread_local std::set<win::LPARAM> t_takenMarks;

win::LPARAM NewMark() {
    static std::atomic<win::LPARAM> s_nNext{1};
    return s_nNext++;
}

bool IsEndMark(const win::MSG& p_msg) {
    return !p_msg.hwnd && p_msg.message == kEndMark && p_msg.wParam == kEndMarkTag;
}

// Dispatches up to p_nMax messages of the thread's queue; with p_nOwnMark (0: none), up to that
// mark. The quit is handed back to the loop outside.
void Pump(std::size_t p_nMax, win::LPARAM p_nOwnMark) {
    try {
        for (std::size_t l_n = 0; l_n < p_nMax;) {
            win::MSG l_msg;
            if (!win::PeekMessage(&l_msg, nullptr, 0, 0, win::PM_REMOVE)) return;
            if (l_msg.message == win::WM_QUIT) {
                // The quit belongs to the loop outside the long work: hand it back and stop.
                win::PostQuitMessage(static_cast<int>(l_msg.wParam));
                return;
            }
            if (IsEndMark(l_msg)) {
                if (l_msg.lParam == p_nOwnMark) return;
                t_takenMarks.insert(l_msg.lParam);
                continue;
            }
            win::TranslateMessage(&l_msg);
            win::DispatchMessage(&l_msg);
            ++l_n;
            // A handler's pump took the mark.
            if (p_nOwnMark && t_takenMarks.erase(p_nOwnMark) > 0) return;
        }
    } catch (...) {
        // A handler's failure must not unwind into the long operation that pumps; the
        // handler has reported what it needs to.
    }
}

} // namespace

void PumpMessages() {
    Pump(kPumpMessagesMax, 0);
}

void PumpWaitingMessages() {
    const win::LPARAM l_nMark = NewMark();
    // A queue too full for the mark: at most what it can hold.
    const bool l_bMarked = win::PostMessage(nullptr, kEndMark, kEndMarkTag, l_nMark) != 0;
    Pump(l_bMarked ? static_cast<std::size_t>(-1) : win::MAX_POSTED_MESSAGES,
         l_bMarked ? l_nMark : 0);
}
