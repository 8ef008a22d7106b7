#pragma once
// The calling thread's last-error value, as GetLastError and SetLastError keep it on Windows.

#include "win/core/Types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD p_dwError);

// Sets the last error and returns the given result, so that a failing call reads
// `return Fail(ERROR_FILE_NOT_FOUND, FALSE);`.
template <typename T> T Fail(DWORD p_dwError, T p_result) {
    SetLastError(p_dwError);
    return p_result;
}

// Maps a host errno value to the Win32 code Windows gives for the same condition.
DWORD Win32FromErrno(int p_nErrno);

} // namespace win
