// FTP entries against a real FTP server behind a device of the component network: the
// address an entry gets, a password holding ':' and '@', a device that is not found, and a
// plain list on the device whose lines name files beside it.

#include "backup/QVBackup.h"
#include "backup/profile/QVMachineDataSection.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/network/search/SearchMachine.h"
#include "tests/support/FtpPeer.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// '@', ':' and '/' all have a meaning of their own in a URL, so a password holding the three shows
// whether it is encoded before it goes into the address. kEncoded repeats it by hand, so the two
// must be changed together.
constexpr const char* kPassword = "p@ss:w/d";
// The start expected of a resolved address: the user, the password with '@' as %40 and ':' as %3A
// while '/' stays, and the address the device was found at. It ends in '/', so the rest of a path
// is appended without one.
constexpr const wchar_t* kEncoded = L"Ftp://plc:p%40ss%3Aw/d@172.16.17.30/";

// Writes on the host, straight into the folder the FTP server serves, past the code under test.
// Folders are created first because ofstream makes none. Binary mode keeps the "\r\n" of a list as
// given, and the temporary stream is closed at the end of its statement, so the file is complete
// on return.
void PutSite(const std::string& p_strPath, const std::string& p_strBytes) {
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary) << p_strBytes;
}

// The device at 172.16.17.30 in the component adapter's subnet; PLC1 has the base folder
// Param, ROOT none, GONE answers nowhere.
class FtpEntryTest : public ::testing::Test {
protected:
    FtpEntryTest()
        : m_peer(m_site.Path() + "/site", "plc", kPassword),
          m_pc(m_peer.NetworkIni("172.16.17.30") +
               "[Device 1]\nMAC=00-01-05-00-00-01\nAddress=172.16.17.30\n") {
        InitSettingsPaths();
        m_pc.m_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                                 std::string("[FTP]\r\nCntItems=3\r\n"
                                             "Item1=PLC1\r\nUser1=plc\r\nPassword1=") +
                                     kPassword +
                                     "\r\nADDR1=172.16.17.99;172.16.17.30\r\nDIR1=Param\r\n"
                                     "Item2=ROOT\r\nUser2=plc\r\nPassword2=" +
                                     kPassword +
                                     "\r\nADDR2=172.16.17.30\r\n"
                                     "Item3=GONE\r\nUser3=plc\r\nPassword3=x\r\n"
                                     "ADDR3=172.16.17.77\r\n");
        PutSite(Site("Param/Recipes/a.dat"), "recipe a");
    }
    // The body of a destructor runs before the members are destroyed, so the servers are
    // disconnected while the peer and the machine still exist.
    ~FtpEntryTest() override { QVMachineDataSection::DisconnectServers(); }

    std::string Site(const std::string& p_strRel) const {
        return m_site.Path() + "/site/" + p_strRel;
    }
    // The run's transfers on the real clock, as they run in the program.
    static QVBackup::RunResult RealClock(const std::function<QVBackup::RunResult()>& p_run) {
        // SetClock hands back the clock it replaces. It is kept here and put back after the run,
        // so that the rest of the test goes on with the machine's clock.
        std::shared_ptr<win::Clock> l_pFake = win::SetClock(nullptr);
        const QVBackup::RunResult l_result = p_run();
        win::SetClock(l_pFake);
        return l_result;
    }

    // Members are built in the order of their declaration: the peer needs the path of the folder,
    // and the machine needs the ini text of the peer. Moving one of these lines would use a member
    // before it is built.
    qvtest::TempDir m_site;
    qvtest::FtpPeer m_peer;
    qvtest::SearchMachine m_pc;
};

TEST_F(FtpEntryTest, TheEntryGetsTheDevicesAddressBelowItsBaseFolder) {
    struct Case {
        const wchar_t* item;
        const wchar_t* path;
        const wchar_t* filename;
        const wchar_t* url; // after the found address
    };
    // strFilename stays relative to the base folder, with '/' for '\\' and without a leading
    // separator; the base folder goes into the URL alone. So "\\Recipes\\a.dat" of PLC1 becomes
    // "Recipes/a.dat" and ends its URL as "Param/Recipes/a.dat", while ROOT adds nothing.
    const Case l_cases[] = {
        {L"PLC1", L"Recipes\\a.dat", L"Recipes/a.dat", L"Param/Recipes/a.dat"},
        {L"PLC1", L"\\Recipes\\a.dat", L"Recipes/a.dat", L"Param/Recipes/a.dat"},
        {L"ROOT", L"Recipes\\a.dat", L"Recipes/a.dat", L"Recipes/a.dat"},
    };
    for (const Case& l_c : l_cases) {
        QVBackup l_job;
        l_job.AddFile(l_c.path, L"D:\\Backup\\Plc\\", l_c.item, 0x41);
        // Has to be the fatal kind of check: front() of an empty list is undefined.
        ASSERT_EQ(l_job.GetFileList().size(), 1u) << l_c.path;
        const QVFileListEntry& l_entry = l_job.GetFileList().front();
        EXPECT_EQ(l_entry.strFilename, l_c.filename) << l_c.path;
        EXPECT_EQ(l_entry.strURL, std::wstring(kEncoded) + l_c.url) << l_c.path;
    }
    // The log is searched for both spellings, because a logged URL would hold the encoded password
    // and not the plain one.
    EXPECT_EQ(m_pc.Log().find(kPassword), std::string::npos);
    EXPECT_EQ(m_pc.Log().find("p%40ss"), std::string::npos);
}

TEST_F(FtpEntryTest, ASaveLogsOnWithThePasswordAndARestorePutsTheFileBack) {
    QVBackup l_job;
    l_job.AddFile(L"Recipes\\a.dat", L"D:\\Backup\\Plc\\", L"PLC1", 0x41);
    ASSERT_EQ(RealClock([&] { return l_job.SaveAll(); }), QVBackup::RunResult::Complete);
    // The path in the backup is the target folder, the item, its base folder and then the file,
    // although the entry's own name leaves Param out.
    EXPECT_EQ(m_pc.m_machine.ReadFile(L"D:\\Backup\\Plc\\PLC1\\Param\\Recipes\\a.dat"), "recipe a");

    // The device's file is changed after the save, so "recipe a" can be there at the end only if
    // the restore wrote it.
    PutSite(Site("Param/Recipes/a.dat"), "changed");
    QVBackup l_restore;
    l_restore.AddFile(L"Recipes\\a.dat", L"D:\\Backup\\Plc\\", L"PLC1", 0x41);
    ASSERT_EQ(RealClock([&] { return l_restore.RestoreAll(); }), QVBackup::RunResult::Complete);
    std::ifstream l_in(Site("Param/Recipes/a.dat"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(l_in), {}), "recipe a");
}

TEST_F(FtpEntryTest, ADeviceNotFoundIsDroppedOnContinueAndEndsTheRunOnCancel) {
    QVBackup l_job;
    {
        // The device is looked for inside AddFile, so the answers must be in place before that
        // call. The block ends this set of answers before the next one is made.
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"Unable to connect with\r\nGONE", win::IDCONTINUE);
        l_job.AddFile(L"Recipes\\a.dat", L"D:\\Backup\\Plc\\", L"GONE", 0x41);
    }
    EXPECT_TRUE(l_job.GetFileList().empty());
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Unable to connect with\r\nGONE", win::IDCANCEL);
    // Cancel leaves AddFile itself by the exception; no run has been started at this point.
    EXPECT_THROW(l_job.AddFile(L"Recipes\\a.dat", L"D:\\Backup\\Plc\\", L"GONE", 0x41),
                 QVBackup::XCancel);
}

TEST_F(FtpEntryTest, APlainListOnTheDeviceNamesFilesBesideItAndIsSavedWithThem) {
    // The list is lists/files.lst below Param. Its first line gives lists/b.ini, the second climbs
    // once to Recipes/a.dat, and the third climbs twice from a folder one level deep, which would
    // leave Param, so it is refused.
    PutSite(Site("Param/lists/files.lst"), "b.ini\r\n..\\Recipes\\a.dat\r\n..\\..\\above.ini\r\n");
    PutSite(Site("Param/lists/b.ini"), "b");
    m_pc.m_machine.WriteFile(L"C:\\Quovane\\Quovane.ini",
                             "[Plc]\r\nPATH_INDIRECT_FTP=lists\\files.lst\r\nUSE_FTP=PLC1\r\n");
    QVMachineDataSection l_section;
    l_section.Read(L"C:\\Quovane\\Quovane.ini", L"Plc");
    QVBackup l_job;
    l_section.Save(L"D:\\Backup", &l_job);
    // The answers are set up after the section has been queued, so the box for the refused line
    // has to come from SaveAll, where the list is read.
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"File or Folder not found: ..\\..\\above.ini", win::IDOK);
    // One refused line makes the whole run incomplete, yet the other two files and the list are
    // still saved.
    ASSERT_EQ(RealClock([&] { return l_job.SaveAll(); }), QVBackup::RunResult::Incomplete);
    EXPECT_EQ(m_pc.m_machine.ReadFile(L"D:\\Backup\\Plc\\PLC1\\Param\\lists\\b.ini"), "b");
    EXPECT_EQ(m_pc.m_machine.ReadFile(L"D:\\Backup\\Plc\\PLC1\\Param\\Recipes\\a.dat"), "recipe a");
    EXPECT_TRUE(m_pc.m_machine.Exists(L"D:\\Backup\\Plc\\PLC1\\Param\\lists\\files.lst"));
}

} // namespace
