// A section saved into a backup and restored from it: the section folder, the swap that keeps
// the previous backup until a save completes, the programs around both and what Restore
// reports.

#include "backup/QVBackup.h"
#include "backup/profile/QVMachineDataSection.h"
#include "tests/backup/profile/ProfileMachine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using qvtest::ProfileMachine;

// Notes each run with its arguments in C:\Quovane\ran.txt (the program's folder is the
// current one).
constexpr const char* kNote = "#!/bin/sh\necho \"$@\" >> ran.txt\n";

class SaveRestoreTest : public ::testing::Test, public ProfileMachine {
protected:
    // C:\\Cfg\\m.ini is not created here, so a complete save of [Line] also shows that a missing
    // PATH_OPT file does no harm. [Broken] names a missing file under PATH instead, which makes
    // the save ask.
    SaveRestoreTest() {
        m_machine.WriteFile(L"C:\\Tools\\note.exe", kNote);
        m_machine.WriteFile(L"C:\\Data\\old.txt", "old");
        m_machine.WriteFile(L"C:\\Data\\keep.txt", "keep 1");
        Profiles("[Line]\r\nPATH=C:\\Data\r\nPATH_OPT=C:\\Cfg\\m.ini\r\n"
                 "EXEC_BEFORE_SAVE=C:\\Tools\\note.exe save /q\r\n"
                 "EXEC_BEFORE_RESTORE=C:\\Tools\\note.exe before\r\n"
                 "EXECUTE=C:\\Tools\\note.exe execute\r\n"
                 "[Broken]\r\nPATH=C:\\Data;C:\\Missing.txt\r\n");
    }

    QVBackup::RunResult Save(const wchar_t* p_pszSection) {
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, p_pszSection);
        QVBackup l_job;
        // Save reports 0 once the section is queued; the outcome of the copying comes from
        // SaveAll.
        EXPECT_EQ(l_section.Save(L"D:\\Backup", &l_job), 0);
        return l_job.SaveAll();
    }

    // The folder is given with a trailing separator here and without one in Save; both must lead
    // to the same section folder. Restore runs the job itself and returns its outcome as a number.
    int Restore(const wchar_t* p_pszSection) {
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, p_pszSection);
        QVBackup l_job;
        return l_section.Restore(L"D:\\Backup\\", &l_job);
    }

    // No file means that no program has run yet and gives an empty string. The script appends, so
    // the text grows over a test and shows the order of the runs.
    std::string Ran() const {
        return m_machine.Exists(L"C:\\Quovane\\ran.txt")
                   ? m_machine.ReadFile(L"C:\\Quovane\\ran.txt")
                   : "";
    }
};

TEST_F(SaveRestoreTest, TheSectionFolderIsNamedAfterTheSectionZippedOrNot) {
    Profiles("[Visu]\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Visu");
    EXPECT_EQ(l_section.GetSectionFolder(L"D:\\Backup"), L"D:\\Backup\\Visu\\");
    EXPECT_EQ(l_section.GetSectionFolder(L"D:\\Backup\\"), L"D:\\Backup\\Visu\\");
    // The switch takes effect on the next call: the name gains ".zip" but keeps the closing
    // separator, so paths below it are put together the same way.
    l_section.SetZipped(true);
    EXPECT_EQ(l_section.GetSectionFolder(L"D:\\Backup\\"), L"D:\\Backup\\Visu.zip\\");
}

TEST_F(SaveRestoreTest, ACancelledSaveKeepsThePreviousSectionFolderACompleteOneReplacesIt) {
    ASSERT_EQ(Save(L"Line"), QVBackup::RunResult::Complete);
    EXPECT_EQ(Ran(), "save /q\n");
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Line\\Data\\keep.txt"), "keep 1");

    // One file is changed and one removed, so the state of the backup tells the saves apart: "keep
    // 1" with old.txt is the first, "keep 2" without it the second.
    m_machine.WriteFile(L"C:\\Data\\keep.txt", "keep 2");
    std::filesystem::remove(m_machine.HostPath(L"C:\\Data\\old.txt"));
    {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"C:\\Missing.txt", win::IDCANCEL);
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, L"Broken");
        QVBackup l_job;
        l_section.Save(L"D:\\Backup", &l_job);
        // The steps are written out instead of calling the Save helper, so that just SaveAll
        // stands inside the check. An exception while queuing would fail the test.
        EXPECT_THROW((void)l_job.SaveAll(), QVBackup::XCancel);
    }
    // Nothing was deleted when the section was queued.
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Line\\Data\\keep.txt"), "keep 1");
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Line\\Data\\old.txt"));

    // A complete run swaps the new folder in for the old one. Copying over the old folder would
    // also give "keep 2" but would leave old.txt behind.
    ASSERT_EQ(Save(L"Line"), QVBackup::RunResult::Complete);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Line\\Data\\keep.txt"), "keep 2");
    // The new section folder holds only what this save wrote.
    EXPECT_FALSE(m_machine.Exists(L"D:\\Backup\\Line\\Data\\old.txt"));
}

TEST_F(SaveRestoreTest, RestoreRunsItsProgramsAndReportsZeroOnlyForACompleteRun) {
    // Now the optional file exists and goes into the backup, from which it is removed further
    // down.
    m_machine.WriteFile(L"C:\\Cfg\\m.ini", "m");
    ASSERT_EQ(Save(L"Line"), QVBackup::RunResult::Complete);
    m_machine.WriteFile(L"C:\\Data\\keep.txt", "changed");
    // The save has already noted "save /q". Without this line it would stand before the two lines
    // expected of the restore.
    std::filesystem::remove(m_machine.HostPath(L"C:\\Quovane\\ran.txt"));

    EXPECT_EQ(Restore(L"Line"), QVMachineDataSection::kRestoreDone);
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Data\\keep.txt"), "keep 1");
    // "before" comes first and "execute" last, around the copying. The save program does not run
    // in a restore.
    EXPECT_EQ(Ran(), "before\nexecute\n");
    EXPECT_TRUE(Logged("l_Execute.ErrorOccured()"));

    // A file missing from the backup, the user going on: incomplete, yet EXECUTE runs.
    std::filesystem::remove(m_machine.HostPath(L"D:\\Backup\\Line\\Cfg\\m.ini"));
    // m.ini moves from PATH_OPT to PATH, since an optional file would be passed over without a
    // question. EXEC_BEFORE_RESTORE is gone as well, so the next restore adds one line and not
    // two.
    Profiles("[Line]\r\nPATH=C:\\Data;C:\\Cfg\\m.ini\r\nEXECUTE=C:\\Tools\\note.exe execute\r\n");
    {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"m.ini", win::IDCONTINUE);
        EXPECT_EQ(Restore(L"Line"), QVMachineDataSection::kRestoreFailed);
    }
    EXPECT_EQ(Ran(), "before\nexecute\nexecute\n");

    // Cancelled: the rest is skipped.
    {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"m.ini", win::IDCANCEL);
        // Cancelling a restore comes back as a return value, whereas SaveAll lets the exception
        // through to its caller.
        EXPECT_EQ(Restore(L"Line"), QVMachineDataSection::kRestoreFailed);
    }
    EXPECT_EQ(Ran(), "before\nexecute\nexecute\n");
}

TEST_F(SaveRestoreTest, AFailingProgramIsOnlyLogged) {
    // The program's folder does not exist, so it cannot start. The data is saved all the same and
    // the result is not lowered; the log is where the failure shows.
    Profiles("[Line]\r\nPATH=C:\\Data\r\nEXEC_BEFORE_SAVE=C:\\Gone\\x.exe /q\r\n");
    EXPECT_EQ(Save(L"Line"), QVBackup::RunResult::Complete);
    EXPECT_TRUE(Logged("Section program failed (4): C:\\Gone\\x.exe /q"));
}

TEST_F(SaveRestoreTest, ImportModeAdaptsTheRestoredDataToThisMachinesNumbers) {
    const char* const kNumbers = "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=%s\r\n"
                                 "MachineNumber1=%s\r\n";
    auto l_numbers = [&](const char* p_pszType, const char* p_pszNumber) {
        // The filled text has 64 characters with these numbers. snprintf would cut longer ones to
        // fit the buffer instead of writing past it.
        char l_sz[200];
        std::snprintf(l_sz, sizeof l_sz, kNumbers, p_pszType, p_pszNumber);
        return std::string(l_sz);
    };
    // The backup of machine 123/4711, restored onto 456/4712.
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", l_numbers("123", "4711"));
    // The backup is laid out by hand as a save would leave it: the section's folder, then the path
    // without its drive.
    m_machine.WriteFile(L"D:\\Backup\\Recipes\\Data\\123\\4711.dat", "recipe of 4711");
    ComputerIni(l_numbers("456", "4712"));
    // The placeholders stand for the machine's type and number. The same pattern gives
    // 123\\4711.dat with the numbers in the backup and 456\\4712.dat with those of this machine,
    // which is how the file to rename is found.
    Profiles("[Recipes]\r\nPATH=D:\\Data\r\n"
             "[Files Needed]\r\nCnt=1\r\nFile1=D:\\Data\\{TYPE_}\\{KOMISSION_}.dat\r\n");

    QVMachineDataSection l_section;
    l_section.SetImportMode(true);
    l_section.Read(qvtest::kProfilesIni, L"Recipes");
    QVBackup l_job;
    EXPECT_EQ(l_section.Restore(L"D:\\Backup", &l_job), QVMachineDataSection::kRestoreDone);
    // The name follows this machine, while the contents stay those of the backup.
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\456\\4712.dat"), "recipe of 4711");
    EXPECT_FALSE(m_machine.Exists(L"D:\\Data\\123\\4711.dat"));

    // A backup without machine numbers: restored as it is, reported.
    std::filesystem::remove(m_machine.HostPath(L"D:\\Backup\\Info\\Computer.ini"));
    QVMachineDataSection l_again;
    l_again.SetImportMode(true);
    l_again.Read(qvtest::kProfilesIni, L"Recipes");
    QVBackup l_job2;
    // The result is a failure although the file has been restored: without the old numbers it
    // keeps its old name, and the caller has to learn that nothing was adapted.
    EXPECT_EQ(l_again.Restore(L"D:\\Backup", &l_job2), QVMachineDataSection::kRestoreFailed);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\123\\4711.dat"), "recipe of 4711");
    EXPECT_TRUE(Logged("Import mode: no machine numbers in the backup"));
}

} // namespace
