#include "win/process/Threads.h"

#include <atomic>
#include <cstdint>
#include <unistd.h>

namespace win {

namespace {
// Multiples of 4 as on Windows; a finished thread's id is never handed out again in a run.
std::atomic<DWORD> g_nNextThreadId{0x104};
thread_local DWORD t_nThreadId = 0;
} // namespace

DWORD NewThreadId() {
    return g_nNextThreadId.fetch_add(4);
}

DWORD GetCurrentThreadId() {
    if (t_nThreadId == 0) t_nThreadId = NewThreadId();
    return t_nThreadId;
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}

HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

} // namespace win
