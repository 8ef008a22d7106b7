// Whole runs as the restore makes them: Init, then Upload when Init left no error. The
// controller's FTP side serves its Firmware.ini and takes the firmware files.

#include "tests/components/firmware/FirmwareMachine.h"

#include "components/QVFtpPool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using qvtest::FirmwareMachine;
using qvtest::ServoReply;
using Files = std::map<std::string, std::string>;

// The restore's use: the error code it reports.
std::uint32_t RestoreRun(QVElauFirmware& p_firmware) {
    // The order matters: the registry pool is handed over before Init, and Upload runs only if
    // Init left code 0. Otherwise Init's code is returned as it stands.
    p_firmware.SetRegistryPool(QVRegistryPool::Instance());
    p_firmware.Init();
    if (p_firmware.GetErrorCode() == 0) p_firmware.Upload();
    return p_firmware.GetErrorCode();
}

const qvtest::ServoControllerPeer::Table kAllEqual = {
    {0xDF01, {ServoReply::Text("V00.12.01.05 Build 3")}},
    {0x8301, {ServoReply::Text("V00.12.01.05 Build 3")}},
    {0x8302, {ServoReply::Text("V00.12.01.05 Build 3")}}};

// An empty strIni means that the controller has no Firmware.ini at all, not an empty one.
struct RunCase {
    const char* pszWhat;
    std::string strIni;
    qvtest::ServoControllerPeer::Table table;
    std::uint32_t nError;
    std::vector<std::string> uploaded; // the store's files now on the controller
};

TEST(FirmwareRun, WhatIsUploaded) {
    const std::string l_strNoControllerKey =
        "[Required Versions]\r\nControllerType=C400\r\nAxisControllerType=MC4\r\nMC4=12\r\n";
    const RunCase kCases[] = {
        {"all equal: the must-exist drive firmware still",
         qvtest::kFirmwareIni,
         kAllEqual,
         0,
         {"mc4_base.bin"}},
        {"an older controller",
         qvtest::kFirmwareIni,
         {{0xDF01, {ServoReply::Text("V00.12.01.00")}},
          {0x8301, {ServoReply::Text("V00.12.01.05")}}},
         0,
         {"c400.bin", "mc4_base.bin"}},
        {"an older drive",
         qvtest::kFirmwareIni,
         {{0xDF01, {ServoReply::Text("V00.12.01.05")}},
          {0x8301, {ServoReply::Text("V00.12.01.05")}},
          {0x8302, {ServoReply::Text("V00.12.00.01")}}},
         0,
         {"mc4.bin", "mc4_base.bin"}},
        {"no drive: the drive firmware",
         qvtest::kFirmwareIni,
         {{0xDF01, {ServoReply::Text("V00.12.01.05")}}},
         0,
         {"mc4.bin", "mc4_base.bin"}},
        {"a controller above the store",
         qvtest::kFirmwareIni,
         {{0xDF01, {ServoReply::Text("V00.12.02.00")}},
          {0x8301, {ServoReply::Text("V00.12.01.05")}}},
         5,
         {}},
        {"no key of the controller type", l_strNoControllerKey, kAllEqual, 2, {}},
        {"a controller that never answers",
         qvtest::kFirmwareIni,
         {{0xDF01, {ServoReply::Invalid()}}},
         9,
         {}},
        {"no Firmware.ini on the controller", "", kAllEqual, 1, {}},
    };
    for (const auto& l_case : kCases) {
        FirmwareMachine l_pc(l_case.table);
        l_pc.AddDefaultStore();
        if (!l_case.strIni.empty()) l_pc.WriteControllerFile("Firmware.ini", l_case.strIni);
        {
            // The inner block ends the firmware object before the checks below. Were it still
            // alive there, the pool could still hold its logon and the count of 0 would fail.
            QVElauFirmware l_firmware;
            EXPECT_EQ(RestoreRun(l_firmware), l_case.nError) << l_case.pszWhat;
        }
        // The whole folder is compared, so a file too many, such as a leftover temporary, fails
        // the test just like a missing one.
        Files l_expected;
        if (!l_case.strIni.empty()) l_expected["Firmware.ini"] = l_case.strIni;
        for (const auto& l_strName : l_case.uploaded) l_expected[l_strName] = "image " + l_strName;
        EXPECT_EQ(l_pc.ControllerFiles(), l_expected) << l_case.pszWhat;
        // One logon serves the whole run; the upgrader closed it when it ended.
        EXPECT_EQ(l_pc.m_controller.Ftp().Logons(), 1) << l_case.pszWhat;
        EXPECT_EQ(g_FtpPool.GetCount(), 0u) << l_case.pszWhat;
        // Five tries a second apart, on the machine clock.
        if (l_case.nError == 1) {
            // Five tries have four pauses between them, hence at least 4000 ms.
            EXPECT_GE(l_pc.m_pc.ClockMs(), 4000u);
        }
    }
}

TEST(FirmwareRun, NoLogonIsNoFtpAndNothingAsked) {
    FirmwareMachine l_pc(kAllEqual);
    l_pc.AddDefaultStore();
    l_pc.WriteControllerFile("Firmware.ini", qvtest::kFirmwareIni);
    // Replaces the constructor's components file with one whose password the peer refuses. The
    // address stays right, so the run fails at the logon and not at the connection.
    l_pc.m_pc.m_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                                  "[FTP]\r\nCntItems=1\r\nItem1=ELAU_FTP\r\nUser1=elau\r\n"
                                  "Password1=wrong\r\nADDR1=172.16.17.30\r\n");
    QVElauFirmware l_firmware;
    EXPECT_EQ(RestoreRun(l_firmware), 7u);
    EXPECT_EQ(l_firmware.GetErrorString(), L"No FTP object available to connect with ELAU!");
    // The logon comes before the version queries, so without it the controller isn't asked for
    // anything.
    EXPECT_EQ(l_pc.m_controller.Requests().size(), 0u);
    EXPECT_EQ(l_pc.ControllerFiles(), (Files{{"Firmware.ini", qvtest::kFirmwareIni}}));
}

// The must-exist firmware of three files over the controller's old ones.
void AddThreeFileStore(const FirmwareMachine& p_pc) {
    p_pc.AddStoreFolder(L"C400", L"V00_12_01_05", {L"c400.bin"});
    p_pc.AddStoreFolder(L"MC4", L"V00_12_01_05", {L"mc4.bin"});
    // The third file lies in a subfolder, written with a backslash in the store and with a slash
    // on the controller.
    p_pc.AddStoreFolder(L"MC4", L"V00_11_00_02", {L"a.bin", L"b.bin", L"sub\\c.bin"});
    p_pc.WriteControllerFile("Firmware.ini", qvtest::kFirmwareIni);
    for (const char* l_pszName : {"a.bin", "b.bin", "sub/c.bin"})
        p_pc.WriteControllerFile(l_pszName, "old");
}

// The controller's folder after a full upload. Entries of p_more are applied last, so
// {"sub/c.bin", "old"} replaces the new content of that file. AddStoreFolder writes the bare file
// name into a file, hence "image c.bin" for sub/c.bin.
Files NewFiles(std::initializer_list<std::pair<const std::string, std::string>> p_more = {}) {
    Files l_files = {{"Firmware.ini", qvtest::kFirmwareIni},
                     {"a.bin", "image a.bin"},
                     {"b.bin", "image b.bin"},
                     {"sub/c.bin", "image c.bin"}};
    for (const auto& l_file : p_more) l_files[l_file.first] = l_file.second;
    return l_files;
}

TEST(FirmwareUpload, EveryFileReplacedInAProgramThatEndsThroughItsTeardown) {
    qvtest::FtpPeer::Options l_renameOntoFiles;
    qvtest::FtpPeer::Options l_noRenameOntoFiles;
    l_noRenameOntoFiles.bListOnly = true;
    // The same run is made against both kinds of FTP server, and the controller must end with the
    // same files.
    for (const auto* l_pOptions : {&l_renameOntoFiles, &l_noRenameOntoFiles}) {
        FirmwareMachine l_pc(kAllEqual, *l_pOptions);
        AddThreeFileStore(l_pc);
        // The run happens in a child process, so that the end of a whole program can be tested
        // while the peer and its folder stay with the parent for the checks.
        pid_t l_pid = ::fork();
        ASSERT_GE(l_pid, 0);
        if (l_pid == 0) {
            QVElauFirmware l_firmware;
            // std::exit destroys static objects but not the locals of this block, so l_firmware is
            // never destroyed and the run has to end well without its destructor. The run's error
            // code becomes the exit status, of which eight bits reach the parent; the codes
            // expected in these tests fit.
            std::exit(static_cast<int>(RestoreRun(l_firmware)));
        }
        int l_nStatus = 0;
        ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
        // A child killed by a signal, for example by a crash during its teardown, has not exited
        // and fails here.
        ASSERT_TRUE(WIFEXITED(l_nStatus));
        EXPECT_EQ(WEXITSTATUS(l_nStatus), 0) << l_pOptions->bListOnly;
        // No temporary is left beside the files.
        EXPECT_EQ(l_pc.ControllerFiles(), NewFiles()) << l_pOptions->bListOnly;
        EXPECT_EQ(l_pc.m_controller.Ftp().Logons(), 1);
    }
}

TEST(FirmwareUpload, AFailedFileKeepsItsOldFileAndNamesThoseReplaced) {
    qvtest::FtpPeer::Options l_options;
    // Stores are counted from 1. With all versions equal the three must-exist files are the only
    // uploads, so the third is sub\c.bin.
    l_options.nFailStore = 3; // half of the third file, then a write error
    l_options.strFailStoreReply = "451 Requested action aborted: local error in processing.";
    FirmwareMachine l_pc(kAllEqual, l_options);
    AddThreeFileStore(l_pc);
    QVElauFirmware l_firmware;
    EXPECT_EQ(RestoreRun(l_firmware), 10u);
    EXPECT_EQ(l_firmware.GetErrorString(), L"Upload failed!");
    // Nothing is rolled back: a.bin and b.bin stay new, and the failed file still has its old
    // content, not the half that was sent.
    EXPECT_EQ(l_pc.ControllerFiles(), NewFiles({{"sub/c.bin", "old"}}));
    EXPECT_TRUE(l_pc.Logged("Upload of sub\\c.bin failed; replaced before it: a.bin, b.bin"));
    // The status stays at the file where the upload stopped.
    EXPECT_EQ(l_firmware.GetStatus(), L"Firmware Upload: uploading sub\\c.bin");
}

TEST(FirmwareUpload, NoRoomForBothTheOldFileGoesFirst) {
    qvtest::FtpPeer::Options l_options;
    // The first store, that of a.bin, is refused for lack of space. Unlike the 451 above, a 552
    // doesn't end the run: the old file is removed and the new one sent again, so the code is 0
    // and all three files are new.
    l_options.nFailStore = 1;
    l_options.strFailStoreReply = "552 Requested file action aborted. Exceeded storage allocation.";
    FirmwareMachine l_pc(kAllEqual, l_options);
    AddThreeFileStore(l_pc);
    QVElauFirmware l_firmware;
    EXPECT_EQ(RestoreRun(l_firmware), 0u);
    EXPECT_EQ(l_pc.ControllerFiles(), NewFiles());
    // The text searched for ends inside the bracket, after the reply code, so the rest of the
    // server's wording isn't fixed by this test.
    EXPECT_TRUE(l_pc.Logged("No room on the controller for a.bin beside its old file (552"));
}

} // namespace
