// Erasing a rewritable CD, with its time estimate.

#include "win/burn/nero/NeroApiState.h"

#include "win/burn/DiscWriter.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/time/Clock.h"

namespace win {

namespace {

// The estimate, or the refusal: -1 no disc, -2 the recorder cannot erase, -3 not rewritable.
// machine.ini [Recorder X] EraseSeconds gives the estimate where a test wants its own.
int EraseEstimate(NeroDeviceHandle p_hDevice, int p_nMode) {
    if (!nero::IsOpen(p_hDevice) || p_hDevice->bVirtual) return -2;
    DWORD l_nSeconds = 0;
    switch (burn::EstimateEraseSeconds(p_hDevice->cLetter, p_nMode == NeroEraseQuick, l_nSeconds)) {
    case ERROR_SUCCESS:
        break;
    case ERROR_NO_MEDIA_IN_DRIVE:
        return -1;
    case ERROR_INVALID_DATA:
        return -3;
    default:
        return -2;
    }
    const int l_nOwn = nero::RecorderInt(p_hDevice->cLetter, L"EraseSeconds", -1);
    if (l_nOwn >= 0) return l_nOwn;
    return static_cast<int>(l_nSeconds);
}

} // namespace

int NeroGetCDRWErasingTime(NeroDeviceHandle p_hDevice, int p_nMode) {
    return EraseEstimate(p_hDevice, p_nMode);
}

int NeroEraseCDRW(NeroDeviceHandle p_hDevice, int p_nMode) {
    const int l_nSeconds = EraseEstimate(p_hDevice, p_nMode);
    if (l_nSeconds < 0) return Fail(ERROR_NOT_SUPPORTED, 1);
    // A fault a test can ask for: the erase runs its time and leaves the disc as it was.
    const bool l_bFail = nero::RecorderInt(p_hDevice->cLetter, L"FailErase", 0) != 0;
    // The erase takes its time on the machine's clock, so that a test's clock runs it at once.
    Sleep(static_cast<DWORD>(l_nSeconds) * 1000);
    if (l_bFail) return Fail(ERROR_WRITE_FAULT, 1);
    const DWORD l_dwError = burn::EraseMedia(p_hDevice->cLetter, p_nMode == NeroEraseQuick);
    if (l_dwError != ERROR_SUCCESS) return Fail(l_dwError, 1);
    return 0;
}

} // namespace win
