#include "win/machine/MachineState.h"

#include "win/machine/FolderCache.h"

namespace win::machine {

namespace {
std::shared_ptr<MachineState>& StateSlot() {
    // Outlives the static destructors that still reach the machine (a share connection ended
    // at exit).
    static auto* s_pState = new std::shared_ptr<MachineState>;
    return *s_pState;
}
} // namespace

std::mutex& StateMutex() {
    static std::mutex* s_pMutex = new std::mutex; // usable from static destructors
    return *s_pMutex;
}

std::shared_ptr<MachineState> State() {
    std::lock_guard<std::mutex> l_lock(StateMutex());
    return StateSlot();
}

void SetState(std::shared_ptr<MachineState> p_pState) {
    std::lock_guard<std::mutex> l_lock(StateMutex());
    StateSlot() = std::move(p_pState);
    path::cache::Clear(); // what the last machine's folders were is no answer for the next
}

} // namespace win::machine
