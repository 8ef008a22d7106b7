#pragma once
// Identifiers of the emulated process and its threads, as GetCurrentProcessId and
// GetCurrentThreadId give them: numbers of our own, never 0, that stay unique for the run.

#include "win/core/Types.h"

namespace win {

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// The pseudo handle that stands for the own process, (HANDLE)-1 as on Windows; it needs no close.
HANDLE GetCurrentProcess();
// The pseudo handle that stands for the calling thread, (HANDLE)-2 as on Windows.
HANDLE GetCurrentThread();

// A fresh thread id, for the first thread of a started child.
DWORD NewThreadId();

} // namespace win
