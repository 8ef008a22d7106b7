/*
 * Burns staged folders with burn::BurnImapi on a simulated machine and checks the error text, the
 * idle state afterwards and what the disc then holds. A test first builds the machine, then writes
 * files under C:\Temp\qvn1, then burns through qvtest::BurnFailure, which gives the failure's text
 * or an empty string on success. The disc is looked at in two ways: as the image file on the host
 * and as files on the simulated drive. A derived burner steps in between write and comparison to
 * damage the image, and the size rule of burn::CFileObject is tested by itself.
 */
#include "burn/imapi/BurnImapi.h"
#include "burn/imapi/CFileObject.h"
#include "tests/burn/BurnFailure.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/burn/DiscView.h"
#include "win/burn/Recorders.h"
#include "win/core/Handles.h"
#include "win/fs/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

class BurnImapiTest : public ::testing::Test {
protected:
    // Must run before files are staged, since it creates the machine they are written to. The
    // extra text goes into the recorder's ini as further keys, for instance a capacity or a write
    // fault. Tests that need other drives build m_pMachine themselves and then have to repeat the
    // burner settings they use. Polling every millisecond keeps the waits of a burn short.
    void Machine(const std::string& p_strMedia, const std::string& p_strExtra = "") {
        m_pMachine =
            std::make_unique<qvtest::TestMachine>(qvtest::RecorderIni(p_strMedia, p_strExtra));
        m_burner.SetSourceFolder(L"C:\\Temp\\qvn1\\");
        m_burner.SetVolumeName(L"BACKUP");
        m_burner.SetPollMilliseconds(1);
    }
    std::unique_ptr<qvtest::TestMachine> m_pMachine;
    // Declared after the machine, so it is destroyed first, while the machine still exists. It is
    // also constructed before any machine is there, as m_pMachine stays null until the test sets
    // it.
    burn::BurnImapi m_burner;
};

TEST_F(BurnImapiTest, BurnsTheStagingFolderAndVerifiesTheDisc) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Autorun.inf",
                          "[autorun]\r\nOPEN=wscript CDAutorun.vbs\r\n");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\empty.txt", "");
    // A moderately large file here; the benchmark burns one of several hundred MB.
    std::string l_strLarge(6 * 1024 * 1024 + 123, '\0');
    // Puts the block's number, modulo 256, at the start of each 4096-byte block. Blocks less than
    // 1 MB apart therefore differ, and a lost or swapped block cannot pass as its neighbour, as it
    // would in a file of zeros.
    for (size_t l_i = 0; l_i < l_strLarge.size(); l_i += 4096)
        l_strLarge[l_i] = static_cast<char>(l_i / 4096);
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Große Datei.bin", l_strLarge);
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Linie 4\\Données\\Rezept Nr 1.ini",
                          std::string(70000, 'r'));
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Linie 4\\Ordner mit Ümlaut\\x.dat",
                          std::string(3000, 'x'));
    std::atomic<bool> l_bStop{false};
    std::set<std::wstring> l_texts;
    // Plays the part of a window that shows the progress: it asks for the text from a second
    // thread while the burn runs. The set belongs to this thread until the join, after which the
    // test may read it without a lock.
    std::thread l_monitor([&] {
        while (!l_bStop) {
            if (m_burner.IsBusy()) l_texts.insert(m_burner.GetMessages());
            std::this_thread::yield();
        }
    });
    // The result is kept and asserted only after the join. A failing ASSERT returns from the test
    // at once, and destroying a thread that is still joinable would end the whole process.
    std::string l_strError = qvtest::BurnFailure(m_burner);
    l_bStop = true;
    l_monitor.join();
    ASSERT_EQ(l_strError, "");

    // Path and size of each entry, with -1 for a folder. The sizes are those of the staged bytes:
    // Autorun.inf has 11 bytes in its first line and 28 in its second, line ends included, which
    // makes 39.
    std::map<std::string, long long> l_expected = {
        {"/Autorun.inf", 39},
        {"/empty.txt", 0},
        {"/Große Datei.bin", 6 * 1024 * 1024 + 123},
        {"/Linie 4", -1},
        {"/Linie 4/Données", -1},
        {"/Linie 4/Données/Rezept Nr 1.ini", 70000},
        {"/Linie 4/Ordner mit Ümlaut", -1},
        {"/Linie 4/Ordner mit Ümlaut/x.dat", 3000},
    };
    EXPECT_EQ(qvtest::ListImage(win::burn::ImageHostPath(L'F')), l_expected);
    EXPECT_FALSE(m_burner.IsBusy());
    EXPECT_EQ(m_burner.GetMessages(), L"");
    // Which texts the monitor catches depends on timing, so they are checked against the known
    // ones and none is required. The empty text is allowed because the burn can end between the
    // monitor's calls of IsBusy and GetMessages.
    for (const std::wstring& l_str : l_texts) {
        const bool l_bKnown =
            l_str.empty() || l_str == L"Burning!" || l_str.rfind(L"Adding ", 0) == 0 ||
            l_str.rfind(L"Comparing files ", 0) == 0 || l_str == L"Initializing hardware!" ||
            l_str == L"Calibrating power!" || l_str == L"Writing data!" ||
            l_str == L"Finalization" || l_str == L"Completed";
        EXPECT_TRUE(l_bKnown) << std::string(l_str.begin(), l_str.end());
    }
}

TEST_F(BurnImapiTest, SourceFolderChecksComeFirst) {
    Machine("DVD+R");
    // Machine() sets the source folder but nothing has been staged yet, so the folder does not
    // exist.
    EXPECT_EQ(qvtest::BurnFailure(m_burner), "Folder not found!");
    m_pMachine->WriteFile(L"C:\\Temp\\file.txt", "x");
    m_burner.SetSourceFolder(L"C:\\Temp\\file.txt");
    EXPECT_EQ(qvtest::BurnFailure(m_burner), "Not a directory!");
    EXPECT_FALSE(m_burner.IsBusy());
}

TEST_F(BurnImapiTest, ASourceFolderWithSlashesBurnsLikeOneWithBackslashes) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\sub\\a.txt", "a");
    m_burner.SetSourceFolder(L"C:/Temp/qvn1/");
    EXPECT_EQ(qvtest::BurnFailure(m_burner), "");
    EXPECT_EQ(m_pMachine->ReadFile(L"F:\\sub\\a.txt"), "a");
}

TEST_F(BurnImapiTest, NoDiscGivesTheWriteErrorAndLeavesTheBurnerIdle) {
    Machine("none");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\a.txt", "a");
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and leaves what follows the code open.
    EXPECT_EQ(
        qvtest::BurnFailure(m_burner).rfind("IDiscFormat2Data->Write Failed! Error:0xc0aa0202", 0),
        0u);
    EXPECT_FALSE(m_burner.IsBusy());
    EXPECT_EQ(m_burner.GetMessages(), L"");
}

TEST_F(BurnImapiTest, AReaderOnlyMachineHasNoSupportedRecorder) {
    // Machine() would add a recorder, so the plain default machine is built here and the burner is
    // set up by hand.
    m_pMachine = std::make_unique<qvtest::TestMachine>();
    m_burner.SetSourceFolder(L"C:\\Temp\\qvn1");
    m_burner.SetPollMilliseconds(1);
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\a.txt", "a");
    EXPECT_EQ(qvtest::BurnFailure(m_burner), "Recorder not supported");
}

TEST_F(BurnImapiTest, ADiscTooSmallFailsBeforeWriting) {
    Machine("CD-R", "Capacity=1048576\n");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\big.bin", std::string(2 * 1024 * 1024, 'b'));
    // The capacity of 1048576 bytes is the 1 MB of the message. The file is exactly 2 MB, yet 3 MB
    // are reported: the figure covers more than the bare file data.
    EXPECT_EQ(qvtest::BurnFailure(m_burner),
              "The backup (3 MB) does not fit on the disc (1 MB free)!");
    // No image file on the host shows that the size was checked before anything was written.
    EXPECT_FALSE(std::filesystem::exists(win::burn::ImageHostPath(L'F')));
}

TEST_F(BurnImapiTest, AnUnreadableFileFailsTheBurnByName) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Linie\\locked.dat", "x");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\top.dat", "y");
    for (const wchar_t* l_pszLocked :
         {L"C:\\Temp\\qvn1\\Linie\\locked.dat", L"C:\\Temp\\qvn1\\top.dat"}) {
        // Share mode 0 makes other attempts to open the file fail as long as this handle is open.
        // The handle is closed before the next round, so that one file at a time is locked and the
        // error can name only that one. One file lies in a subfolder and one at the top.
        win::HANDLE l_h = win::CreateFile(l_pszLocked, win::GENERIC_READ | win::GENERIC_WRITE, 0,
                                          nullptr, win::OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
        std::string l_strError = qvtest::BurnFailure(m_burner);
        win::CloseHandle(l_h);
        EXPECT_NE(l_strError.find(std::string(l_pszLocked, l_pszLocked + std::wcslen(l_pszLocked))),
                  std::string::npos)
            << l_strError;
        EXPECT_FALSE(m_burner.IsBusy());
    }
}

TEST_F(BurnImapiTest, AWriteThatFailsPartWayReportsTheWriteError) {
    // The limit lies well below the size of the file, so the write begins and then breaks off.
    Machine("DVD-R", "FailWriteAfter=32768\n");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\big.bin", std::string(512 * 1024, 'b'));
    EXPECT_EQ(
        qvtest::BurnFailure(m_burner).rfind("IDiscFormat2Data->Write Failed! Error:0xc0aa02ff", 0),
        0u);
}

TEST_F(BurnImapiTest, TheRecorderIsTheOneOfTheTargetDrive) {
    // F: is a plain reader, G: the recorder.
    m_pMachine =
        std::make_unique<qvtest::TestMachine>("[Drives]\nG=cdrom\n[Recorder G]\nMedia=DVD+R\n");
    m_burner.SetSourceFolder(L"C:\\Temp\\qvn1");
    m_burner.SetPollMilliseconds(1);
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\a.txt", "a");
    m_burner.SetTargetDrive(L"G:\\");
    EXPECT_EQ(qvtest::BurnFailure(m_burner), "");
    EXPECT_EQ(m_pMachine->ReadFile(L"G:\\a.txt"), "a");
    // H: is not among the drives in the ini text, so there is no recorder to match it.
    m_burner.SetTargetDrive(L"H:\\");
    EXPECT_EQ(qvtest::BurnFailure(m_burner), "No burner available!");
}

// Damages the disc after the write, before the comparison reads it.
class DamagingBurner : public burn::BurnImapi {
public:
    // Changes the first byte of the file's content in the image, then runs the real comparison.
    // The image must be closed before the view is refreshed, so that the new byte has reached the
    // file by then. A failing ASSERT leaves this method before the comparison, and the burn then
    // misses the box that the test expects.
    void CompareFiles() override {
        std::fstream l_image(win::burn::ImageHostPath(L'F'),
                             std::ios::in | std::ios::out | std::ios::binary);
        // The buffer iterators read to the end without setting the stream's eof state, so seekp
        // below works without a clear().
        std::string l_strAll((std::istreambuf_iterator<char>(l_image)), {});
        size_t l_nAt = l_strAll.find("PAYLOADPAYLOAD");
        ASSERT_NE(l_nAt, std::string::npos);
        l_image.seekp(static_cast<std::streamoff>(l_nAt));
        l_image.put('X');
        l_image.close();
        ASSERT_EQ(win::burn::RefreshDiscView(L'F'), 0u);
        burn::BurnImapi::CompareFiles();
    }
};

TEST_F(BurnImapiTest, TheComparisonReadsTheDiscAndFindsAChangedByte) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\qvn1\\sub\\data.bin", "PAYLOADPAYLOAD");
    qvtest::ScriptedBoxes l_boxes;
    // The box must name the file by its path on F:, the disc's copy. Abort as the answer ends the
    // burn with "Canceled!".
    l_boxes.Expect(L"F:\\sub\\data.bin", win::IDABORT);
    DamagingBurner l_burner;
    l_burner.SetSourceFolder(L"C:\\Temp\\qvn1\\");
    l_burner.SetPollMilliseconds(1);
    EXPECT_EQ(qvtest::BurnFailure(l_burner), "Canceled!");
    EXPECT_FALSE(l_burner.IsBusy());
}

TEST(CFileObject, SizeOnDiscCountsAnExtraSector) {
    qvtest::TestMachine l_machine;
    struct Case {
        size_t nBytes;
        unsigned long long nOnDisc;
    };
    // A file with content takes its whole sectors of 2048 bytes plus one more: 5000 bytes hold 2
    // whole sectors, so 3 count, or 6144. At 2048 bytes the extra sector comes on top of a full
    // one, which gives 4096. An empty file counts as 0.
    for (const Case& l_c :
         {Case{0, 0}, Case{1, 2048}, Case{2047, 2048}, Case{2048, 4096}, Case{5000, 6144}}) {
        l_machine.WriteFile(L"C:\\Temp\\f.bin", std::string(l_c.nBytes, 'f'));
        EXPECT_EQ(burn::CFileObject(L"C:\\Temp\\f.bin").GetSizeOnDisc(), l_c.nOnDisc) << l_c.nBytes;
    }
    // A missing file gives 0 as well, so the size alone does not tell it from an empty one.
    EXPECT_EQ(burn::CFileObject(L"C:\\Temp\\missing.bin").GetSizeOnDisc(), 0u);
}

} // namespace
