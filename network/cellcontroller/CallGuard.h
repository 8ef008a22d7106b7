#pragma once
// Marks that a cell-controller call is in progress. Unlike a mutex it is not bound to a
// thread: the caller takes it before it starts the call's worker, and the worker releases it
// as its last act. So the next call, and the client's destructor, wait for a worker that
// outlived its caller's limit instead of sharing the socket with it.

#include <condition_variable>
#include <mutex>

namespace Wiren {

class CallGuard {
public:
    CallGuard() = default;
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    // Waits until no call is in progress, then marks one.
    void Take();
    // Ends the call in progress; any thread may.
    void Release();
    bool IsTaken() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cvReleased;
    bool m_bTaken = false;
};

} // namespace Wiren
