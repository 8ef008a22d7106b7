/*
 * Gives each thread a queue of posted messages and runs window procedures on the thread that
 * created the window. Posting finds the target queue through a global registry, appends under that
 * queue's mutex and wakes the reader. GetMessage repeats Peek and sleeps until something matches,
 * and DispatchMessage then calls the procedure. A queue is made when its thread first needs one
 * and is removed with its windows when the thread ends. Hooks and window procedures are called
 * with no lock held, because they may call back into these functions.
 */
#include "win/ui/MessageQueue.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/process/Threads.h"
#include "win/time/Clock.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace win {

namespace {

// Held by shared pointers in the registry and in its own thread, and by a poster for the length of
// a call, so it can outlast its thread briefly. The thread id is const and may be read without the
// mutex. Quit is a flag beside the messages, so it takes no place in the queue and has no position
// in it.
struct ThreadQueue {
    explicit ThreadQueue(DWORD p_idThread) : m_idThread(p_idThread) {}
    const DWORD m_idThread;
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_cvPosted;
    std::deque<MSG> m_messages;
    bool m_bQuit = false;
    int m_nQuitCode = 0;
    std::shared_ptr<EventLoopHook> m_pHook;
};

// The procedure sits behind a shared pointer so that a copied entry stays callable after the
// window is erased from the registry.
struct WindowEntry {
    DWORD idThread = 0;
    std::shared_ptr<const WNDPROC> pProc;
};

struct Registry {
    std::mutex m_mutex; // guards both maps; never held together with a queue's mutex
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> m_queues;
    std::unordered_map<std::uintptr_t, WindowEntry> m_windows;
    // Starts above zero, so a handle is not mistaken for null, and only moves forward, so a
    // destroyed window's handle is not given straight to a new one.
    std::uintptr_t m_nNextWindow = 0x10010;
};

Registry& Reg() {
    static Registry* s_pRegistry = new Registry; // outlives the threads' exit handlers
    return *s_pRegistry;
}

// Removes the thread's queue and windows when the thread ends, as Windows does.
struct QueueOwner {
    std::shared_ptr<ThreadQueue> m_pQueue;
    ~QueueOwner() {
        // A thread that never needed a queue has no windows either, because CreateMessageWindow
        // makes the queue first.
        if (!m_pQueue) return;
        auto& l_reg = Reg();
        std::lock_guard<std::mutex> l_lock(l_reg.m_mutex);
        l_reg.m_queues.erase(m_pQueue->m_idThread);
        // erase returns the next element, so the iterator advances by hand only when nothing was
        // removed.
        for (auto l_it = l_reg.m_windows.begin(); l_it != l_reg.m_windows.end();) {
            if (l_it->second.idThread == m_pQueue->m_idThread)
                l_it = l_reg.m_windows.erase(l_it);
            else
                ++l_it;
        }
    }
};
thread_local QueueOwner t_owner;

// Only the thread itself creates its queue, so two creations cannot race. Until then QueueOf finds
// nothing and PostThreadMessage to that thread fails. It takes the registry's mutex, so it must
// not be called with that mutex held.
std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (t_owner.m_pQueue) return t_owner.m_pQueue;
    auto l_pQueue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    {
        auto& l_reg = Reg();
        std::lock_guard<std::mutex> l_lock(l_reg.m_mutex);
        l_reg.m_queues[l_pQueue->m_idThread] = l_pQueue;
    }
    t_owner.m_pQueue = l_pQueue;
    return l_pQueue;
}

// The returned pointer keeps the queue alive after the lock is gone, even if its thread ends
// meanwhile.
std::shared_ptr<ThreadQueue> QueueOf(DWORD p_idThread) {
    auto& l_reg = Reg();
    std::lock_guard<std::mutex> l_lock(l_reg.m_mutex);
    auto l_it = l_reg.m_queues.find(p_idThread);
    return l_it == l_reg.m_queues.end() ? nullptr : l_it->second;
}

// Copies the entry out, so the caller works on a snapshot without the lock; the window may be
// destroyed by its thread right after.
bool LookupWindow(HWND p_hWnd, WindowEntry& p_out) {
    auto& l_reg = Reg();
    std::lock_guard<std::mutex> l_lock(l_reg.m_mutex);
    auto l_it = l_reg.m_windows.find(reinterpret_cast<std::uintptr_t>(p_hWnd));
    if (l_it == l_reg.m_windows.end()) return false;
    p_out = l_it->second;
    return true;
}

HWND ThreadMessagesOnly() {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
}

bool Matches(const MSG& p_msg, HWND p_hWnd, UINT p_uMin, UINT p_uMax) {
    // Tested before the general case, because -1 is not null and would otherwise be compared as a
    // real window.
    if (p_hWnd == ThreadMessagesOnly()) {
        if (p_msg.hwnd) return false;
    } else if (p_hWnd && p_msg.hwnd != p_hWnd) {
        return false;
    }
    // Two zeros mean no range at all. Otherwise both ends count: 0x400 to 0x40F takes 0x400 and
    // 0x40F but not 0x410.
    if (p_uMin == 0 && p_uMax == 0) return true;
    return p_msg.message >= p_uMin && p_msg.message <= p_uMax;
}

// Quit belongs to the thread and not to a window, so a filter on one window hides it, and so does
// a range without WM_QUIT.
bool QuitMatches(HWND p_hWnd, UINT p_uMin, UINT p_uMax) {
    if (p_hWnd && p_hWnd != ThreadMessagesOnly()) return false;
    return (p_uMin == 0 && p_uMax == 0) || (WM_QUIT >= p_uMin && WM_QUIT <= p_uMax);
}

// Under the queue's lock: whether a matching message waits.
bool HasMatch(const ThreadQueue& p_queue, HWND p_hWnd, UINT p_uMin, UINT p_uMax) {
    // Has to accept exactly what Peek would return. If it said yes to more, GetMessage would spin;
    // if to less, it would sleep on a waiting message.
    if (p_queue.m_bQuit && QuitMatches(p_hWnd, p_uMin, p_uMax)) return true;
    for (const MSG& l_msg : p_queue.m_messages)
        if (Matches(l_msg, p_hWnd, p_uMin, p_uMax)) return true;
    return false;
}

BOOL Post(const std::shared_ptr<ThreadQueue>& p_pQueue, HWND p_hWnd, UINT p_uMsg, WPARAM p_wParam,
          LPARAM p_lParam) {
    std::shared_ptr<EventLoopHook> l_pHook;
    {
        std::lock_guard<std::mutex> l_lock(p_pQueue->m_mutex);
        // A full queue refuses the new message and keeps the old ones; the reader is not woken, as
        // nothing was added.
        if (p_pQueue->m_messages.size() >= MAX_POSTED_MESSAGES)
            return Fail(ERROR_NOT_ENOUGH_QUOTA, FALSE);
        MSG l_msg;
        l_msg.hwnd = p_hWnd;
        l_msg.message = p_uMsg;
        l_msg.wParam = p_wParam;
        l_msg.lParam = p_lParam;
        l_msg.time = GetTickCount();
        p_pQueue->m_messages.push_back(l_msg);
        // Copied under the lock and used after it, so Wake may call back into the queue, and
        // replacing the hook meanwhile does not destroy it in use.
        l_pHook = p_pQueue->m_pHook;
    }
    p_pQueue->m_cvPosted.notify_all();
    if (l_pHook) l_pHook->Wake();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// A window filter must be a window of the calling thread (or null, or -1).
bool FilterValid(HWND p_hWnd) {
    if (!p_hWnd || p_hWnd == ThreadMessagesOnly()) return true;
    WindowEntry l_entry;
    // A foreign thread's window fails as an unknown one does, since its messages lie in another
    // queue.
    return LookupWindow(p_hWnd, l_entry) && l_entry.idThread == GetCurrentThreadId();
}

// Invalid is kept apart from None so that GetMessage can return -1 and not wait on a call that can
// never succeed.
enum class PeekResult { None, Message, Invalid };

PeekResult Peek(MSG* p_pMsg, HWND p_hWnd, UINT p_uMin, UINT p_uMax, UINT p_uRemove) {
    if (!p_pMsg) return Fail(ERROR_INVALID_PARAMETER, PeekResult::Invalid);
    if (!FilterValid(p_hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, PeekResult::Invalid);
    auto l_pQueue = CurrentQueue();
    // A caller that passes all the PM_QS_POSTMESSAGE bits wants posted messages only, so the
    // toolkit's events are left alone. In other calls they run before the search, so messages they
    // post can be returned by this same call.
    if ((p_uRemove & PM_QS_POSTMESSAGE) != PM_QS_POSTMESSAGE) {
        std::shared_ptr<EventLoopHook> l_pHook;
        {
            std::lock_guard<std::mutex> l_lock(l_pQueue->m_mutex);
            l_pHook = l_pQueue->m_pHook;
        }
        // The toolkit's handlers may post, pump or destroy windows: no lock is held here.
        if (l_pHook) l_pHook->ProcessEvents();
    }
    std::lock_guard<std::mutex> l_lock(l_pQueue->m_mutex);
    // Takes the oldest match, which may lie behind messages that the filter passes over; those
    // keep their order.
    for (auto l_it = l_pQueue->m_messages.begin(); l_it != l_pQueue->m_messages.end(); ++l_it) {
        if (!Matches(*l_it, p_hWnd, p_uMin, p_uMax)) continue;
        *p_pMsg = *l_it;
        if (p_uRemove & PM_REMOVE) l_pQueue->m_messages.erase(l_it);
        return PeekResult::Message;
    }
    // WM_QUIT comes only once nothing else waits, so a loop finishes its posted work first.
    if (l_pQueue->m_bQuit && QuitMatches(p_hWnd, p_uMin, p_uMax)) {
        *p_pMsg = MSG();
        p_pMsg->message = WM_QUIT;
        p_pMsg->wParam = static_cast<WPARAM>(l_pQueue->m_nQuitCode);
        p_pMsg->time = GetTickCount();
        // Quit is reported once when removed. A peek without PM_REMOVE leaves the flag, so the
        // next call sees it again.
        if (p_uRemove & PM_REMOVE) l_pQueue->m_bQuit = false;
        return PeekResult::Message;
    }
    return PeekResult::None;
}

} // namespace

HWND CreateMessageWindow(WNDPROC p_proc) {
    if (!p_proc) return Fail(ERROR_INVALID_PARAMETER, static_cast<HWND>(nullptr));
    // Must come before the lock below, since CurrentQueue takes the same mutex when it creates the
    // queue. It also makes sure that the window's thread can be posted to.
    auto l_pQueue = CurrentQueue();
    auto& l_reg = Reg();
    std::lock_guard<std::mutex> l_lock(l_reg.m_mutex);
    std::uintptr_t l_nValue = l_reg.m_nNextWindow;
    l_reg.m_nNextWindow += 2;
    WindowEntry l_entry;
    l_entry.idThread = l_pQueue->m_idThread;
    l_entry.pProc = std::make_shared<const WNDPROC>(std::move(p_proc));
    l_reg.m_windows.emplace(l_nValue, std::move(l_entry));
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HWND>(l_nValue);
}

BOOL DestroyWindow(HWND p_hWnd) {
    DWORD l_idSelf = GetCurrentThreadId();
    {
        auto& l_reg = Reg();
        std::lock_guard<std::mutex> l_lock(l_reg.m_mutex);
        auto l_it = l_reg.m_windows.find(reinterpret_cast<std::uintptr_t>(p_hWnd));
        if (l_it == l_reg.m_windows.end()) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        // Only the creating thread may destroy a window, which is why the cleanup below can use
        // the caller's own queue.
        if (l_it->second.idThread != l_idSelf) return Fail(ERROR_ACCESS_DENIED, FALSE);
        l_reg.m_windows.erase(l_it);
    }
    // The registry's mutex was released at the end of the block, so the two mutexes are not held
    // together. The window is erased first, so later lookups fail before its waiting messages are
    // dropped.
    auto l_pQueue = CurrentQueue();
    std::lock_guard<std::mutex> l_lock(l_pQueue->m_mutex);
    auto& l_messages = l_pQueue->m_messages;
    for (auto l_it = l_messages.begin(); l_it != l_messages.end();) {
        if (l_it->hwnd == p_hWnd)
            l_it = l_messages.erase(l_it);
        else
            ++l_it;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL IsWindow(HWND p_hWnd) {
    WindowEntry l_entry;
    return LookupWindow(p_hWnd, l_entry) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND p_hWnd, DWORD* p_pdwProcessId) {
    WindowEntry l_entry;
    if (!LookupWindow(p_hWnd, l_entry)) return Fail(ERROR_INVALID_WINDOW_HANDLE, DWORD(0));
    // Handles are made only in this process, so the window's process is the current one.
    if (p_pdwProcessId) *p_pdwProcessId = GetCurrentProcessId();
    return l_entry.idThread;
}

BOOL PostMessage(HWND p_hWnd, UINT p_uMsg, WPARAM p_wParam, LPARAM p_lParam) {
    // Without a window the message goes to the calling thread itself, whose queue is created if
    // needed.
    if (!p_hWnd) return Post(CurrentQueue(), nullptr, p_uMsg, p_wParam, p_lParam);
    WindowEntry l_entry;
    if (!LookupWindow(p_hWnd, l_entry)) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    auto l_pQueue = QueueOf(l_entry.idThread);
    // The owning thread can end between the two lookups, and its windows go with it, so the error
    // is the one for an unknown window.
    if (!l_pQueue) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return Post(l_pQueue, p_hWnd, p_uMsg, p_wParam, p_lParam);
}

BOOL PostThreadMessage(DWORD p_idThread, UINT p_uMsg, WPARAM p_wParam, LPARAM p_lParam) {
    auto l_pQueue = QueueOf(p_idThread);
    if (!l_pQueue) return Fail(ERROR_INVALID_THREAD_ID, FALSE);
    return Post(l_pQueue, nullptr, p_uMsg, p_wParam, p_lParam);
}

void PostQuitMessage(int p_nExitCode) {
    auto l_pQueue = CurrentQueue();
    std::shared_ptr<EventLoopHook> l_pHook;
    {
        std::lock_guard<std::mutex> l_lock(l_pQueue->m_mutex);
        // A second call before the quit is read only replaces the exit code; the loop still gets
        // one WM_QUIT.
        l_pQueue->m_bQuit = true;
        l_pQueue->m_nQuitCode = p_nExitCode;
        l_pHook = l_pQueue->m_pHook;
    }
    l_pQueue->m_cvPosted.notify_all();
    if (l_pHook) l_pHook->Wake();
}

BOOL PeekMessage(MSG* p_pMsg, HWND p_hWnd, UINT p_uMsgFilterMin, UINT p_uMsgFilterMax,
                 UINT p_uRemoveMsg) {
    // An invalid call and an empty queue both give FALSE; the last error is set by Peek only for
    // the invalid one.
    return Peek(p_pMsg, p_hWnd, p_uMsgFilterMin, p_uMsgFilterMax, p_uRemoveMsg) ==
                   PeekResult::Message
               ? TRUE
               : FALSE;
}

BOOL GetMessage(MSG* p_pMsg, HWND p_hWnd, UINT p_uMsgFilterMin, UINT p_uMsgFilterMax) {
    auto l_pQueue = CurrentQueue();
    for (;;) {
        switch (Peek(p_pMsg, p_hWnd, p_uMsgFilterMin, p_uMsgFilterMax, PM_REMOVE)) {
        case PeekResult::Invalid:
            // This is not zero, so a loop that tests only for nonzero keeps running on an error;
            // callers have to compare with -1.
            return -1;
        case PeekResult::Message:
            SetLastError(ERROR_SUCCESS);
            // Tests the message number, so a WM_QUIT sent through PostMessage ends the loop as
            // well as one from PostQuitMessage.
            return p_pMsg->message == WM_QUIT ? 0 : 1;
        case PeekResult::None:
            break;
        }
        // A message can arrive after Peek found none and before this lock. The wait tests l_ready
        // before it sleeps, so that message is not missed.
        std::unique_lock<std::mutex> l_lock(l_pQueue->m_mutex);
        auto l_ready = [&] {
            return HasMatch(*l_pQueue, p_hWnd, p_uMsgFilterMin, p_uMsgFilterMax);
        };
        // With the toolkit hooked, its events need PeekMessage too: wake up now and then.
        if (l_pQueue->m_pHook)
            l_pQueue->m_cvPosted.wait_for(l_lock, std::chrono::milliseconds(10), l_ready);
        else
            l_pQueue->m_cvPosted.wait(l_lock, l_ready);
    }
}

BOOL TranslateMessage(const MSG* p_pMsg) {
    return FALSE;
}

LRESULT DispatchMessage(const MSG* p_pMsg) {
    if (!p_pMsg) return Fail(ERROR_INVALID_PARAMETER, LRESULT(0));
    // A thread message has no procedure to call; 0 is returned without touching the last error.
    if (!p_pMsg->hwnd) return 0;
    // This local copy holds a reference to the procedure, so it stays alive while it runs, even if
    // it destroys its window.
    WindowEntry l_entry;
    if (!LookupWindow(p_pMsg->hwnd, l_entry)) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    if (l_entry.idThread != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, LRESULT(0));
    // No lock is held: the procedure may post, pump again or destroy its own window.
    return (*l_entry.pProc)(p_pMsg->hwnd, p_pMsg->message, p_pMsg->wParam, p_pMsg->lParam);
}

// Affects the calling thread's queue only. The previous hook is handed back, so a caller can put
// it in place again later; null removes the hook, after which GetMessage waits without the 10 ms
// limit.
std::shared_ptr<EventLoopHook> SetEventLoopHook(std::shared_ptr<EventLoopHook> p_pHook) {
    auto l_pQueue = CurrentQueue();
    std::lock_guard<std::mutex> l_lock(l_pQueue->m_mutex);
    auto l_pOld = std::move(l_pQueue->m_pHook);
    l_pQueue->m_pHook = std::move(p_pHook);
    return l_pOld;
}

} // namespace win
