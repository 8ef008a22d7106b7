// Quovane: saves and restores what it takes to bring back a packaging machine's PC.
// The program runs inside the emulated PC that QUOVANE_MACHINE names.

#include "win/Windows.h"

#include <iostream>

int main(int argc, char** argv) {
    std::string l_strProblem = win::machine::AttachFromEnvironment();
    if (!l_strProblem.empty()) {
        std::cerr << "Quovane: " << l_strProblem << "\n";
        return 1;
    }
    win::SetMessageBoxHandler(std::make_shared<win::ConsoleMessageBoxHandler>());
    std::cout << "Quovane on " << win::text::WideToUtf8(win::sys::ComputerName()) << " ("
              << win::machine::Root() << ")\n";
    return 0;
}
