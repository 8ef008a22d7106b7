// show and boot run as a technician runs them: the name the PC runs under, the one its next boot
// gives it, and the Computer.dat record.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::RunTool;

// Looks for the text with its line end behind it, so a longer value does not pass: "computer name
// QVTEST" is not found in "computer name  QVTEST2". The start of the line is not checked.
bool Shows(const std::string& p_strOut, const std::string& p_strLine) {
    return p_strOut.find(p_strLine + "\n") != std::string::npos;
}

// The name as the test's own process gets it. l_n goes in as the room in the buffer and comes back
// as the length without the closing null, so it can build the string directly. A failure gives a
// text that matches no expected name.
std::wstring ActiveName() {
    wchar_t l_sz[64];
    win::DWORD l_n = 64;
    return win::GetComputerName(l_sz, &l_n) ? std::wstring(l_sz, l_n) : L"<failed>";
}

TEST(CmdShow, ARenameShowsAsPendingUntilTheBoot) {
    qvtest::TestMachine l_machine;
    const std::string l_strRoot = l_machine.Root();
    // Writes the name the next boot will take. The running name is kept apart from it, so the two
    // may differ until then.
    ASSERT_EQ(RunTool({"reg", l_strRoot, "set",
                       "HKLM\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                       "ComputerName", "sz", "T-M123-4567"})
                  .nExit,
              0);
    auto l_run = RunTool({"show", l_strRoot});
    ASSERT_EQ(l_run.nExit, 0);
    EXPECT_TRUE(Shows(l_run.strOut, "computer name  QVTEST")) << l_run.strOut;
    EXPECT_TRUE(Shows(l_run.strOut, "after a boot   T-M123-4567")) << l_run.strOut;
    EXPECT_EQ(l_run.strOut.find("Computer.dat"), std::string::npos) << "the machine has none";
    // The rename must not reach programs before the boot, whatever show prints about it.
    EXPECT_EQ(ActiveName(), L"QVTEST");

    ASSERT_EQ(RunTool({"boot", l_strRoot}).strOut, "booted\n");
    EXPECT_EQ(ActiveName(), L"T-M123-4567");
    // The registry keeps its name; machine.ini's only seeds a registry without one.
    l_machine.Reconfigure("[Machine]\nComputerName=OTHER\n");
    // Nothing is pending any more, so both lines carry the same name.
    l_run = RunTool({"show", l_strRoot});
    EXPECT_TRUE(Shows(l_run.strOut, "computer name  T-M123-4567")) << l_run.strOut;
    EXPECT_TRUE(Shows(l_run.strOut, "after a boot   T-M123-4567")) << l_run.strOut;
}

// Turns each pair of hex digits into one byte, so "43510a" gives the three bytes 0x43, 0x51 and
// 0x0a. Writing the bound as l_i + 1 keeps an empty string from wrapping below zero, and it leaves
// out a single digit at the end.
std::string FromHex(const std::string& p_strHex) {
    std::string l_str;
    for (size_t l_i = 0; l_i + 1 < p_strHex.size(); l_i += 2)
        l_str += static_cast<char>(std::stoi(p_strHex.substr(l_i, 2), nullptr, 16));
    return l_str;
}

TEST(CmdShow, DecodesTheComputerDatRecord) {
    qvtest::TestMachine l_machine;
    // The record for 10.1.2.3 and machine number 12345.
    const std::string l_strRecord =
        FromHex("43510a0001000200030030003900"
                "0000a6ff4351" +
                std::string(2 * 108, '0') + "66f8" + std::string(2 * 62, '0'));
    // Guards the hand-written hex: 14 + 6 + 108 + 2 + 62 bytes make 192. A slip there would
    // otherwise look like a fault in the decoder.
    ASSERT_EQ(l_strRecord.size(), 192u);
    struct Case {
        std::string bytes;
        const char* line;
    };
    // The second row changes one byte from 0x39 to 0x31, which is 8 less, so the number drops from
    // 12345 to 12337 and the check word no longer fits. The values are still shown. One byte too
    // many, or an empty file, is not decoded at all.
    const Case l_cases[] = {
        {l_strRecord,
         "Computer.dat   cell controller 10.1.2.3, machine number 12345, check word right"},
        {l_strRecord.substr(0, 12) + '\x31' + l_strRecord.substr(13),
         "Computer.dat   cell controller 10.1.2.3, machine number 12337, check word wrong"},
        {l_strRecord + "x", "Computer.dat   not a record of this program"},
        {"", "Computer.dat   not a record of this program"},
    };
    for (const auto& c : l_cases) {
        l_machine.WriteFile(L"C:\\Computer.dat", c.bytes);
        auto l_run = RunTool({"show", l_machine.Root()});
        // A damaged or foreign record is something to report, not a failure of the command.
        EXPECT_EQ(l_run.nExit, 0);
        EXPECT_TRUE(Shows(l_run.strOut, c.line)) << l_run.strOut;
    }
}

} // namespace
