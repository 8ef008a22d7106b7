#pragma once
// The subcommands of `net DIR SUBCOMMAND ...`, one file each; each registers itself by name,
// as the commands do. A subcommand runs with the machine attached and gets the arguments after
// its name.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvmachine::netcmd {

struct Subcommand {
    std::string strUsage; // after "net DIR "
    std::function<int(const std::vector<std::string>&)> run;
};

std::map<std::string, Subcommand>& Subcommands();

struct SubcommandRegistration {
    SubcommandRegistration(const std::string& p_strName, Subcommand p_subcommand) {
        Subcommands()[p_strName] = std::move(p_subcommand);
    }
};

} // namespace qvmachine::netcmd
