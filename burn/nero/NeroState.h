#pragma once
// The process-wide values of the Nero back-end: the progress text the callbacks append to,
// the last failure, the percentage, the erase worker's flag and the window to keep alive.

#include "win/core/Types.h"

#include <atomic>
#include <string>

namespace burn {

// The progress text grows on the user-interface thread while the save's monitor thread copies
// it, so every access takes one lock.
void AppendNeroText(const std::wstring& p_strLine);
std::wstring GetNeroText();
void ClearNeroText();

void SetNeroError(const std::wstring& p_strError);
std::wstring GetNeroError();

extern std::atomic<int> g_nNeroPercent;
extern std::atomic<bool> g_bEraseDone;
extern std::atomic<win::HWND> g_pNeroWindow;

} // namespace burn
