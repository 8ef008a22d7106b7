#include "foundation/error/ContinueCancelPrompt.h"

#include <mutex>

namespace {

std::mutex& PromptMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
ContinueCancelPrompt& PromptSlot() {
    static auto* s_p = new ContinueCancelPrompt;
    return *s_p;
}

} // namespace

ContinueCancelPrompt SetContinueCancelPrompt(ContinueCancelPrompt p_prompt) {
    std::lock_guard<std::mutex> l_lock(PromptMutex());
    ContinueCancelPrompt l_old = std::move(PromptSlot());
    PromptSlot() = std::move(p_prompt);
    return l_old;
}

ContinueCancelPrompt GetContinueCancelPrompt() {
    std::lock_guard<std::mutex> l_lock(PromptMutex());
    return PromptSlot();
}
