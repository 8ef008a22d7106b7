/*
 * Maps a write action number to its progress text.
 */
#include "burn/imapi/WriteActionTexts.h"

namespace burn {

// The position is the action's number, so the order must not change.
const wchar_t* const g_WriteActionTexts[kWriteActionCount] = {
    L"Validating media!",  L"Formatting media!", L"Initializing hardware!",
    L"Calibrating power!", L"Writing data!",     L"Finalization",
    L"Completed",          L"Verifying",
};

const wchar_t* WriteActionText(long p_nAction) {
    // 0 gives "Validating media!", 7 "Verifying"; -1 and 8 give null.
    if (p_nAction < 0 || static_cast<std::size_t>(p_nAction) >= kWriteActionCount) return nullptr;
    return g_WriteActionTexts[p_nAction];
}

} // namespace burn
