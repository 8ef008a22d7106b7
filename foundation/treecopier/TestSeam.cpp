#include "foundation/treecopier/TestSeam.h"

#include <atomic>
#include <mutex>

namespace qvfile::seam {

namespace {

std::atomic<bool> g_bSet{false};

struct State {
    std::mutex mutex;
    // A copy may reach its points on several threads; a hook is called on one at a time.
    std::mutex callMutex;
    Hook hook;
    unsigned long long counts[3] = {0, 0, 0};
};

State& TheState() {
    static State* s_p = new State; // reachable from worker threads at exit
    return *s_p;
}

} // namespace

void SetHook(Hook p_hook) {
    State& l_state = TheState();
    std::lock_guard<std::mutex> l_lock(l_state.mutex);
    l_state.hook = std::move(p_hook);
    for (auto& l_n : l_state.counts) l_n = 0;
    g_bSet = static_cast<bool>(l_state.hook);
}

void Reach(Point p_point, unsigned long long p_nCount) {
    if (!g_bSet.load(std::memory_order_relaxed)) return;
    State& l_state = TheState();
    Hook l_hook;
    unsigned long long l_nTotal;
    {
        std::lock_guard<std::mutex> l_lock(l_state.mutex);
        if (!l_state.hook) return;
        l_nTotal = l_state.counts[static_cast<int>(p_point)] += p_nCount;
        l_hook = l_state.hook;
    }
    std::lock_guard<std::mutex> l_call(l_state.callMutex);
    l_hook(p_point, l_nTotal);
}

} // namespace qvfile::seam
