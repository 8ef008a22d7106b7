// The logging decorator and the choice of the job by the backup's build.

#include "backup/CreateBackupObject.h"
#include "backup/QVBackupLog.h"
#include "foundation/log/Log.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/TestMachine.h"
#include "win/ini/AppProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <typeinfo>

namespace {

class DecoratorTest : public ::testing::Test {
protected:
    DecoratorTest() {
        InitSettingsPaths();
        m_machine.WriteFile(L"C:\\Data\\a.dat", "A");
        m_machine.WriteFile(L"C:\\Data\\sub\\b.dat", "B");
        m_machine.WriteFile(L"C:\\Prog\\Visu\\x.ini", "X");
        m_machine.WriteFile(L"C:\\Cfg\\Computer.xml", "<xml/>");
    }
    ~DecoratorTest() override {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
    }

    void StartLog() {
        m_pLog = dbg::LoggerStream::Create(L"backup-test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pLog);
        dbg::LogStreamAccess::Instance().SetLevel(9);
    }
    std::string LogText() { return m_machine.ReadFile(L"C:\\Temp\\backup-test.log"); }

    // Relative path -> contents of every file below the folder.
    std::map<std::string, std::string> Tree(const std::wstring& p_strFolder) {
        std::map<std::string, std::string> l_tree;
        std::filesystem::path l_base = m_machine.HostPath(p_strFolder);
        for (const auto& l_item : std::filesystem::recursive_directory_iterator(l_base))
            if (l_item.is_regular_file())
                l_tree[std::filesystem::relative(l_item.path(), l_base).string()] =
                    m_machine.ReadFile(p_strFolder + L"\\" +
                                       std::filesystem::relative(l_item.path(), l_base).wstring());
        return l_tree;
    }

    static void Queue(QVBackup& p_job, const std::wstring& p_strTarget) {
        p_job.AddFile(L"C:\\Data", p_strTarget + L"Line\\", L"", 1);
        p_job.AddFile(L"C:\\Prog\\Visu", p_strTarget + L"Line\\", L"", 1);
        p_job.AddFile(L"C:\\Cfg\\Computer.xml", p_strTarget + L"Info\\", L"", 0x19);
    }

    qvtest::TestMachine m_machine;
    std::shared_ptr<dbg::LoggerStream> m_pLog;
};

TEST_F(DecoratorTest, LoggedSaveWritesTheSameBackup) {
    qvtest::ScriptedBoxes l_boxes;
    StartLog();
    QVBackup l_plain;
    Queue(l_plain, L"D:\\Plain\\");
    ASSERT_EQ(l_plain.SaveAll(), QVBackup::RunResult::Complete);
    QVBackupLog<QVBackup> l_logged;
    Queue(l_logged, L"D:\\Logged\\");
    ASSERT_EQ(l_logged.SaveAll(), QVBackup::RunResult::Complete);

    std::map<std::string, std::string> l_plainTree = Tree(L"D:\\Plain");
    EXPECT_EQ(l_plainTree.size(), 4u);
    EXPECT_EQ(Tree(L"D:\\Logged"), l_plainTree);

    std::string l_strLog = LogText();
    EXPECT_NE(l_strLog.find("QVBackupLog<class QVBackup>::AddFile"), std::string::npos);
    EXPECT_NE(l_strLog.find("AddFile(C:\\Prog\\Visu,D:\\Logged\\Line\\,,1)"), std::string::npos);
    EXPECT_NE(l_strLog.find("\t\tSaveAll\r\n"), std::string::npos);
    EXPECT_NE(l_strLog.find("Returning D:\\Logged\\Line\\Data"), std::string::npos);
}

TEST_F(DecoratorTest, OlderLayoutDecoratorNamesFlatPlaces) {
    QVBackupLog<QVBackupCompatibility> l_job;
    EXPECT_EQ(l_job.GetBackupFileName(L"C:\\Data\\Recipes\\a.dat", L"D:\\B\\L\\", L"", L""),
              L"D:\\B\\L\\a.dat");
    QVBackupLog<QVBackup> l_current;
    EXPECT_EQ(l_current.GetBackupFileName(L"C:\\Data\\Recipes\\a.dat", L"D:\\B\\L\\", L"", L""),
              L"D:\\B\\L\\Data\\Recipes\\a.dat");
}

TEST_F(DecoratorTest, LogNeverHoldsAnFtpPassword) {
    StartLog();
    QVBackupLog<QVBackup> l_job;
    EXPECT_EQ(l_job.GetBackupFileName(L"Ftp://plc:s3cret@10.10.10.1/Param/a.dat", L"D:\\B\\L\\",
                                      L"PLC1", L""),
              L"D:\\B\\L\\PLC1\\Param\\a.dat");
    l_job.AddRegEntry(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Visu", L"Visu", L"D:\\B\\Visu\\");
    l_job.AddRegEntry(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Plc", L"Visu", L"D:\\B\\Visu\\");
    (void)l_job.SaveAllRegEntries();
    std::string l_strLog = LogText();
    EXPECT_NE(l_strLog.find("GetBackupFileName(\"Ftp://"), std::string::npos) << l_strLog;
    EXPECT_NE(l_strLog.find("10.10.10.1/Param/a.dat"), std::string::npos);
    EXPECT_EQ(l_strLog.find("s3cret"), std::string::npos) << l_strLog;
    EXPECT_NE(l_strLog.find("Filename: D:\\B\\Visu\\Visu2.rgs"), std::string::npos) << l_strLog;
    EXPECT_NE(l_strLog.find("Key: SOFTWARE\\Plc"), std::string::npos);
}

struct ChoiceCase {
    int nBuild;
    int nLogSwitch;
    const std::type_info& type;
};

TEST_F(DecoratorTest, BuildAndDebugSwitchChooseTheJob) {
    const ChoiceCase l_cases[] = {
        {200, 0, typeid(QVBackup)},
        {100, 0, typeid(QVBackup)},
        {99, 0, typeid(QVBackupCompatibility)},
        {12, 0, typeid(QVBackupCompatibility)},
        {100, 1, typeid(QVBackupLog<QVBackup>)},
        {99, 1, typeid(QVBackupLog<QVBackupCompatibility>)},
    };
    for (const ChoiceCase& l_c : l_cases) {
        win::AppProfile().WriteProfileInt(L"DEBUG", L"LogBackupObject", l_c.nLogSwitch);
        std::unique_ptr<QVBackup> l_pJob = qvn::CreateBackupObject(l_c.nBuild);
        ASSERT_TRUE(l_pJob);
        EXPECT_EQ(typeid(*l_pJob), l_c.type) << l_c.nBuild << " " << l_c.nLogSwitch;
    }
}

} // namespace
