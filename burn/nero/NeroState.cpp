/*
 * Keeps both strings behind one mutex and hands out copies, so no caller holds a reference into
 * text that another thread may be changing. The percentage, the erase flag and the window are
 * separate atomics, read and written without that lock.
 */
#include "burn/nero/NeroState.h"

#include <mutex>

namespace burn {

namespace {
std::mutex g_mutexNeroText;
std::wstring g_strNeroText;
std::wstring g_strNeroError;
} // namespace

std::atomic<int> g_nNeroPercent{0};
std::atomic<bool> g_bEraseDone{false};
std::atomic<win::HWND> g_pNeroWindow{nullptr};

void AppendNeroText(const std::wstring& p_strLine) {
    std::lock_guard<std::mutex> l_lock(g_mutexNeroText);
    g_strNeroText += p_strLine;
}

std::wstring GetNeroText() {
    std::lock_guard<std::mutex> l_lock(g_mutexNeroText);
    return g_strNeroText;
}

void ClearNeroText() {
    std::lock_guard<std::mutex> l_lock(g_mutexNeroText);
    g_strNeroText.clear();
}

void SetNeroError(const std::wstring& p_strError) {
    std::lock_guard<std::mutex> l_lock(g_mutexNeroText);
    g_strNeroError = p_strError;
}

std::wstring GetNeroError() {
    std::lock_guard<std::mutex> l_lock(g_mutexNeroText);
    return g_strNeroError;
}

} // namespace burn
