// quovane-machine: makes, shows and edits the machine roots that stand in for Windows PCs.

#include "tools/quovane-machine/Commands.h"

#include "win/machine/Machine.h"

#include <iostream>

namespace qvmachine {

// The map is built on the first call. The Registration objects of other files run during static
// initialization in no fixed order, and a plain global map might not exist yet when the first of
// them writes to it.
std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> s_commands;
    return s_commands;
}

// Attach answers with the problem as text, so an empty string means success.
bool AttachOrSay(const std::string& p_strDir) {
    std::string l_strProblem = win::machine::Attach(p_strDir);
    if (l_strProblem.empty()) return true;
    std::cerr << "quovane-machine: " << l_strProblem << "\n";
    return false;
}

} // namespace qvmachine

int main(int argc, char** argv) {
    // Leaves out the program's own name; without arguments the list is empty.
    std::vector<std::string> l_args(argv + 1, argv + argc);
    auto& l_commands = qvmachine::Commands();
    if (l_args.empty() || l_args[0] == "--help" || l_args[0] == "-h" ||
        !l_commands.count(l_args[0])) {
        std::ostream& l_out = l_args.empty() || l_commands.count(l_args.empty() ? "" : l_args[0])
                                  ? std::cout
                                  : std::cerr;
        if (!l_args.empty() && l_args[0] != "--help" && l_args[0] != "-h")
            std::cerr << "quovane-machine: unknown command '" << l_args[0] << "'\n";
        l_out << "usage:\n";
        for (const auto& l_kv : l_commands)
            l_out << "  quovane-machine " << l_kv.second.strUsage << "\n";
        // Asking for help, or giving no command, counts as success; an unknown command ends with
        // 2.
        return l_args.empty() || l_args[0] == "--help" || l_args[0] == "-h" ? 0 : 2;
    }
    // Copied before the erase below removes it from the list.
    std::string l_strName = l_args[0];
    l_args.erase(l_args.begin());
    // The name was found by count above, so operator[] does not add an empty entry here.
    return l_commands[l_strName].run(l_args);
}
