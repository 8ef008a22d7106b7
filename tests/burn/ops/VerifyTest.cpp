/*
 * Tests a byte-for-byte comparison of two files and the class that runs it over a source folder
 * against a disc. FileComparator derives the disc path of a source file, compares the pair and
 * shows a box on a difference: Abort ends the run with an exception, Retry compares the pair
 * again, Ignore goes on. Boxes are answered by a replaceable global handler, so a test that
 * installs its own puts the previous one back after Run. The cancel flag is shared by pointer, and
 * progress is read through GetPercent and GetMessage.
 */
#include "burn/Verify.h"
#include "burn/FileComparator.h"
#include "foundation/error/Unattended.h"
#include "foundation/log/LogStreamAccess.h"
#include "foundation/log/LoggerStream.h"
#include "tests/support/TestMachine.h"
#include "win/core/Handles.h"
#include "win/fs/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// One pair of files and the expected verdict; strDisc is ignored when bDiscExists is false.
struct Case {
    const char* pszName;
    std::string strSource;
    std::string strDisc;
    bool bDiscExists;
    bool bEqual;
};

TEST(Verify, ComparesLengthsAndEveryByte) {
    // 2621440 bytes. Changing the last byte alone catches a comparison that stops early or drops
    // an incomplete last block.
    const std::string l_strBig(5 * 1024 * 1024 / 2, 'z'); // several blocks
    std::string l_strBigChanged = l_strBig;
    l_strBigChanged.back() = 'y';
    const Case l_cases[] = {
        {"equal", "hello", "hello", true, true},
        {"one byte differs", "hello", "hallo", true, false},
        {"disc is a prefix", "hello", "hell", true, false},
        {"source is a prefix", "hell", "hello", true, false},
        {"empty disc file against data", "data", "", true, false},
        {"one byte disc file against data", "data", "d", true, false},
        {"both empty", "", "", true, true},
        {"both one byte", "x", "x", true, true},
        {"missing on the disc", "data", "", false, false},
        {"large and equal", l_strBig, l_strBig, true, true},
        {"large, last byte differs", l_strBig, l_strBigChanged, true, false},
    };
    qvtest::TestMachine l_machine;
    for (const Case& l_c : l_cases) {
        l_machine.WriteFile(L"C:\\Temp\\src.bin", l_c.strSource);
        // One machine serves all rows, so the disc file of the row before must go, or the
        // missing-file row would find it. The first row has nothing to remove, which is why the
        // result is not looked at.
        std::remove(l_machine.HostPath(L"D:\\disc.bin").c_str());
        if (l_c.bDiscExists) l_machine.WriteFile(L"D:\\disc.bin", l_c.strDisc);
        EXPECT_EQ(utilities::Verify(L"C:\\Temp\\src.bin", L"D:\\disc.bin"), l_c.bEqual)
            << l_c.pszName;
    }
}

TEST(Verify, ASourceThatCannotBeOpenedIsADifference) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Temp\\src.bin", "same");
    l_machine.WriteFile(L"D:\\disc.bin", "same");
    // Share mode 0 keeps the file from being opened a second time while this handle is open.
    // Verify cannot read the source then and must report a difference, although both files hold
    // the same bytes.
    win::HANDLE l_h = win::CreateFile(L"C:\\Temp\\src.bin", win::GENERIC_READ, 0, nullptr,
                                      win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(utilities::Verify(L"C:\\Temp\\src.bin", L"D:\\disc.bin"));
    win::CloseHandle(l_h);
    // With the handle closed the same pair is equal, which shows that the lock caused the result
    // above.
    EXPECT_TRUE(utilities::Verify(L"C:\\Temp\\src.bin", L"D:\\disc.bin"));
}

struct PathCase {
    const wchar_t* pszSource;
    const wchar_t* pszFolder;
    const wchar_t* pszDisc;
};

TEST(FileComparator, DiscPathReplacesTheSourceFolder) {
    const PathCase l_cases[] = {
        {L"C:\\Temp\\qvn1\\a\\b.txt", L"C:\\Temp\\qvn1\\", L"F:\\a\\b.txt"},
        {L"C:\\Temp\\qvn1\\b.txt", L"C:\\Temp\\qvn1", L"F:\\b.txt"},
        // Case and separators may differ between the listing and the folder as given.
        {L"c:\\temp\\QVN1\\b.txt", L"C:\\Temp\\qvn1\\", L"F:\\b.txt"},
        {L"C:/Temp/qvn1/x/b.txt", L"C:\\Temp\\qvn1\\", L"F:\\x\\b.txt"},
        // Outside the folder there is no place on the disc.
        {L"C:\\Temp\\qvn12\\b.txt", L"C:\\Temp\\qvn1", L""},
        {L"D:\\b.txt", L"C:\\Temp\\qvn1", L""},
    };
    for (const PathCase& l_c : l_cases)
        EXPECT_EQ(burn::FileComparator::DiscPathOf(l_c.pszSource, l_c.pszFolder, L"F:\\"),
                  l_c.pszDisc)
            << l_c.pszSource;
}

class FileComparatorTest : public ::testing::Test {
protected:
    // Four equal pairs, so one compared file is worth 25 percent. Tests overwrite single disc
    // files with "diff", which is as long as "same", so that the bytes and not the lengths decide.
    FileComparatorTest() {
        for (const wchar_t* l_psz : {L"a.txt", L"b.txt", L"sub\\c.txt", L"sub\\d.txt"}) {
            m_machine.WriteFile(std::wstring(L"C:\\Temp\\CD\\") + l_psz, "same");
            m_machine.WriteFile(std::wstring(L"D:\\Disc\\") + l_psz, "same");
        }
    }
    qvtest::TestMachine m_machine;
    std::atomic<bool> m_bCancel{false};
};

TEST_F(FileComparatorTest, EqualFilesPassAndThePercentReachesHundred) {
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &m_bCancel);
    EXPECT_EQ(l_comparator.GetMessage(), L"Comparing files 0%");
    l_comparator.Run();
    EXPECT_EQ(l_comparator.GetMessage(), L"Comparing files 100%");
}

TEST_F(FileComparatorTest, AbortEndsWithCanceledAndTheBoxShowsBothPaths) {
    m_machine.WriteFile(L"D:\\Disc\\sub\\c.txt", "diff");
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Verify error:\nC:\\Temp\\CD\\", win::IDABORT);
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &m_bCancel);
    // Caught by hand because the text matters too, not just the type of the exception.
    try {
        l_comparator.Run();
        FAIL() << "a difference passed";
    } catch (const std::runtime_error& p_e) {
        EXPECT_STREQ(p_e.what(), "Canceled!");
    }
    auto l_shown = l_boxes.Handler()->Shown();
    ASSERT_EQ(l_shown.size(), 1u);
    EXPECT_EQ(l_shown[0].strCaption, L"Quovane Error");
    EXPECT_EQ(l_shown[0].uType, 0x32u);
    EXPECT_NE(l_shown[0].strText.find(L"D:\\Disc\\sub\\c.txt"), std::wstring::npos);
}

TEST_F(FileComparatorTest, RetryComparesAgainAndIgnoreMovesOn) {
    m_machine.WriteFile(L"D:\\Disc\\a.txt", "diff");
    m_machine.WriteFile(L"D:\\Disc\\b.txt", "diff");
    qvtest::ScriptedBoxes l_boxes;
    // a.txt: retry once after the disc is "put back" right, b.txt: ignored.
    auto l_pHandler = l_boxes.Handler();
    l_boxes.Expect(L"a.txt", win::IDRETRY).Expect(L"b.txt", win::IDIGNORE);
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &m_bCancel);
    // The retry must see the corrected file: fix it before the run, after the first box.
    m_machine.WriteFile(L"D:\\Disc\\a.txt", "diff");
    // Sits in front of the scripted handler. Show lets the script answer the box first and repairs
    // a.txt before returning, so the file is right by the time Retry is acted on. b.txt stays
    // different and gets its own box.
    struct Fixer : win::MessageBoxHandler {
        std::shared_ptr<win::ScriptedMessageBoxHandler> pNext;
        qvtest::TestMachine* pMachine;
        int Show(const win::MessageBoxRequest& p_r) override {
            int l_n = pNext->Show(p_r);
            if (p_r.strText.find(L"a.txt") != std::wstring::npos)
                pMachine->WriteFile(L"D:\\Disc\\a.txt", "same");
            return l_n;
        }
    };
    auto l_pFixer = std::make_shared<Fixer>();
    l_pFixer->pNext = l_pHandler;
    l_pFixer->pMachine = &m_machine;
    // Takes the place of the scripted handler, which still gets the calls through pNext. The old
    // one goes back after Run, before the machine that Fixer points to is gone.
    auto l_pPrevious = win::SetMessageBoxHandler(l_pFixer);
    l_comparator.Run();
    win::SetMessageBoxHandler(l_pPrevious);
    // One box for a.txt and one for b.txt: the repaired file passes its retry without a second
    // box.
    EXPECT_EQ(l_pHandler->Shown().size(), 2u);
    EXPECT_EQ(l_comparator.GetPercent(), 100u);
}

TEST_F(FileComparatorTest, ACancelIsSeenAfterADifferenceIsAnswered) {
    m_machine.WriteFile(L"D:\\Disc\\b.txt", "diff");
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"b.txt", win::IDIGNORE);
    m_bCancel = true; // set while the comparison ran; equal files do not look at it
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &m_bCancel);
    // a.txt is equal and counts as 1 of 4 files, 25%. b.txt differs, its box is answered, and then
    // the flag ends the run before b.txt is counted.
    EXPECT_THROW(l_comparator.Run(), std::runtime_error);
    EXPECT_EQ(l_comparator.GetPercent(), 25u); // a.txt was compared
}

TEST_F(FileComparatorTest, UnattendedADifferenceIsIgnoredWithoutABoxAndTheLogSaysSo) {
    m_machine.WriteFile(L"D:\\Disc\\b.txt", "diff");
    auto l_pLog = dbg::LoggerStream::Create(L"Test.log", dbg::LoggerStream::kDefaultMaxSize);
    dbg::LogStreamAccess::Instance().SetStream(l_pLog);
    // A global that outlives the test, so it is set back below. EXPECT_NO_THROW helps with that:
    // an exception from Run is reported and the test still goes on to the reset.
    g_bUnattended = true;
    qvtest::ScriptedBoxes l_boxes; // a box would fail the test: nobody is there to answer
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &m_bCancel);
    EXPECT_NO_THROW(l_comparator.Run());
    g_bUnattended = false;
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    l_pLog.reset();
    EXPECT_EQ(l_comparator.GetPercent(), 100u);
    const std::string l_strLog = m_machine.ReadFile(L"C:\\Temp\\Test.log");
    EXPECT_NE(l_strLog.find("Unattended, answered Ignore: Verify error:"), std::string::npos)
        << l_strLog;
}

TEST_F(FileComparatorTest, AnEmptyFolderComparesNothing) {
    m_machine.MakeDir(L"C:\\Temp\\Empty");
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\Empty", &m_bCancel);
    l_comparator.Run();
    // No files means no share to work out: the percent stays 0 and does not jump to 100.
    EXPECT_EQ(l_comparator.GetPercent(), 0u);
}

} // namespace

namespace {

// Answers Ignore and notes the comparator's percent when each box is shown, that is after
// the files before it were compared.
struct PercentRecorder : win::MessageBoxHandler {
    // Not owned. It must be set before Run, since Show uses it without a check.
    const burn::FileComparator* pComparator = nullptr;
    std::vector<unsigned> percents;
    int Show(const win::MessageBoxRequest&) override {
        percents.push_back(pComparator->GetPercent());
        return win::IDIGNORE;
    }
};

struct PercentCase {
    int nFiles;
    std::vector<unsigned> shownPercents;
};

TEST(FileComparator, PercentIsTheTruncatedShareOfFilesCompared) {
    // With 3 files the boxes come after 0, 1 and 2 of them: 0, 100/3 = 33 and 200/3 = 66, where
    // rounding would give 67. 100 is reached after the last box and is seen in the final message.
    const PercentCase l_cases[] = {
        {4, {0, 25, 50, 75}},
        {3, {0, 33, 66}},
        {1, {0}},
    };
    for (const PercentCase& l_c : l_cases) {
        qvtest::TestMachine l_machine;
        for (int l_i = 0; l_i < l_c.nFiles; ++l_i) {
            const std::wstring l_strName = L"f" + std::to_wstring(l_i) + L".txt";
            // Every pair differs, because the percent is sampled only when a box is shown.
            l_machine.WriteFile(L"C:\\Temp\\CD\\" + l_strName, "source");
            l_machine.WriteFile(L"D:\\Disc\\" + l_strName, "differs");
        }
        std::atomic<bool> l_bCancel{false};
        burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &l_bCancel);
        auto l_pRecorder = std::make_shared<PercentRecorder>();
        l_pRecorder->pComparator = &l_comparator;
        auto l_pPrevious = win::SetMessageBoxHandler(l_pRecorder);
        l_comparator.Run();
        win::SetMessageBoxHandler(l_pPrevious);
        EXPECT_EQ(l_pRecorder->percents, l_c.shownPercents) << l_c.nFiles << " files";
        EXPECT_EQ(l_comparator.GetMessage(), L"Comparing files 100%") << l_c.nFiles << " files";
    }
}

} // namespace

namespace {

struct DifferenceCase {
    const char* pszName;
    const wchar_t* pszFile; // below C:\Temp\CD and D:\Disc
    bool bMissingOnDisc;
};

TEST(FileComparator, TheBoxNamesTheSourceAndTheDiscFileOfADifference) {
    const DifferenceCase l_cases[] = {
        {"changed on the disc", L"sub\\c.txt", false},
        {"missing on the disc", L"sub\\d.txt", true},
    };
    for (const DifferenceCase& l_c : l_cases) {
        SCOPED_TRACE(l_c.pszName);
        qvtest::TestMachine l_machine;
        const std::wstring l_strSource = std::wstring(L"C:\\Temp\\CD\\") + l_c.pszFile;
        const std::wstring l_strDisc = std::wstring(L"D:\\Disc\\") + l_c.pszFile;
        l_machine.WriteFile(l_strSource, "same");
        // Made in both cases, so that the missing file is absent from a folder that exists.
        l_machine.MakeDir(L"D:\\Disc\\sub");
        if (!l_c.bMissingOnDisc) l_machine.WriteFile(l_strDisc, "diff");
        std::atomic<bool> l_bCancel{false};
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"Verify error:", win::IDABORT);
        burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &l_bCancel);
        EXPECT_THROW(l_comparator.Run(), std::runtime_error);
        const auto l_shown = l_boxes.Handler()->Shown();
        ASSERT_EQ(l_shown.size(), 1u);
        // The disc path is named even when no such file exists.
        EXPECT_EQ(l_shown[0].strText, L"Verify error:\n" + l_strSource + L"\n" + l_strDisc);
        EXPECT_EQ(l_shown[0].hOwner, nullptr);
    }
}

} // namespace

namespace {

TEST(FileComparator, RetryComparesTheSamePairAgainUntilItIsIgnored) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Temp\\CD\\a.txt", "same");
    l_machine.WriteFile(L"D:\\Disc\\a.txt", "diff");
    l_machine.WriteFile(L"C:\\Temp\\CD\\b.txt", "same");
    l_machine.WriteFile(L"D:\\Disc\\b.txt", "same");
    qvtest::ScriptedBoxes l_boxes;
    // a.txt is not repaired, so a Retry leads to the same box again. Two retries and the Ignore
    // make 3 boxes; b.txt is equal and needs none.
    l_boxes.Expect(L"a.txt", win::IDRETRY)
        .Expect(L"a.txt", win::IDRETRY)
        .Expect(L"a.txt", win::IDIGNORE);
    std::atomic<bool> l_bCancel{false};
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &l_bCancel);
    l_comparator.Run();
    const auto l_shown = l_boxes.Handler()->Shown();
    ASSERT_EQ(l_shown.size(), 3u);
    for (const auto& l_box : l_shown)
        EXPECT_EQ(l_box.strText, L"Verify error:\nC:\\Temp\\CD\\a.txt\nD:\\Disc\\a.txt");
    EXPECT_EQ(l_comparator.GetPercent(), 100u);
}

} // namespace

namespace {

// Answers Retry once and meanwhile puts another disc in: the old disc's folder still exists,
// renamed, so that a comparison that kept reading it would find the difference again.
struct DiscChanger : win::MessageBoxHandler {
    qvtest::TestMachine* pMachine = nullptr;
    int nShown = 0;
    int Show(const win::MessageBoxRequest&) override {
        // A second box means the retry still saw the old disc. Abort then makes Run throw and the
        // test fail, where another Retry could go round forever.
        if (++nShown > 1) return win::IDABORT;
        std::filesystem::rename(pMachine->HostPath(L"D:\\Disc"), pMachine->HostPath(L"D:\\Old"));
        pMachine->WriteFile(L"D:\\Disc\\sub\\a.txt", "same");
        pMachine->WriteFile(L"D:\\Disc\\sub\\b.txt", "same");
        return win::IDRETRY;
    }
};

TEST(FileComparator, RetryReadsTheDiscPutBackAndNotTheFoldersReadBefore) {
    qvtest::TestMachine l_machine;
    for (const wchar_t* l_psz : {L"sub\\a.txt", L"sub\\b.txt"})
        l_machine.WriteFile(std::wstring(L"C:\\Temp\\CD\\") + l_psz, "same");
    // The difference lies in a subfolder, so the comparator has already read from D:\Disc\sub when
    // the disc changes.
    l_machine.WriteFile(L"D:\\Disc\\sub\\a.txt", "diff");
    l_machine.WriteFile(L"D:\\Disc\\sub\\b.txt", "same");
    auto l_pChanger = std::make_shared<DiscChanger>();
    l_pChanger->pMachine = &l_machine;
    auto l_pPrevious = win::SetMessageBoxHandler(l_pChanger);
    std::atomic<bool> l_bCancel{false};
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &l_bCancel);
    EXPECT_NO_THROW(l_comparator.Run());
    win::SetMessageBoxHandler(l_pPrevious);
    EXPECT_EQ(l_pChanger->nShown, 1);
    EXPECT_EQ(l_comparator.GetPercent(), 100u);
}

TEST(FileComparator, DiscNamesInAnotherCaseAreTheSameFiles) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Temp\\CD\\Sub\\Data.txt", "same");
    // The source listing gives Sub\Data.txt, and the disc file written as SUB\DATA.TXT has to be
    // found for it, since Windows file names ignore case.
    l_machine.WriteFile(L"D:\\Disc\\SUB\\DATA.TXT", "same");
    std::atomic<bool> l_bCancel{false};
    burn::FileComparator l_comparator(L"D:\\Disc\\", L"C:\\Temp\\CD\\", &l_bCancel);
    EXPECT_NO_THROW(l_comparator.Run()); // a box would fail the run: none is expected
    EXPECT_EQ(l_comparator.GetPercent(), 100u);
}

} // namespace
