#include "foundation/util/PumpMessages.h"

#include "win/ui/MessageQueue.h"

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
