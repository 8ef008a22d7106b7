// boot DIR: plays a boot of the machine, as the PC does when it starts again.

#include "tools/quovane-machine/Commands.h"

#include "win/machine/Boot.h"

#include <iostream>

namespace qvmachine {

namespace {

int BootCommand(const std::vector<std::string>& p_args) {
    if (p_args.size() != 1) {
        std::cerr << "quovane-machine boot: give one machine root folder\n";
        return 2;
    }
    if (!AttachOrSay(p_args[0])) return 1;
    win::DWORD l_dwCode = win::machine::Boot();
    if (l_dwCode != 0) {
        std::cerr << "quovane-machine boot: a step of the boot failed with " << l_dwCode << "\n";
        return 1;
    }
    std::cout << "booted\n";
    return 0;
}

const Registration s_boot("boot", {"boot DIR", BootCommand});

} // namespace

} // namespace qvmachine
