#pragma once
// Runs quovane-machine as a technician does, without a shell, and takes its standard output.
// The test program is given the tool's path as QUOVANE_MACHINE_TOOL.

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qvtest {

struct ToolRun {
    int nExit = -1;
    std::string strOut;
};

inline ToolRun RunTool(const std::vector<std::string>& p_args) {
    int l_fds[2];
    if (::pipe(l_fds) != 0) return {};
    pid_t l_pid = ::fork();
    if (l_pid == 0) {
        ::dup2(l_fds[1], 1);
        ::close(l_fds[0]);
        ::close(l_fds[1]);
        std::vector<char*> l_argv{const_cast<char*>(QUOVANE_MACHINE_TOOL)};
        for (const auto& l_str : p_args) l_argv.push_back(const_cast<char*>(l_str.c_str()));
        l_argv.push_back(nullptr);
        ::execv(QUOVANE_MACHINE_TOOL, l_argv.data());
        ::_exit(127);
    }
    ::close(l_fds[1]);
    ToolRun l_run;
    char l_buf[4096];
    for (ssize_t l_n; (l_n = ::read(l_fds[0], l_buf, sizeof l_buf)) > 0;)
        l_run.strOut.append(l_buf, static_cast<size_t>(l_n));
    ::close(l_fds[0]);
    int l_nStatus = 0;
    ::waitpid(l_pid, &l_nStatus, 0);
    l_run.nExit = WIFEXITED(l_nStatus) ? WEXITSTATUS(l_nStatus) : -1;
    return l_run;
}

} // namespace qvtest
