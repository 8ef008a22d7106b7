// The config command run as a technician runs it on a backup's file before a restore: what the
// program makes of it, and nothing written.

#include "tests/machineconfig/config/BackupIni.h"
#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::RunTool;

using qvtest::kBackupIni;

TEST(CmdConfig, ShowsWhatTheProgramMakesOfAComputerIni) {
    qvtest::TestMachine l_machine;
    // The touch item names come from this file: the "MicroTouch" printed for item 2 below matches
    // Item2 here.
    l_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                        "[Touch]\r\nCntItems=2\r\nItem1=ELO\r\nItem2=MicroTouch\r\n");
    // Written byte for byte as kBackupIni, so the last check can compare the whole file.
    l_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", kBackupIni);

    qvtest::ToolRun l_run = RunTool({"config", l_machine.Root(), "D:\\Backup\\Info\\Computer.ini"});
    EXPECT_EQ(l_run.nExit, 0);
    // The whole output is compared, including the order of its lines. A change to kBackupIni or to
    // the wording of any line has to be carried over here.
    EXPECT_EQ(l_run.strOut,
              "D:\\Backup\\Info\\Computer.ini\n"
              "machines: 2\n"
              "  1: type \"123\", number \"4711\"\n"
              "  2: type \"456\", number \"4712\"\n"
              "adapters: 2, station number \"12\"\n"
              "  function 1 (TWinCAT Access): 150.150.98.12 mask 255.255.0.0, DHCP off, "
              "\"TWinCAT Access\"\n"
              "  function 2 (Component Access): 172.16.17.1 mask 255.255.255.0, DHCP off, "
              "\"Component Access\"\n"
              "display: mode 1 \"800x600\", 75 Hz\n"
              "touch: type 2, driver installed\n"
              "installed components: 1\n"
              "  type 1 item 2 \"MicroTouch\"\n"
              "computer name: \"PC-LINE-7\"\n"
              "external components: 1\n"
              "  \"00-11-22-33-44-55\" \"172.16.17.20\" \"Robot\"\n"
              "adapter swap: \"(TWinCATAdapter,ComponentAdapter)\"\n"
              "AmsNetId: \"150.150.98.12.1.1\"\n"
              "cell controller: \"172.16.17.4\"\n"
              "hidden profiles: \"service\"\n"
              "authentication: \"1\" (on)\n"
              "last local backup: none, folder \"D:\\Local\"\n"
              "UseZip: yes, extended character sets: yes\n");
    // The command only reads: the backup must come out of it with every byte as it was.
    EXPECT_EQ(l_machine.ReadFile(L"D:\\Backup\\Info\\Computer.ini"), kBackupIni);
}

// Without FILE the machine's own Computer.ini; a Computer.txt reads as the program reads one.
TEST(CmdConfig, TheMachinesOwnFileByDefaultAComputerTxtAndWhatItRefuses) {
    qvtest::TestMachine l_machine;
    // The file the command falls back on when no FILE is given. RtsCount=1 with MachineType1 and
    // MachineNumber1 gives "machines: 1" and the type 789, number 4713 looked for below.
    l_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=789\r\n"
                                             "MachineNumber1=4713\r\n");
    l_machine.WriteFile(L"D:\\Backup\\PLC\\Computer.txt", "7\r\n1\r\n123\r\n4711\r\n");
    l_machine.WriteFile(L"D:\\Backup\\Info\\Machine.ini", "[CD1_Setup]\r\n");

    qvtest::ToolRun l_run = RunTool({"config", l_machine.Root()});
    EXPECT_EQ(l_run.nExit, 0);
    // Only the head of the output is checked: the path the command chose and the first machine.
    EXPECT_NE(
        l_run.strOut.find("c:\\Computer.ini\nmachines: 1\n  1: type \"789\", number \"4713\""),
        std::string::npos)
        << l_run.strOut;

    l_run = RunTool({"config", l_machine.Root(), "D:\\Backup\\PLC\\Computer.txt"});
    EXPECT_EQ(l_run.nExit, 0);
    for (const char* l_psz :
         {"  1: type \"123\", number \"4711\"", "  function 1 (TWinCAT Access): 150.150.98.7 ",
          "display: mode 2 \"1280x1024\", 60 Hz", "AmsNetId: \"150.150.98.7.1.1\""})
        EXPECT_NE(l_run.strOut.find(l_psz), std::string::npos) << l_psz << "\n" << l_run.strOut;

    // Two different refusals with the same exit code 1: Machine.ini exists but is not accepted,
    // and this test never wrote a Computer.ini in that folder.
    for (const char* l_psz : {"D:\\Backup\\Info\\Machine.ini", "D:\\Backup\\Info\\Computer.ini"})
        EXPECT_EQ(RunTool({"config", l_machine.Root(), l_psz}).nExit, 1) << l_psz;
}

} // namespace
