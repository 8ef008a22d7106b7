#pragma once
// Posted window messages. Every thread that calls a function of this file gets a queue of its
// own, as a Windows thread gets one at its first user-interface call. A window here is a
// message-only window: a handle with a procedure, owned by the thread that made it; messages
// posted to it wait in its thread's queue until that thread takes them off (PeekMessage,
// GetMessage) and dispatches them, so a procedure always runs on its own thread.
//
// Once the dialogs exist, the user-interface thread hands its loop to the toolkit: it installs
// an EventLoopHook, which is woken whenever a message is posted to that thread, and which
// PeekMessage lets handle the toolkit's own waiting events, as Windows's PeekMessage handles
// sent messages and painting. A pump in a long wait thus keeps the dialogs alive too.

#include "win/core/Types.h"

#include <functional>
#include <memory>

namespace win {

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
// Only posted messages: the toolkit's own events are left to it (see EventLoopHook).
constexpr UINT PM_QS_POSTMESSAGE = 0x00980000;

// Posted messages a queue holds at most, as on Windows; a post beyond fails with
// ERROR_NOT_ENOUGH_QUOTA.
constexpr size_t MAX_POSTED_MESSAGES = 10000;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// A window procedure. An exception it throws passes through DispatchMessage to the caller of
// DispatchMessage (the pump decides what to do with it).
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Makes a message-only window of the calling thread (as CreateWindowEx with HWND_MESSAGE);
// null with ERROR_INVALID_PARAMETER for an empty procedure.
HWND CreateMessageWindow(WNDPROC p_proc);
// Only the owning thread may destroy a window (ERROR_ACCESS_DENIED otherwise); messages still
// waiting for it are dropped. A thread's windows go with the thread.
BOOL DestroyWindow(HWND p_hWnd);
BOOL IsWindow(HWND p_hWnd);
// The owning thread's id; 0 with ERROR_INVALID_WINDOW_HANDLE for an unknown window.
DWORD GetWindowThreadProcessId(HWND p_hWnd, DWORD* p_pdwProcessId);

// Posts to the window's thread; a null window posts a thread message to the calling thread.
// Errors: ERROR_INVALID_WINDOW_HANDLE, ERROR_NOT_ENOUGH_QUOTA.
BOOL PostMessage(HWND p_hWnd, UINT p_uMsg, WPARAM p_wParam, LPARAM p_lParam);
// ERROR_INVALID_THREAD_ID when the thread has no queue (it never made a user-interface call,
// or it has ended).
BOOL PostThreadMessage(DWORD p_idThread, UINT p_uMsg, WPARAM p_wParam, LPARAM p_lParam);
// Asks the calling thread's loop to end: WM_QUIT is returned once no other message waits.
void PostQuitMessage(int p_nExitCode);

// The next waiting message of the calling thread that matches: a null window takes any,
// (HWND)-1 only thread messages, another window only its own; a range of 0, 0 takes every
// message. With PM_REMOVE the message is taken off the queue. FALSE when none waits.
BOOL PeekMessage(MSG* p_pMsg, HWND p_hWnd, UINT p_uMsgFilterMin, UINT p_uMsgFilterMax,
                 UINT p_uRemoveMsg);
// Waits for the next matching message and takes it off: 0 for WM_QUIT, -1 on error.
BOOL GetMessage(MSG* p_pMsg, HWND p_hWnd, UINT p_uMsgFilterMin, UINT p_uMsgFilterMax);
// Keyboard input reaches the program through the toolkit, never through this queue, so there
// is nothing to translate: FALSE, as Windows answers for a message that is not a key.
BOOL TranslateMessage(const MSG* p_pMsg);
// Calls the procedure of the message's window and returns its result. A thread message (no
// window) is not dispatched: 0. A window of another thread: 0 with ERROR_ACCESS_DENIED.
LRESULT DispatchMessage(const MSG* p_pMsg);

// The toolkit's side of the user-interface thread's loop.
class EventLoopHook {
public:
    virtual ~EventLoopHook() = default;
    // A message was posted to the hooked thread. Called on the posting thread, without any
    // lock of the queue held; the toolkit schedules a drain of the queue on its loop
    // (PeekMessage with PM_QS_POSTMESSAGE, then DispatchMessage).
    virtual void Wake() = 0;
    // Called by PeekMessage on the hooked thread (unless PM_QS_POSTMESSAGE is given): the
    // toolkit handles its own waiting events (painting, input, its timers).
    virtual void ProcessEvents() = 0;
};

// Installs the calling thread's hook (null removes it) and returns the previous one.
std::shared_ptr<EventLoopHook> SetEventLoopHook(std::shared_ptr<EventLoopHook> p_pHook);

} // namespace win
