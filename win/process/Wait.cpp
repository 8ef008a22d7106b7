/*
 * Waits on a handle, either for real or through the process's clock when that is not the real one.
 */
#include "win/process/Wait.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/time/Clock.h"

namespace win {

DWORD WaitForSingleObject(HANDLE p_hHandle, DWORD p_dwMilliseconds) {
    auto l_pObject = LookupHandleAs<WaitableObject>(p_hHandle);
    if (!l_pObject) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    SetLastError(ERROR_SUCCESS);
    if (p_dwMilliseconds == INFINITE || p_dwMilliseconds == 0)
        return l_pObject->WaitSignalled(p_dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    auto l_pClock = CurrentClock();
    if (l_pClock == RealClock())
        return l_pObject->WaitSignalled(p_dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    // An object already signalled leaves the clock alone. Otherwise the whole time-out is slept,
    // even if the signal comes midway, and the second look decides.
    if (l_pObject->WaitSignalled(0)) return WAIT_OBJECT_0;
    l_pClock->SleepMs(p_dwMilliseconds);
    return l_pObject->WaitSignalled(0) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

} // namespace win
