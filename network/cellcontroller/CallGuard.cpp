#include "network/cellcontroller/CallGuard.h"

namespace Wiren {

void CallGuard::Take() {
    std::unique_lock<std::mutex> l_lock(m_mutex);
    m_cvReleased.wait(l_lock, [this] { return !m_bTaken; });
    m_bTaken = true;
}

void CallGuard::Release() {
    // Notified under the lock: a waiter that wakes may go on to destroy the guard.
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_bTaken = false;
    m_cvReleased.notify_all();
}

bool CallGuard::IsTaken() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_bTaken;
}

} // namespace Wiren
