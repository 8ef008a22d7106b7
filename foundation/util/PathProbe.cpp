#include "foundation/util/PathProbe.h"

#include <mutex>

namespace {

std::mutex& ProbeMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
PathProbe& ProbeSlot() {
    static auto* s_p = new PathProbe;
    return *s_p;
}

} // namespace

PathProbe SetPathProbe(PathProbe p_probe) {
    std::lock_guard<std::mutex> l_lock(ProbeMutex());
    PathProbe l_old = std::move(ProbeSlot());
    ProbeSlot() = std::move(p_probe);
    return l_old;
}

PathProbe GetPathProbe() {
    std::lock_guard<std::mutex> l_lock(ProbeMutex());
    return ProbeSlot();
}
