#pragma once
// Inside the machine layer: the attached machine's state, shared by its facilities.

#include "win/machine/Machine.h"

#include <array>
#include <memory>
#include <mutex>

namespace win::machine {

struct MachineState {
    std::string strRoot;
    MachineIni ini;
    std::array<std::optional<DriveInfo>, 26> drives;
    // Mutable process state, guarded by StateMutex().
    std::wstring strCurrentDirectory;
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // Bytes a drive with a free-space figure held when the program first asked about its room.
    std::array<std::optional<ULONGLONG>, 26> usedAtFirstLook;
};

std::shared_ptr<MachineState> State();
void SetState(std::shared_ptr<MachineState> p_pState);
std::mutex& StateMutex();

} // namespace win::machine
