#pragma once
// The commands of quovane-machine, one file each; each registers itself by name.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvmachine {

// A command gets its arguments after its name and returns the process's exit code.
struct Command {
    std::string strUsage;
    std::function<int(const std::vector<std::string>&)> run;
};

std::map<std::string, Command>& Commands();

struct Registration {
    Registration(const std::string& p_strName, Command p_command) {
        Commands()[p_strName] = std::move(p_command);
    }
};

// Attaches to the machine root DIR; prints the problem and returns false when it is not one.
bool AttachOrSay(const std::string& p_strDir);

} // namespace qvmachine
