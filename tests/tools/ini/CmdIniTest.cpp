// The ini command run as a technician runs it, against a machine root of the test's own.

#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ToolRun {
    int nExit = -1;
    std::string strOut;
};

// Runs quovane-machine with the arguments (no shell) and takes its standard output.
ToolRun Tool(const std::vector<std::string>& p_args) {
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

struct Case {
    std::vector<std::string> args; // after "ini DIR"
    int nExit;
    const char* out;
};

} // namespace

TEST(CmdIni, PrintsWhatTheProgramSees) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Computer.ini",
                        "; machine\r\n[CD1_Setup]\r\nComputerName = \"PC 7\" \r\n"
                        "Build=12ab\r\nNeg=-1\r\n[Quovane]\r\nUseZip=1\r\n");
    const Case l_cases[] = {
        {{"get", "c:\\COMPUTER.INI", "cd1_setup", "computername"}, 0, "PC 7\n"},
        {{"get", "C:\\Computer.ini", "CD1_Setup", "ComputerName", "--size", "3"}, 0, "PC\n"},
        {{"get", "C:\\Computer.ini", "CD1_Setup", "Missing", "--default", "none"}, 0, "none\n"},
        {{"getint", "C:\\Computer.ini", "CD1_Setup", "Build"}, 0, "12\n"},
        {{"getint", "C:\\Computer.ini", "CD1_Setup", "Neg"}, 0, "-1 (unsigned 4294967295)\n"},
        {{"getint", "C:\\Computer.ini", "CD1_Setup", "Missing", "--default", "-5"},
         0,
         "-5 (unsigned 4294967291)\n"},
        {{"list", "C:\\Computer.ini"}, 0, "[CD1_Setup]\n[Quovane]\n"},
        {{"list", "C:\\Computer.ini", "cd1_setup"}, 0, "ComputerName=PC 7\nBuild=12ab\nNeg=-1\n"},
        {{"set", "C:\\Computer.ini", "Quovane", "UseZip", "0"}, 0, ""},
        {{"delete", "C:\\Computer.ini", "CD1_Setup", "Neg"}, 0, ""},
        {{"set", "C:\\NoFolder\\x.ini", "S", "K", "V"}, 1, ""},
        {{"get", "C:\\Computer.ini", "S"}, 2, ""},
        {{"frobnicate", "C:\\Computer.ini"}, 2, ""},
    };
    for (const auto& c : l_cases) {
        std::vector<std::string> l_args{"ini", l_machine.Root()};
        l_args.insert(l_args.end(), c.args.begin(), c.args.end());
        ToolRun l_run = Tool(l_args);
        EXPECT_EQ(l_run.nExit, c.nExit) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(l_run.strOut, c.out) << c.args[0] << " " << c.args.back();
    }
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Computer.ini"),
              "; machine\r\n[CD1_Setup]\r\nComputerName = \"PC 7\" \r\nBuild=12ab\r\n[Quovane]\r\n"
              "UseZip=0\r\n");
    // A section goes with delete without a key.
    EXPECT_EQ(Tool({"ini", l_machine.Root(), "delete", "C:\\Computer.ini", "Quovane"}).nExit, 0);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Computer.ini"),
              "; machine\r\n[CD1_Setup]\r\nComputerName = \"PC 7\" \r\nBuild=12ab\r\n");
}
