// The ini command run as a technician runs it, against a machine root of the test's own.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::ToolRun;

ToolRun Tool(const std::vector<std::string>& p_args) {
    return qvtest::RunTool(p_args);
}

// One run of the command. The expected text is the whole standard output, so a case with "" also
// checks that a failing command prints nothing there.
struct Case {
    std::vector<std::string> args; // after "ini DIR"
    int nExit;
    const char* out;
};

} // namespace

TEST(CmdIni, PrintsWhatTheProgramSees) {
    qvtest::TestMachine l_machine;
    // Each value has something to interpret: ComputerName has blanks and quotes that get must
    // strip, Build has digits followed by letters, and Neg is below zero.
    l_machine.WriteFile(L"C:\\Computer.ini",
                        "; machine\r\n[CD1_Setup]\r\nComputerName = \"PC 7\" \r\n"
                        "Build=12ab\r\nNeg=-1\r\n[Quovane]\r\nUseZip=1\r\n");
    // The reads come before set and delete, which change the file. With --size 3 the end mark
    // takes one place and leaves "PC". getint stops at the first non-digit, so 12ab gives 12, and
    // shows a negative number also as its 32-bit unsigned value: -5 is 4294967296 - 5 =
    // 4294967291.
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
    // Only the two lines addressed have changed: UseZip holds 0 and Neg is gone. The comment and
    // the blanks and quotes around PC 7 stay as written, and the refused commands left no trace.
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Computer.ini"),
              "; machine\r\n[CD1_Setup]\r\nComputerName = \"PC 7\" \r\nBuild=12ab\r\n[Quovane]\r\n"
              "UseZip=0\r\n");
    // A section goes with delete without a key.
    EXPECT_EQ(Tool({"ini", l_machine.Root(), "delete", "C:\\Computer.ini", "Quovane"}).nExit, 0);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Computer.ini"),
              "; machine\r\n[CD1_Setup]\r\nComputerName = \"PC 7\" \r\nBuild=12ab\r\n");
}
