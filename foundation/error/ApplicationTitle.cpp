#include "foundation/error/ApplicationTitle.h"

#include <mutex>

namespace {

std::mutex& TitleMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
std::wstring& TitleSlot() {
    static auto* s_p = new std::wstring(L"Quovane");
    return *s_p;
}

} // namespace

void SetApplicationTitle(const std::wstring& p_strTitle) {
    std::lock_guard<std::mutex> l_lock(TitleMutex());
    TitleSlot() = p_strTitle;
}

std::wstring GetApplicationTitle() {
    std::lock_guard<std::mutex> l_lock(TitleMutex());
    return TitleSlot();
}
