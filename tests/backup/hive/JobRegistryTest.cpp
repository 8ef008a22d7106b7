// The registry part of a backup job: a save, a change of the registry and a restore bring the
// keys back; numbers run per section; a gap hides nothing after it; a disc save puts the hive
// files into the staging tree.

#include "backup/QVBackup.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/KeyNameToHkey.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/backup/job/JobFakes.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kRoot = L"HKEY_LOCAL_MACHINE";

// The preset text survives a failed read and so stands for a value that does not exist.
std::wstring Read(const std::wstring& p_strSubkey, const std::wstring& p_strName) {
    std::wstring l_str = L"<missing>";
    RegReadString(kRoot, p_strSubkey, p_strName, l_str);
    return l_str;
}

class JobRegistryTest : public ::testing::Test {
protected:
    // Members are built before the constructor's body, so the machine is already there when the
    // paths and keys are set up. The checks are EXPECT because ASSERT contains a return with a
    // value, which a constructor cannot have.
    JobRegistryTest() {
        InitSettingsPaths();
        EXPECT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu\\Screen", L"Mode", L"1024"));
        EXPECT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu\\Alarms", L"Level", L"high"));
        EXPECT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Plc\\Runtime", L"Autostart", L"1"));
        m_machine.MakeDir(L"D:\\Backup");
    }
    // Two sections; the second key of Visu does not exist at the save.
    void Queue(QVBackup& p_job) {
        // Numbers are counted per section in the order of the calls: the Visu keys get 1, 2 and 3,
        // and Plc starts again at 1. A restore has to queue the same entries in the same order, or
        // it would look for the wrong files.
        p_job.AddRegEntry(kRoot, L"SOFTWARE\\Visu\\Screen", L"Visu", L"D:\\Backup\\Visu\\");
        p_job.AddRegEntry(kRoot, L"SOFTWARE\\Visu\\Missing", L"Visu", L"D:\\Backup\\Visu\\");
        p_job.AddRegEntry(kRoot, L"SOFTWARE\\Visu\\Alarms", L"Visu", L"D:\\Backup\\Visu\\");
        p_job.AddRegEntry(kRoot, L"SOFTWARE\\Plc\\Runtime", L"Plc", L"D:\\Backup\\Plc\\");
    }
    qvtest::TestMachine m_machine;
};

} // namespace

TEST_F(JobRegistryTest, SaveChangeRestoreBringsTheKeysBackAcrossAGap) {
    {
        // The job ends with this block, so the restore below works from its own queue and the
        // files alone.
        QVBackup l_save;
        Queue(l_save);
        // The missing key does not make the result false.
        EXPECT_TRUE(l_save.SaveAllRegEntries());
    }
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Visu\\Visu1.rgs"));
    // The missing key still uses up its number: Alarms is saved as Visu3, not moved up to Visu2.
    EXPECT_FALSE(m_machine.Exists(L"D:\\Backup\\Visu\\Visu2.rgs"));
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Visu\\Visu3.rgs"));
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Plc\\Plc1.rgs"));

    ASSERT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu\\Screen", L"Mode", L"800"));
    ASSERT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu\\Alarms", L"Level", L"low"));
    ASSERT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu\\Alarms", L"Extra", L"new"));
    ASSERT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Plc\\Runtime", L"Autostart", L"0"));

    QVBackup l_restore;
    Queue(l_restore);
    // The absent Visu2.rgs is neither an error nor the end of the section, so Visu3 is still
    // restored.
    EXPECT_TRUE(l_restore.RestoreAllRegEntries());
    EXPECT_EQ(Read(L"SOFTWARE\\Visu\\Screen", L"Mode"), L"1024");
    EXPECT_EQ(Read(L"SOFTWARE\\Visu\\Alarms", L"Level"), L"high"); // after the gap
    EXPECT_EQ(Read(L"SOFTWARE\\Visu\\Alarms", L"Extra"), L"<missing>");
    EXPECT_EQ(Read(L"SOFTWARE\\Plc\\Runtime", L"Autostart"), L"1");
    CRegistry l_reg;
    // The key missing at the save must not come into being through the restore, not even empty.
    EXPECT_FALSE(l_reg.Connect(KeyNameToHkey(kRoot)) && l_reg.Open(L"SOFTWARE\\Visu\\Missing"));
}

TEST_F(JobRegistryTest, ACorruptedHiveFailsTheRestoreAndTheOtherKeysStillComeBack) {
    {
        QVBackup l_save;
        Queue(l_save);
        ASSERT_TRUE(l_save.SaveAllRegEntries());
    }
    std::string l_strHive = m_machine.ReadFile(L"D:\\Backup\\Visu\\Visu1.rgs");
    // Half a hive still exists under its name, so this takes the failure path and not the one for
    // a missing file.
    l_strHive.resize(l_strHive.size() / 2); // truncated
    m_machine.WriteFile(L"D:\\Backup\\Visu\\Visu1.rgs", l_strHive);
    ASSERT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Visu\\Screen", L"Mode", L"800"));
    ASSERT_TRUE(RegWriteString(kRoot, L"SOFTWARE\\Plc\\Runtime", L"Autostart", L"0"));

    QVBackup l_restore;
    Queue(l_restore);
    // One bad hive makes the whole result false, but the loop goes on: Plc, queued after it, is
    // back to 1 below.
    EXPECT_FALSE(l_restore.RestoreAllRegEntries());
    EXPECT_EQ(Read(L"SOFTWARE\\Visu\\Screen", L"Mode"), L"800"); // left as it was
    EXPECT_EQ(Read(L"SOFTWARE\\Plc\\Runtime", L"Autostart"), L"1");
}

TEST_F(JobRegistryTest, AKeyThatCannotBeSavedMakesTheResult) {
    // Without this privilege the key exists but cannot be saved. That counts as a failure, in
    // contrast to a missing key.
    m_machine.Reconfigure("[Privileges]\nWithheld=SeBackupPrivilege\n");
    InitSettingsPaths();
    QVBackup l_save;
    l_save.AddRegEntry(kRoot, L"SOFTWARE\\Plc\\Runtime", L"Plc", L"D:\\Backup\\Plc\\");
    EXPECT_FALSE(l_save.SaveAllRegEntries());
    EXPECT_FALSE(m_machine.Exists(L"D:\\Backup\\Plc\\Plc1.rgs"));
}

TEST_F(JobRegistryTest, ADiscSavePutsTheHiveFilesIntoTheStagingTree) {
    m_machine.WriteFile(L"C:\\Data\\a.dat", "A");
    auto l_pBurner = std::make_shared<qvtest::FakeBurner>();
    qvtest::TestJob<> l_job;
    l_job.pBurner = l_pBurner;
    l_job.AddFile(L"C:\\Data\\a.dat", L"F:\\Backup\\Plc\\", L"", 1);
    // The target lies on the disc drive F:. For a disc the drive is replaced by the staging
    // folder, so the hive is expected under Backup\Plc there.
    l_job.AddRegEntry(kRoot, L"SOFTWARE\\Plc\\Runtime", L"Plc", L"F:\\Backup\\Plc\\");
    std::string l_strStagedHive;
    // The hive is read during the burn, the moment at which the staging tree has to be complete.
    // The callback captures locals by reference, so it may run only while this test does, as it
    // does within SaveAll.
    l_pBurner->onBurn = [&] {
        // The path is joined without a separator, so GetStagingDir has to end with a backslash.
        l_strStagedHive = m_machine.ReadFile(l_job.GetStagingDir() + L"Backup\\Plc\\Plc1.rgs");
    };
    qvtest::ScriptedBoxes l_boxes;
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Complete);
    // A text that is still empty would mean that the hive was missing at the burn or that the
    // callback never ran.
    EXPECT_FALSE(l_strStagedHive.empty());
    EXPECT_EQ(l_pBurner->nBurns, 1);
}
