// A save to the CD or DVD drive: the staging folder, its autorun file and scripts, the burner
// it is handed to, and the cleaning up.

#include "backup/QVBackup.h"
#include "burn/nero/QVNeroCreator.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/backup/job/JobFakes.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/burn/Recorders.h"
#include "win/ini/PrivateProfile.h"
#include "win/registry/Registry.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using qvtest::FakeBurner;
using Job = qvtest::TestJob<>;

// The default test machine's CD-ROM drive is F:.
const wchar_t* const kDiscSection = L"F:\\Backup\\Line\\";

class DiscTest : public ::testing::Test {
protected:
    DiscTest() {
        InitSettingsPaths();
        m_machine.WriteFile(L"C:\\Data\\a.dat", "A");
        m_machine.WriteFile(L"C:\\Quovane\\CDAutorun.vbs", "autorun script");
        m_machine.WriteFile(L"C:\\Quovane\\UpgradingQVN.vbs", "upgrade script");
        m_pBurner = std::make_shared<FakeBurner>();
        m_job.pBurner = m_pBurner;
        m_job.AddFile(L"C:\\Data\\a.dat", kDiscSection, L"", 1);
    }

    qvtest::TestMachine m_machine;
    std::shared_ptr<FakeBurner> m_pBurner;
    Job m_job;
};

TEST_F(DiscTest, StagingFolderIsHandedToTheBurner) {
    qvtest::ScriptedBoxes l_boxes;
    m_job.SetVolumeName(L"T50123");
    std::string l_strStagedFile, l_strAutorun, l_strStatusWhileBurning;
    m_pBurner->onBurn = [&] {
        const std::wstring& l_strStaging = m_job.GetStagingDir();
        l_strStagedFile = m_machine.ReadFile(l_strStaging + L"Backup\\Line\\Data\\a.dat");
        l_strAutorun = m_machine.ReadFile(l_strStaging + L"Autorun.inf");
        l_strStatusWhileBurning = win::text::WideToUtf8(m_job.GetStatus());
    };
    ASSERT_EQ(m_job.SaveAll(), QVBackup::RunResult::Complete);

    const std::wstring l_strStaging = m_job.GetStagingDir();
    EXPECT_EQ(l_strStaging.rfind(L"C:\\Temp\\qvn", 0), 0u) << l_strStaging;
    EXPECT_EQ(m_pBurner->strSource, l_strStaging);
    EXPECT_EQ(m_pBurner->strVolume, L"T50123");
    EXPECT_EQ(m_pBurner->GetTargetDrive(), L"F:\\");
    EXPECT_EQ(m_pBurner->nBurns, 1);
    EXPECT_EQ(l_strStagedFile, "A");
    EXPECT_NE(l_strAutorun.find("[autorun]"), std::string::npos);
    EXPECT_NE(l_strAutorun.find("OPEN=wscript CDAutorun.vbs"), std::string::npos) << l_strAutorun;
    EXPECT_EQ(m_machine.ReadFile(l_strStaging + L"CDAutorun.vbs"), "autorun script");
    EXPECT_EQ(m_machine.ReadFile(l_strStaging + L"UpgradingQVN.vbs"), "upgrade script");
    EXPECT_EQ(l_strStatusWhileBurning, "Burning 42%");
    // Once the burner is idle again, the status is the last copy's.
    EXPECT_EQ(m_job.GetStatus(), L"Copying: C:\\Data\\a.dat");
    // The disc drive itself is never written to.
    EXPECT_FALSE(m_machine.Exists(L"F:\\Backup"));

    // The staging folder lives until the job is cleared, and only it goes.
    EXPECT_TRUE(m_machine.Exists(l_strStaging));
    m_job.Clear();
    EXPECT_FALSE(m_machine.Exists(l_strStaging));
    EXPECT_TRUE(m_machine.Exists(L"C:\\Temp"));
    EXPECT_TRUE(m_machine.Exists(L"C:\\Data\\a.dat"));
}

TEST_F(DiscTest, ClearedJobSavingToADiskBurnsNothing) {
    qvtest::ScriptedBoxes l_boxes;
    ASSERT_EQ(m_job.SaveAll(), QVBackup::RunResult::Complete);
    m_job.Clear();
    m_job.AddFile(L"C:\\Data\\a.dat", L"D:\\Backup\\", L"", 1);
    ASSERT_EQ(m_job.SaveAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(m_pBurner->nBurns, 1);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Data\\a.dat"), "A");
}

TEST_F(DiscTest, TheSpaceCheckAsksAboutTheStagingFoldersDrive) {
    // The staging folder lies on C:; the disc drive itself is neither checked nor asked about.
    // The staging folder's scripts take a little of the room before the question.
    m_machine.Reconfigure("[Drive C]\nFreeBytes=12288\n");
    InitSettingsPaths();
    m_machine.WriteFile(L"C:\\Data\\a.dat", std::string(16384, 'x'));
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Only 8 KBytes left on target,\r\n 16 KBytes are needed!", win::IDCANCEL);
    EXPECT_THROW((void)m_job.SaveAll(), QVBackup::XCancel);
    EXPECT_EQ(m_pBurner->nBurns, 0);
}

TEST_F(DiscTest, CancelReachesTheBurner) {
    qvtest::ScriptedBoxes l_boxes;
    m_pBurner->onBurn = [&] { m_job.SetCancel(true); };
    ASSERT_EQ(m_job.SaveAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(m_pBurner->nCancels, 1);
}

TEST_F(DiscTest, BurnerFailureAndMissingBurnerCancelTheSave) {
    qvtest::ScriptedBoxes l_boxes;
    m_pBurner->strFailure = "No disc in the drive";
    EXPECT_THROW((void)m_job.SaveAll(), QVBackup::XCancel);

    m_job.pBurner = nullptr;
    EXPECT_THROW((void)m_job.SaveAll(), QVBackup::XCancel);

    m_job.bFactoryThrows = true;
    EXPECT_THROW((void)m_job.SaveAll(), QVBackup::XCancel);
}

TEST_F(DiscTest, NoStagingFolderStopsTheSaveWithAMessage) {
    // A staging folder that cannot be made must not turn into the drive's root.
    m_machine.WriteFile(L"C:\\Quovane\\Quovane.ini", "[Quovane]\r\nTmpDirBurner=G:\\Nowhere\r\n");
    qvtest::ScriptedBoxes l_boxes;
    try {
        (void)m_job.SaveAll();
        ADD_FAILURE() << "the save went on";
    } catch (const QVErrorInteractive& l_e) {
        EXPECT_NE(l_e.GetMessage().find(L"G:\\Nowhere"), std::wstring::npos) << l_e.GetMessage();
    }
    EXPECT_EQ(m_pBurner->nBurns, 0);
    EXPECT_TRUE(m_job.GetStagingDir().empty());
    m_job.Clear();
    EXPECT_TRUE(m_machine.Exists(L"C:\\Data\\a.dat"));
    EXPECT_TRUE(m_machine.Exists(L"C:\\Quovane\\Quovane.ini"));
}

} // namespace

namespace {

TEST(DiscWithTheRealBurner, TheStagedBackupIsOnTheDisc) {
    struct Case {
        const char* backEnd;
        const char* computerIni; // what chooses it
        bool neroInstalled;
    };
    const Case kCases[] = {
        {"Nero, the default", "", true},
        {"IMAPI2", "[CD1_Setup]\r\nBurnImapi2=1\r\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.backEnd);
        qvtest::TestMachine l_machine(qvtest::RecorderIni("DVD+R"));
        InitSettingsPaths();
        // The pool's keys belong to the machine they were opened on.
        QVRegistryPool::Instance().ClearAll();
        l_machine.WriteFile(L"C:\\Computer.ini", c.computerIni);
        if (c.neroInstalled) {
            win::HKEY l_hKey = nullptr;
            win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"Software\\ahead", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr);
            win::RegCloseKey(l_hKey);
        }
        l_machine.WriteFile(L"C:\\Data\\a.dat", "A");
        l_machine.WriteFile(L"C:\\Prog\\Visu\\x.ini", "XX");
        // The burner's waits (its poll, the pause before the comparison) pass at once.
        std::shared_ptr<win::Clock> l_pPrevious = win::SetClock(std::make_shared<win::FakeClock>());
        qvtest::ScriptedBoxes l_boxes;
        QVBackup::RunResult l_result = QVBackup::RunResult::Failed;
        {
            QVBackup l_job;
            l_job.SetVolumeName(L"T50123");
            l_job.AddFile(L"C:\\Data\\a.dat", L"F:\\Backup\\Line\\", L"", 1);
            l_job.AddFile(L"C:\\Prog\\Visu", L"F:\\Backup\\Line\\", L"", 1);
            try {
                l_result = l_job.SaveAll();
            } catch (const QVBackup::XCancel&) {
                ADD_FAILURE() << "the burn was cancelled";
            }
        }
        win::SetClock(l_pPrevious);
        // The Nero object lives for the process; the next machine is another PC.
        burn::QVNeroCreator::Destroy();
        QVRegistryPool::Instance().ClearAll();
        EXPECT_EQ(l_result, QVBackup::RunResult::Complete);

        std::map<std::string, long long> l_files =
            qvtest::ListImage(win::burn::ImageHostPath(L'F'));
        EXPECT_EQ(l_files["/Backup/Line/Data/a.dat"], 1);
        EXPECT_EQ(l_files["/Backup/Line/Prog/Visu/x.ini"], 2);
        EXPECT_EQ(l_files.count("/Autorun.inf"), 1u);
    }
}

} // namespace
