#pragma once
// The progress texts of a write, by the write action the data-disc format reports.

#include <cstddef>

namespace burn {

constexpr std::size_t kWriteActionCount = 8;
extern const wchar_t* const g_WriteActionTexts[kWriteActionCount];

// The text of the action; null for an action the table does not hold.
const wchar_t* WriteActionText(long p_nAction);

} // namespace burn
