#include "foundation/util/PumpMessages.h"

#include "win/ui/MessageQueue.h"

#include <atomic>
#include <set>

namespace {

enum class Take { Dispatch, Skip, Stop };

// Takes up to p_nMax messages off the thread's queue: p_sort says what becomes of each, p_done
// whether to stop after one was dispatched. The quit is handed back to the loop outside.
template <typename Sort, typename Done> void Pump(std::size_t p_nMax, Sort p_sort, Done p_done) {
    try {
        for (std::size_t l_n = 0; l_n < p_nMax; ++l_n) {
            win::MSG l_msg;
            if (!win::PeekMessage(&l_msg, nullptr, 0, 0, win::PM_REMOVE)) return;
            if (l_msg.message == win::WM_QUIT) {
                // The quit belongs to the loop outside the long work: hand it back and stop.
                win::PostQuitMessage(static_cast<int>(l_msg.wParam));
                return;
            }
            const Take l_take = p_sort(l_msg);
            if (l_take == Take::Stop) return;
            if (l_take == Take::Skip) continue;
            win::TranslateMessage(&l_msg);
            win::DispatchMessage(&l_msg);
            if (p_done()) return;
        }
    } catch (...) {
        // A handler's failure must not unwind into the long operation that pumps; the
        // handler has reported what it needs to.
    }
}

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

void PumpMessages() {
    Pump(
        kPumpMessagesMax, [](const win::MSG&) { return Take::Dispatch; }, [] { return false; });
}

void PumpWaitingMessages() {
    const win::LPARAM l_nMark = NewMark();
    // A queue too full for the mark: at most what it can hold.
    const std::size_t l_nMax = win::PostMessage(nullptr, kEndMark, kEndMarkTag, l_nMark)
                                   ? static_cast<std::size_t>(-1)
                                   : win::MAX_POSTED_MESSAGES;
    Pump(
        l_nMax,
        [&](const win::MSG& p_msg) {
            if (p_msg.hwnd || p_msg.message != kEndMark || p_msg.wParam != kEndMarkTag)
                return Take::Dispatch;
            if (p_msg.lParam == l_nMark) return Take::Stop;
            t_takenMarks.insert(p_msg.lParam);
            return Take::Skip;
        },
        [&] { return t_takenMarks.erase(l_nMark) > 0; });
}
