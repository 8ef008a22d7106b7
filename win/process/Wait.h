#pragma once
// Waiting on kernel objects. A wait with a time-out follows the process's clock: on a fake
// clock the time-out is slept through the clock (at once) and the object looked at again, so a
// test runs a long wait without blocking; an infinite wait always blocks for real.

#include "win/core/Handles.h"
#include "win/core/Types.h"

namespace win {

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// WAIT_TIMEOUT (258) comes with the error codes.

// A handle object that can be waited for.
class WaitableObject : public HandleObject {
public:
    // Whether the object is signalled, waiting for it up to p_nMs real milliseconds
    // (INFINITE: without limit).
    virtual bool WaitSignalled(DWORD p_nMs) = 0;
};

// WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT when the time passed first, WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that is not waitable.
DWORD WaitForSingleObject(HANDLE p_hHandle, DWORD p_dwMilliseconds);

} // namespace win
