/*
 * One process-wide prompt is kept behind a mutex; the getter hands out a copy, so a caller runs
 * its dialog without holding the lock.
 */
#include "network/FunctionalityPrompt.h"

#include <mutex>

namespace cfg {

namespace {

std::mutex g_mutex;
FunctionalityPrompt g_prompt;

} // namespace

FunctionalityPrompt SetFunctionalityPrompt(FunctionalityPrompt p_prompt) {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    FunctionalityPrompt l_old = std::move(g_prompt);
    g_prompt = std::move(p_prompt);
    return l_old;
}

FunctionalityPrompt GetFunctionalityPrompt() {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    return g_prompt;
}

} // namespace cfg
