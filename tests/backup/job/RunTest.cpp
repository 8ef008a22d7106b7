// Saves and restores on emulated drives: the copy run, its checks and questions, the status
// text, the cancel and the disc target.

#include "backup/QVBackup.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/Unattended.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/treecopier/TempNames.h"
#include "foundation/treecopier/TestSeam.h"
#include "tests/backup/job/JobFakes.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/res/Resources.h"
#include "win/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using qvtest::CopyRecord;
using qvtest::FakeBurner;
using Job = qvtest::TestJob<>;

const wchar_t* const kSection = L"D:\\Backup\\Line\\";

// Where a save over kSection writes p_strRest: the section folder's new build beside it.
std::wstring Built(const std::wstring& p_strRest) {
    return L"D:\\Backup\\" + qvfile::NewFolderName(L"Line") + L"\\" + p_strRest;
}

class RunTest : public ::testing::Test {
protected:
    explicit RunTest(const std::string& p_strIni = "") : m_machine(p_strIni) {
        win::SetStringTable({{122, L"Backup drive not found!"}});
        InitSettingsPaths();
    }
    ~RunTest() override { g_bUnattended = false; }

    void Write(const std::wstring& p_strPath, const std::string& p_strText) {
        m_machine.WriteFile(p_strPath, p_strText);
    }
    bool Exists(const std::wstring& p_strPath) { return m_machine.Exists(p_strPath); }
    std::string Read(const std::wstring& p_strPath) { return m_machine.ReadFile(p_strPath); }

    qvtest::TestMachine m_machine;
};

// Queues the entries of the save and restore scenario.
void QueueScenario(QVBackup& p_job) {
    p_job.AddFile(L"C:\\Data\\*.dat", kSection, L"", 1);
    p_job.AddFile(L"C:\\Prog\\Visu |X*.bak", kSection, L"", 1);
    p_job.AddFile(L"C:\\Cfg\\m.ini", kSection, L"", 1);
    p_job.AddFile(L"\\\\srv\\share\\Prog\\u.ini", kSection, L"", 1);
}

TEST_F(RunTest, SaveAndRestoreFilesFoldersAndFilters) {
    Write(L"C:\\Data\\a.dat", "A");
    Write(L"C:\\Data\\b.txt", "B");
    Write(L"C:\\Data\\sub\\c.dat", "C");
    Write(L"C:\\Prog\\Visu\\x.ini", "X");
    Write(L"C:\\Prog\\Visu\\deep\\y.ini", "Y");
    Write(L"C:\\Prog\\Visu\\tmp.bak", "T");
    Write(L"C:\\Cfg\\m.ini", "M");
    Write(L"\\\\srv\\share\\Prog\\u.ini", "U");
    qvtest::ScriptedBoxes l_boxes;

    QVBackup l_save;
    QueueScenario(l_save);
    ASSERT_EQ(l_save.SaveAll(), QVBackup::RunResult::Complete);

    EXPECT_EQ(Read(L"D:\\Backup\\Line\\Data\\a.dat"), "A");
    EXPECT_FALSE(Exists(L"D:\\Backup\\Line\\Data\\b.txt"));      // the filter
    EXPECT_FALSE(Exists(L"D:\\Backup\\Line\\Data\\sub\\c.dat")); // one level only
    EXPECT_EQ(Read(L"D:\\Backup\\Line\\Prog\\Visu\\x.ini"), "X");
    EXPECT_EQ(Read(L"D:\\Backup\\Line\\Prog\\Visu\\deep\\y.ini"), "Y");
    EXPECT_FALSE(Exists(L"D:\\Backup\\Line\\Prog\\Visu\\tmp.bak")); // the exclusion
    EXPECT_EQ(Read(L"D:\\Backup\\Line\\Cfg\\m.ini"), "M");
    EXPECT_EQ(Read(L"D:\\Backup\\Line\\Prog\\u.ini"), "U");

    Write(L"C:\\Data\\a.dat", "changed");
    std::filesystem::remove_all(m_machine.HostPath(L"C:\\Prog\\Visu"));
    std::filesystem::remove(m_machine.HostPath(L"C:\\Cfg\\m.ini"));
    std::filesystem::remove(m_machine.HostPath(L"\\\\srv\\share\\Prog\\u.ini"));

    QVBackup l_restore;
    QueueScenario(l_restore);
    ASSERT_EQ(l_restore.RestoreAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(Read(L"C:\\Data\\a.dat"), "A");
    EXPECT_EQ(Read(L"C:\\Prog\\Visu\\x.ini"), "X");
    EXPECT_EQ(Read(L"C:\\Prog\\Visu\\deep\\y.ini"), "Y");
    EXPECT_EQ(Read(L"C:\\Cfg\\m.ini"), "M");
    EXPECT_EQ(Read(L"\\\\srv\\share\\Prog\\u.ini"), "U");
}

TEST_F(RunTest, WholeFolderEntryComesBackFromWhereItWasSaved) {
    Write(L"C:\\Cfg\\Computer.xml", "<xml/>");
    qvtest::ScriptedBoxes l_boxes;
    QVBackup l_save;
    l_save.AddFile(L"C:\\Cfg\\Computer.xml", L"D:\\Backup\\Info\\", L"", 0x19);
    ASSERT_EQ(l_save.SaveAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(Read(L"D:\\Backup\\Info\\Computer.xml"), "<xml/>");

    std::filesystem::remove(m_machine.HostPath(L"C:\\Cfg\\Computer.xml"));
    QVBackup l_restore;
    l_restore.AddFile(L"C:\\Cfg\\Computer.xml", L"D:\\Backup\\Info\\", L"", 0x19);
    ASSERT_EQ(l_restore.RestoreAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(Read(L"C:\\Cfg\\Computer.xml"), "<xml/>");
}

TEST_F(RunTest, MissingDriveStopsSaveAndRestoreBeforeTheRegistryPart) {
    Write(L"C:\\Data\\a.dat", "A");
    for (bool l_bRestore : {false, true}) {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"Backup drive not found!\r\nG:", win::IDOK);
        Job l_job;
        l_job.bFakeRegistry = true;
        // Optional, so that the restore's missing backup file asks nothing before the drive.
        l_job.AddFile(L"C:\\Data\\a.dat", L"G:\\Backup\\Line\\", L"", l_bRestore ? 9 : 1);
        l_job.AddRegEntry(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Visu", L"Line", L"G:\\Backup\\Line\\");
        QVBackup::RunResult l_result = l_bRestore ? l_job.RestoreAll() : l_job.SaveAll();
        EXPECT_EQ(l_result, QVBackup::RunResult::Failed) << l_bRestore;
        EXPECT_EQ(l_job.nRegSaves + l_job.nRegRestores, 0) << l_bRestore;
    }
    EXPECT_EQ(Read(L"C:\\Data\\a.dat"), "A");
}

TEST_F(RunTest, TheDriveMessageShowsNoPassword) {
    Write(L"C:\\Data\\a.dat", "A");
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Backup drive not found!\r\nFtp://***:***@10.10.10.9/", win::IDOK);
    Job l_job;
    l_job.AddFile(L"C:\\Data\\a.dat", L"Ftp://plc:s3cret@10.10.10.9/Backup/", L"", 1);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Failed);
    for (const auto& l_box : l_boxes.Handler()->Shown())
        EXPECT_EQ(l_box.strText.find(L"s3cret"), std::wstring::npos);
}

struct HeldCase {
    bool bRestore;
    const wchar_t* held;
    win::DWORD dwShare;
};

TEST_F(RunTest, AFileHeldOpenWithoutSharingFailsWith32OnSaveAndRestore) {
    const HeldCase l_cases[] = {
        {false, L"C:\\Cfg\\m.ini", win::FILE_SHARE_WRITE}, // the source, not for reading
        {true, L"C:\\Cfg\\m.ini", win::FILE_SHARE_READ},   // the machine's file, not for writing
    };
    for (const HeldCase& c : l_cases) {
        Write(L"C:\\Cfg\\m.ini", "machine");
        Write(L"D:\\Backup\\Line\\Cfg\\m.ini", "backup");
        win::HANDLE l_h = win::CreateFile(c.held, win::GENERIC_READ, c.dwShare, nullptr,
                                          win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"(32)", win::IDIGNORE);
        QVBackup l_job;
        l_job.AddFile(L"C:\\Cfg\\m.ini", kSection, L"", 1);
        EXPECT_EQ(c.bRestore ? l_job.RestoreAll() : l_job.SaveAll(),
                  QVBackup::RunResult::Incomplete)
            << c.bRestore;
        win::CloseHandle(l_h);
        EXPECT_EQ(Read(L"C:\\Cfg\\m.ini"), "machine");
    }
}

TEST_F(RunTest, ACancelStopsTheRunningCopyWithoutWaitingForItsFolder) {
    for (int l_i = 0; l_i < 40; ++l_i)
        Write(L"C:\\Data\\f" + std::to_wstring(l_i) + L".dat", std::string(1000, 'x'));
    qvtest::ScriptedBoxes l_boxes;
    QVBackup l_job;
    l_job.AddFile(L"C:\\Data", kSection, L"", 1);
    unsigned long long l_nFiles = 0;
    qvfile::seam::SetHook([&](qvfile::seam::Point p_point, unsigned long long p_n) {
        if (p_point != qvfile::seam::Point::File) return;
        l_nFiles = p_n;
        if (p_n == 1) l_job.SetCancel(true); // the monitor passes the user's cancel on
    });
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Failed);
    qvfile::seam::SetHook(nullptr);
    EXPECT_LT(l_nFiles, 40u);
    EXPECT_FALSE(Exists(L"D:\\Backup\\Line"));
    EXPECT_FALSE(Exists(Built(L"")));
}

TEST_F(RunTest, UnattendedMissingDriveShowsNothingAndFails) {
    g_bUnattended = true;
    qvtest::ScriptedBoxes l_boxes; // no box expected
    Job l_job;
    l_job.AddFile(L"C:\\Data\\a.dat", L"G:\\Backup\\", L"", 1);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Failed);
}

TEST_F(RunTest, FailedCopyStopsTheRestoreBeforeItsKeys) {
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Disk full", win::IDABORT);
    Job l_job;
    l_job.bFakeRegistry = true;
    l_job.Fake(L"D:\\Backup\\Line\\Data\\a.dat", L"a.dat")->failures = {true};
    l_job.AddFile(L"C:\\Data\\a.dat", kSection, L"", 1);
    l_job.AddRegEntry(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Visu", L"Line", kSection);
    EXPECT_EQ(l_job.RestoreAll(), QVBackup::RunResult::Failed);
    EXPECT_EQ(l_job.nRegRestores, 0);
}

class FullTargetTest : public RunTest {
protected:
    // Whole clusters of 4 KB: the volume reports its space in clusters.
    FullTargetTest() : RunTest("[Drive D]\nFreeBytes=8192\n") {}
};

TEST_F(FullTargetTest, SpaceQuestionContinueMeetsTheFullDriveCancelStops) {
    Write(L"C:\\Data\\big.dat", std::string(16384, 'x'));
    {
        // Continue copies until the drive is full, in the middle of the file.
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"Only 8 KBytes left on target,\r\n 16 KBytes are needed!", win::IDCONTINUE)
            .Expect(L"There is not enough space on the disk. (112)", win::IDABORT);
        QVBackup l_job;
        l_job.AddFile(L"C:\\Data\\big.dat", kSection, L"", 1);
        EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Failed);
        EXPECT_FALSE(Exists(L"D:\\Backup\\Line\\Data\\big.dat"));
    }
    std::filesystem::remove_all(m_machine.HostPath(L"D:\\Backup"));
    {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"KBytes are needed!", win::IDCANCEL);
        QVBackup l_job;
        l_job.AddFile(L"C:\\Data\\big.dat", kSection, L"", 1);
        EXPECT_THROW((void)l_job.SaveAll(), QVBackup::XCancel);
        EXPECT_FALSE(Exists(L"D:\\Backup\\Line\\Data\\big.dat"));
    }
}

TEST_F(FullTargetTest, UnattendedSaveGoesOnPastTheSpaceQuestionAndAMissingSourceToTheFullDrive) {
    g_bUnattended = true;
    Write(L"C:\\Data\\big.dat", std::string(16384, 'x'));
    Write(L"D:\\Backup\\Line\\Data\\big.dat", "previous");
    qvtest::ScriptedBoxes l_boxes; // no box expected
    QVBackup l_job;
    l_job.AddFile(L"C:\\Nothing\\here.dat", kSection, L"", 1);
    l_job.AddFile(L"C:\\Data\\big.dat", kSection, L"", 1);
    // The copy error is ignored, but a full drive ends the run: the previous backup stays.
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Failed);
    EXPECT_EQ(Read(L"D:\\Backup\\Line\\Data\\big.dat"), "previous");
    EXPECT_FALSE(Exists(Built(L"")));
}

TEST_F(FullTargetTest, ExactlyEnoughSpaceAsksNothing) {
    Write(L"C:\\Data\\fits.dat", std::string(8192, 'x'));
    qvtest::ScriptedBoxes l_boxes;
    QVBackup l_job;
    l_job.AddFile(L"C:\\Data\\fits.dat", kSection, L"", 1);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Complete);
}

TEST_F(FullTargetTest, RestoreNeverAsksAndAReusedJobAsksAgain) {
    Write(L"D:\\Backup\\Line\\Data\\big.dat", std::string(16384, 'x'));
    qvtest::ScriptedBoxes l_boxes;
    QVBackup l_job;
    l_job.AddFile(L"C:\\Data\\big.dat", kSection, L"", 1);
    ASSERT_EQ(l_job.RestoreAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(Read(L"C:\\Data\\big.dat").size(), 16384u);

    // The same job saving afterwards checks the space of its save again.
    l_job.Clear();
    l_boxes.Expect(L"KBytes are needed!", win::IDCANCEL);
    l_job.AddFile(L"C:\\Data\\big.dat", L"D:\\Other\\", L"", 1);
    EXPECT_THROW((void)l_job.SaveAll(), QVBackup::XCancel);
}

class HugeTargetTest : public RunTest {
protected:
    // 5 TiB free: the kilobyte figures pass 32 bits.
    HugeTargetTest() : RunTest("[Drive D]\nFreeBytes=5497558138880\n") {}
};

TEST_F(HugeTargetTest, SpaceFiguresAreSixtyFourBit) {
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Only 5368709120 KBytes left on target,\r\n 6442450944 KBytes are needed!",
                   win::IDCANCEL);
    Job l_job;
    l_job.Fake(L"C:\\Data\\huge.img", L"C:\\Data\\huge.img")->nSize = 6597069766656ULL;
    l_job.AddFile(L"C:\\Data\\huge.img", kSection, L"", 1);
    EXPECT_THROW((void)l_job.SaveAll(), QVBackup::XCancel);
}

TEST_F(RunTest, RetryCopiesTheSameObjectAgain) {
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"a.dat\r\nDisk full", win::IDRETRY).Expect(L"Disk full", win::IDRETRY);
    Job l_job;
    auto l_pA = l_job.Fake(L"C:\\Data\\a.dat", L"a.dat");
    l_pA->failures = {true, true};
    l_job.AddFile(L"C:\\Data\\a.dat", kSection, L"", 1);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Complete);
    EXPECT_EQ(l_pA->nCopies, 3);
    EXPECT_EQ(l_pA->targets, std::vector<std::wstring>(3, Built(L"Data\\")));
}

struct ErrorAnswerCase {
    int nAnswer;
    QVBackup::RunResult result;
    int nSecondCopies;
};

TEST_F(RunTest, IgnoreEndsIncompleteAbortEndsFailed) {
    const ErrorAnswerCase l_cases[] = {
        {win::IDIGNORE, QVBackup::RunResult::Incomplete, 1},
        {win::IDABORT, QVBackup::RunResult::Failed, 0},
    };
    for (const ErrorAnswerCase& l_c : l_cases) {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"Disk full", l_c.nAnswer);
        Job l_job;
        l_job.Fake(L"C:\\Data\\a.dat", L"a.dat")->failures = {true};
        auto l_pB = l_job.Fake(L"C:\\Data\\b.dat", L"b.dat");
        l_job.AddFile(L"C:\\Data\\a.dat", kSection, L"", 1);
        l_job.AddFile(L"C:\\Data\\b.dat", kSection, L"", 1);
        EXPECT_EQ(l_job.SaveAll(), l_c.result) << l_c.nAnswer;
        EXPECT_EQ(l_pB->nCopies, l_c.nSecondCopies) << l_c.nAnswer;
        EXPECT_EQ(l_job.nRegSaves, l_c.nAnswer == win::IDIGNORE ? 1 : 0) << l_c.nAnswer;
    }
}

TEST_F(RunTest, UnattendedCopyErrorIsIgnoredAndTheRunIncomplete) {
    g_bUnattended = true;
    qvtest::ScriptedBoxes l_boxes;
    Job l_job;
    l_job.Fake(L"C:\\Data\\a.dat", L"a.dat")->failures = {true};
    l_job.AddFile(L"C:\\Data\\a.dat", kSection, L"", 1);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Incomplete);
}

TEST_F(RunTest, CancelDuringACopyTakesEffectAfterTheRunningObject) {
    qvtest::ScriptedBoxes l_boxes;
    Job l_job;
    auto l_pA = l_job.Fake(L"C:\\Data\\a.dat", L"C:\\Data\\a.dat");
    auto l_pB = l_job.Fake(L"C:\\Data\\b.dat", L"C:\\Data\\b.dat");
    l_pA->bRelease = false;
    l_job.AddFile(L"C:\\Data\\a.dat", kSection, L"", 1);
    l_job.AddFile(L"C:\\Data\\b.dat", kSection, L"", 1);

    // The save's monitor: sees the copy running, passes the cancel on, and the copy ends.
    std::thread l_monitor([&] {
        while (l_job.GetStatus().find(L"Copying: C:\\Data\\a.dat") == std::wstring::npos)
            std::this_thread::yield();
        l_job.SetCancel(true);
        l_pA->bRelease = true;
    });
    QVBackup::RunResult l_result = QVBackup::RunResult::Complete;
    try {
        l_result = l_job.SaveAll();
    } catch (...) {
        ADD_FAILURE() << "the save threw";
    }
    l_pA->bRelease = true;
    l_monitor.join();
    EXPECT_EQ(l_result, QVBackup::RunResult::Failed);
    EXPECT_EQ(l_pA->nCopies, 1);
    EXPECT_EQ(l_pB->nCopies, 0);
    EXPECT_EQ(l_job.nRegSaves, 0);
}

TEST_F(RunTest, StatusNeverHoldsThePassword) {
    const std::wstring l_strUrl = L"Ftp://plc:s3cr@t:x@10.10.10.1/Param/a.dat";
    qvtest::ScriptedBoxes l_boxes;
    Job l_job;
    l_job.ftpLookup = [&](QVFileListEntry& p_entry) { p_entry.strURL = l_strUrl; };
    auto l_pFtp = l_job.Fake(l_strUrl, l_strUrl);
    l_pFtp->bRelease = false;
    l_job.AddFile(L"Param\\a.dat", kSection, L"PLC1", 0x41);

    std::wstring l_strSeen;
    std::thread l_monitor([&] {
        while (!l_pFtp->bRelease) {
            l_strSeen = l_job.GetStatus();
            if (l_strSeen.find(L"Copying:") != std::wstring::npos) break;
            std::this_thread::yield();
        }
        l_pFtp->bRelease = true;
    });
    QVBackup::RunResult l_result = QVBackup::RunResult::Failed;
    try {
        l_result = l_job.SaveAll();
    } catch (...) {
        ADD_FAILURE() << "the save threw";
    }
    l_pFtp->bRelease = true;
    l_monitor.join();
    EXPECT_EQ(l_result, QVBackup::RunResult::Complete);
    EXPECT_NE(l_strSeen.find(L"10.10.10.1/Param/a.dat"), std::wstring::npos) << l_strSeen;
    EXPECT_EQ(l_strSeen.find(L"s3cr"), std::wstring::npos) << l_strSeen;
    EXPECT_EQ(l_strSeen.find(L"plc"), std::wstring::npos) << l_strSeen;
    EXPECT_EQ(l_job.GetStatus().find(L"s3cr"), std::wstring::npos);
    EXPECT_EQ(l_pFtp->targets.at(0), Built(L"PLC1\\Param\\"));
}

TEST_F(RunTest, SourceWithoutRootIsRefusedAndTheRunIncomplete) {
    Write(L"C:\\Quovane\\Data\\x.dat", "X");
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Path without drive or share: Data\\x.dat", win::IDCONTINUE);
    QVBackup l_job;
    l_job.AddFile(L"Data\\x.dat", kSection, L"", 1);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Incomplete);
    EXPECT_EQ(Read(L"C:\\Quovane\\Data\\x.dat"), "X");
}

TEST_F(RunTest, MissingSources) {
    // A save misses the file on the machine, a restore its place in the backup.
    struct Case {
        bool bRestore;
        const wchar_t* pszMissing;
    };
    const Case kCases[] = {
        {false, L"C:\\Nothing\\here.dat"},
        {true, L"D:\\Backup\\Line\\Nothing\\here.dat"},
    };
    auto Run = [](QVBackup& p_job, bool p_bRestore) {
        return p_bRestore ? p_job.RestoreAll() : p_job.SaveAll();
    };
    for (const Case& l_c : kCases) {
        SCOPED_TRACE(l_c.bRestore ? "restore" : "save");
        qvtest::ScriptedBoxes l_boxes;
        {
            // An optional source is skipped without a question.
            QVBackup l_job;
            l_job.AddFile(L"C:\\Nothing\\here.dat", kSection, L"", 9);
            EXPECT_EQ(Run(l_job, l_c.bRestore), QVBackup::RunResult::Complete);
        }
        const std::wstring l_strBox = std::wstring(L"File or Folder not found: ") + l_c.pszMissing;
        {
            // A required one that is skipped is missing from what the run leaves.
            l_boxes.Expect(l_strBox, win::IDCONTINUE);
            QVBackup l_job;
            l_job.AddFile(L"C:\\Nothing\\here.dat", kSection, L"", 1);
            EXPECT_EQ(Run(l_job, l_c.bRestore), QVBackup::RunResult::Incomplete);
        }
        {
            l_boxes.Expect(l_strBox, win::IDCANCEL);
            QVBackup l_job;
            l_job.AddFile(L"C:\\Nothing\\here.dat", kSection, L"", 1);
            EXPECT_THROW((void)Run(l_job, l_c.bRestore), QVBackup::XCancel);
        }
    }
}

} // namespace
