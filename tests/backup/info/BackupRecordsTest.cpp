/*
 * Follows the records of a backup from the text form of a time, through the lists and flags in the
 * ini files, to the order in which a save updates them. The first tests take one piece at a time.
 * The fixture then sets a fake clock and takes QVBackupRecords through BeforeSave, AtStart and
 * AtEnd, in that order. Many checks read the files directly through Ini rather than through the
 * classes that wrote them, so an error shared by reading and writing would still show.
 */
#include "backup/info/BackupTime.h"
#include "backup/info/QVBackupInfoFile.h"
#include "backup/info/QVBackupRecords.h"
#include "backup/info/QVHiddenProfiles.h"
#include "backup/info/QvnBackupInfoData.h"
#include "foundation/log/Log.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/ini/PrivateProfile.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <locale>

namespace pt = boost::posix_time;

namespace {

std::wstring Ini(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                 const std::wstring& p_strFile) {
    wchar_t l_sz[260];
    win::GetPrivateProfileString(p_pszSection, p_pszKey, L"<none>", l_sz, 260, p_strFile.c_str());
    return l_sz;
}

} // namespace

TEST(BackupTime, EnglishMonthsWhateverTheLocaleAndNoExceptionForAMalformedText) {
    pt::ptime l_time(boost::gregorian::date(2012, 3, 5), pt::time_duration(14, 2, 11));
    // This changes the locale of the whole process and it stays changed. std::locale throws if the
    // system lacks the name.
    std::locale::global(std::locale("C.UTF-8"));
    EXPECT_EQ(qvn::FormatBackupTime(l_time), L"2012-Mar-05 14:02:11");
    EXPECT_EQ(qvn::ParseBackupTime(L"2012-Mar-05 14:02:11"), l_time);
    // A time that was never set has a text of its own, so writing it needs no special case.
    EXPECT_EQ(qvn::FormatBackupTime(pt::ptime(pt::not_a_date_time)), L"not-a-date-time");
    // Blanks around the text are ignored, although any other surplus character is refused below.
    EXPECT_EQ(qvn::ParseBackupTime(L" 2012-Mar-05 23:59:59 "),
              pt::ptime(boost::gregorian::date(2012, 3, 5), pt::time_duration(23, 59, 59)));
    // Missing seconds are read as zero, and writing the time again adds them.
    EXPECT_EQ(qvn::FormatBackupTime(qvn::ParseBackupTime(L"2012-Mar-05 14:02")),
              L"2012-Mar-05 14:02:00");
    // A damaged text is refused, not read as another time: a field past its range carried
    // into a later day, another separator skipped.
    for (const wchar_t* l_psz :
         {L"", L"yesterday", L"2012-Foo-05 14:02:11", L"2012-Feb-31 10:00:00",
          L"2012-Mar-05 99:99:99x", L"2012-Mar-05 99:99:99", L"2012-Mar-05 24:00:00",
          L"2012-Mar-05 23:60:00", L"2012-Mar-05 23:59:60", L"2012-Mar-05 100:00:00",
          L"20123Mar-05 14:02:11", L"2012-Mar-05T14:02:11", L"2012-Mar-05 14.02.11",
          L"2012-Mar-05 14:02:11."})
        EXPECT_TRUE(qvn::ParseBackupTime(l_psz).is_not_a_date_time())
            << win::text::WideToUtf8(l_psz);
}

TEST(QVHiddenProfiles, NamesAreHiddenWithoutCaseAndAShorterListReadsShorter) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(
        L"C:\\Computer.ini",
        "[Quovane]\r\nCntHiddenProfiles=3\r\nHiddenProfile1=VISU\r\nHiddenProfile2=Recipes\r\n"
        "HiddenProfile3=Plc\r\n");
    QVHiddenProfiles l_hidden;
    l_hidden.SetIniFile(L"C:\\Computer.ini");
    l_hidden.Read();
    l_hidden.Read(); // a second read does not double the list
    // Names are kept in lower case, so VISU from the file becomes visu, and IsHidden finds it
    // whichever case the caller uses.
    EXPECT_EQ(l_hidden.GetNames(), (std::vector<std::wstring>{L"visu", L"recipes", L"plc"}));
    EXPECT_TRUE(l_hidden.IsHidden(L"Visu"));
    EXPECT_FALSE(l_hidden.IsHidden(L"Service"));

    QVHiddenProfiles l_two;
    l_two.SetIniFile(L"C:\\Computer.ini");
    l_two.AddName(L"Service");
    l_two.AddName(L"Visu");
    // Write sets the count to 2 and replaces the first two entries. The third stays in the file,
    // but the count keeps Read from reaching it.
    l_two.Write();
    EXPECT_EQ(Ini(L"Quovane", L"CntHiddenProfiles", L"C:\\Computer.ini"), L"2");
    EXPECT_EQ(Ini(L"Quovane", L"HiddenProfile3", L"C:\\Computer.ini"), L"Plc"); // left as it was
    QVHiddenProfiles l_back;
    l_back.SetIniFile(L"C:\\Computer.ini");
    l_back.Read();
    EXPECT_EQ(l_back.GetNames(), (std::vector<std::wstring>{L"service", L"visu"}));
    QVHiddenProfiles l_copy;
    l_copy.AddName(L"old");
    // Assignment replaces the list rather than adding to it, so "old" must be gone.
    l_copy = l_back;
    EXPECT_EQ(l_copy.GetNames(), l_back.GetNames());
}

TEST(QVHiddenProfiles, ANegativeOrAbsurdCountIsRefusedWithALogLine) {
    qvtest::TestMachine l_machine;
    auto l_pLog = dbg::LoggerStream::Create(L"hidden.log", dbg::LoggerStream::kDefaultMaxSize);
    dbg::LogStreamAccess::Instance().SetStream(l_pLog);
    // 4294967295 is -1 as an unsigned 32-bit number. 2000000000 is still positive as a signed one,
    // so testing the sign would not be enough; there has to be an upper limit too.
    for (const char* l_pszCount : {"-1", "4294967295", "2000000000"}) {
        l_machine.WriteFile(L"C:\\Computer.ini", std::string("[Quovane]\r\nCntHiddenProfiles=") +
                                                     l_pszCount + "\r\nHiddenProfile1=Visu\r\n");
        QVHiddenProfiles l_hidden;
        l_hidden.SetIniFile(L"C:\\Computer.ini");
        // A name is added first to show that a refused count leaves the list empty and not as it
        // was before Read.
        l_hidden.AddName(L"before");
        l_hidden.Read();
        EXPECT_TRUE(l_hidden.GetNames().empty()) << l_pszCount;
    }
    // The singleton outlives this test, so the stream is taken out before the log is read and the
    // machine goes away.
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    const std::string l_strLog = l_machine.ReadFile(L"C:\\Temp\\hidden.log");
    EXPECT_NE(l_strLog.find("CntHiddenProfiles=-1 in C:\\Computer.ini is refused"),
              std::string::npos)
        << l_strLog;
}

TEST(QvnBackupInfoData, DefaultsAndTheReplicatorValue) {
    qvtest::TestMachine l_machine;
    qvn::QvnBackupInfoData l_data;
    EXPECT_TRUE(l_data.GetBackupTime().is_not_a_date_time());
    // Reading a missing file is no error: the folder gets its default and the time stays unset.
    l_data.Read(L"C:\\Computer.ini"); // missing file
    EXPECT_EQ(l_data.GetLocalHdBackupDir(), L"d:\\Backup\\InstallationData");
    EXPECT_TRUE(l_data.GetBackupTime().is_not_a_date_time());

    l_data.SetBackupTime(
        pt::ptime(boost::gregorian::date(2020, 12, 1), pt::time_duration(8, 0, 0)));
    l_data.Write(L"C:\\Computer.ini");
    EXPECT_EQ(Ini(L"Quovane", L"BackupTime", L"C:\\Computer.ini"), L"2020-Dec-01 08:00:00");
    // The default folder is written out as well, although neither the file nor the test ever set
    // it.
    EXPECT_EQ(Ini(L"Quovane", L"LocalHdBackupDir", L"C:\\Computer.ini"),
              L"d:\\Backup\\InstallationData");
    // This call takes no path, yet its flag lands in the same Computer.ini, under Misc and not
    // under Quovane.
    l_data.WriteBackupComplete(true);
    EXPECT_EQ(Ini(L"Misc", L"BackupComplete", L"C:\\Computer.ini"), L"1");

    struct Case {
        const char* value;
        bool replicator;
    };
    // The value counts as a number and must be exactly 1: "01" is accepted, which comparing text
    // would refuse, and "2" is not, which testing for nonzero would accept.
    for (const Case& l_c : {Case{"1", true}, Case{"2", false}, Case{"", false}, Case{"01", true}}) {
        l_machine.WriteFile(L"C:\\Computer.ini",
                            std::string("[Quovane]\r\nBackupReplicator=") + l_c.value + "\r\n");
        EXPECT_EQ(qvn::IsBackupReplicator(), l_c.replicator) << l_c.value;
    }
}

TEST(QvnBackupInfoData, TheLocalBackupFolderIsMatchedByWholeElements) {
    qvtest::TestMachine l_machine;
    struct Case {
        const wchar_t* target;
        bool inside;
    };
    // The folder itself and what lies below it count as inside, without regard to case.
    // InstallationData_old begins with the same characters but is another folder, so comparing
    // text prefixes would give the wrong answer. The parent folder and an empty target are
    // outside.
    const Case l_cases[] = {
        {L"D:\\Backup\\InstallationData", true},
        {L"d:\\backup\\installationdata\\Line1", true},
        {L"D:\\Backup\\InstallationData_old", false},
        {L"D:\\Backup", false},
        {L"E:\\Backup\\InstallationData\\Line1", false},
        {L"", false},
    };
    for (const auto& l_c : l_cases)
        EXPECT_EQ(qvn::IsInLocalBackupFolder(l_c.target, L"d:\\Backup\\InstallationData"),
                  l_c.inside)
            << win::text::WideToUtf8(l_c.target);
}

TEST(QVBackupInfoFile, KeysDefaultsAndItsPlaceInTheTargetsRoot) {
    qvtest::TestMachine l_machine;
    // The root is the drive for a local path and server plus share for a network path. A relative
    // path has no root, so the result is empty.
    EXPECT_EQ(QVBackupInfoFile::PathForTarget(L"D:\\Backup\\InstallationData\\Line1"),
              L"D:\\TolvekBackupData.inf");
    EXPECT_EQ(QVBackupInfoFile::PathForTarget(L"\\\\srv\\share\\m1"),
              L"\\\\srv\\share\\TolvekBackupData.inf");
    EXPECT_EQ(QVBackupInfoFile::PathForTarget(L"relative"), L"");

    QVBackupInfoFile l_empty(L"D:\\TolvekBackupData.inf");
    EXPECT_EQ(l_empty.GetBackupDir(), L"D:\\Backup");
    EXPECT_FALSE(l_empty.IsDataValid());
    // The setters write at once: l_read below sees the values although l_empty is still alive and
    // nothing asked it to save.
    l_empty.SetDataValid(true);
    l_empty.SetMachineNumber(L"4711");
    l_empty.SetBackupTime(
        pt::ptime(boost::gregorian::date(2012, 3, 5), pt::time_duration(14, 2, 11)));
    // The path is in lower case here and must still reach the same file.
    QVBackupInfoFile l_read(L"d:\\tolvekbackupdata.inf");
    EXPECT_TRUE(l_read.IsDataValid());
    EXPECT_EQ(l_read.GetMachineNumber(), L"4711");
    EXPECT_EQ(qvn::FormatBackupTime(l_read.GetBackupTime()), L"2012-Mar-05 14:02:11");
    EXPECT_FALSE(l_read.IsCd2DataValid());
}

class QVBackupRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 1331042531 seconds after the epoch is 2012-03-06 14:02:11 UTC, the time the tests expect
        // in the files.
        m_pClock = std::make_shared<win::FakeClock>(
            std::chrono::system_clock::time_point(std::chrono::seconds(1331042531)));
        // SetClock returns the clock it replaces. TearDown puts that back, as the clock is shared
        // by the whole process.
        m_pOldClock = win::SetClock(m_pClock);
        // The earlier BackupTime gives the tests a value that they can see kept or replaced.
        m_machine.WriteFile(
            L"C:\\Computer.ini",
            "[Quovane]\r\nBackupReplicator=1\r\nBackupTime=2011-Jan-01 00:00:00\r\n");
        m_machine.MakeDir(L"D:\\Backup\\InstallationData\\Line1");
    }
    void TearDown() override { win::SetClock(m_pOldClock); }
    qvtest::TestMachine m_machine;
    std::shared_ptr<win::FakeClock> m_pClock;
    std::shared_ptr<win::Clock> m_pOldClock;
};

TEST_F(QVBackupRecordsTest, ASuccessfulSaveRecordsItsStartTimeAndValidData) {
    qvn::QVBackupRecords l_records(L"C:\\Computer.ini");
    l_records.BeforeSave();
    l_records.AtStart(L"D:\\Backup\\InstallationData\\Line1");
    // Both flags go to 0 before any data is copied, so a save that breaks off leaves its data
    // marked invalid. The last backup time stays until a save has succeeded.
    EXPECT_EQ(Ini(L"Backup Info", L"DataValid", L"D:\\TolvekBackupData.inf"), L"0");
    EXPECT_EQ(Ini(L"Misc", L"BackupComplete", L"C:\\Computer.ini"), L"0");
    EXPECT_EQ(Ini(L"Quovane", L"BackupTime", L"C:\\Computer.ini"), L"2011-Jan-01 00:00:00");
    // Had AtEnd taken the time at the end, the files would show 14:07:11 instead of 14:02:11.
    m_pClock->Advance(std::chrono::minutes(5)); // the save takes its time
    l_records.AtEnd(L"D:\\Backup\\InstallationData\\Line1", true, L"4711");
    EXPECT_EQ(Ini(L"Quovane", L"BackupTime", L"C:\\Computer.ini"), L"2012-Mar-06 14:02:11");
    EXPECT_EQ(Ini(L"Backup Info", L"BackupTime", L"D:\\TolvekBackupData.inf"),
              L"2012-Mar-06 14:02:11");
    EXPECT_EQ(Ini(L"Backup Info", L"DataValid", L"D:\\TolvekBackupData.inf"), L"1");
    EXPECT_EQ(Ini(L"Backup Info", L"MachineNumber", L"D:\\TolvekBackupData.inf"), L"4711");
    EXPECT_EQ(Ini(L"Misc", L"BackupComplete", L"C:\\Computer.ini"), L"1");
}

TEST_F(QVBackupRecordsTest, AFailedSaveLeavesTheDataInvalidAndTheLastTimeAsItWas) {
    qvn::QVBackupRecords l_records(L"C:\\Computer.ini");
    l_records.BeforeSave();
    l_records.AtStart(L"D:\\Backup\\InstallationData\\Line1");
    // With false, AtEnd leaves the flags at the 0 set by AtStart and keeps the time of the last
    // good backup.
    l_records.AtEnd(L"D:\\Backup\\InstallationData\\Line1", false, L"4711");
    EXPECT_EQ(Ini(L"Quovane", L"BackupTime", L"C:\\Computer.ini"), L"2011-Jan-01 00:00:00");
    EXPECT_EQ(Ini(L"Backup Info", L"DataValid", L"D:\\TolvekBackupData.inf"), L"0");
    EXPECT_EQ(Ini(L"Misc", L"BackupComplete", L"C:\\Computer.ini"), L"0");
}

TEST_F(QVBackupRecordsTest, ATargetOutsideTheLocalBackupFolderWritesNoInfoFile) {
    m_machine.MakeDir(L"E:\\Stick");
    qvn::QVBackupRecords l_records(L"C:\\Computer.ini");
    l_records.BeforeSave();
    // The ini names no LocalHdBackupDir, so the default d:\Backup\InstallationData applies and
    // E:\Stick lies outside it.
    l_records.AtStart(L"E:\\Stick");
    l_records.AtEnd(L"E:\\Stick", true, L"4711");
    EXPECT_FALSE(m_machine.Exists(L"E:\\TolvekBackupData.inf"));
    EXPECT_EQ(Ini(L"Misc", L"BackupComplete", L"C:\\Computer.ini"), L"<none>");
    // The backup time is recorded for a successful save to any target, here without the info file
    // and the flag.
    EXPECT_EQ(Ini(L"Quovane", L"BackupTime", L"C:\\Computer.ini"), L"2012-Mar-06 14:02:11");
}
