/*
 * Tests burning below the COM layer: a folder is built into an image, the image is written to
 * drive F:, and the disc is then read back as a drive or as the image file behind it. The fixture
 * holds the machine, the builder and the last error text, and a test calls Machine first, then
 * fills C:\Temp\CD, then Build, then Write. Source files are opened when the tree is added and
 * read again during the write, so some failures appear in Build and others only in Write. Besides
 * the plain burn the tests cover names, sizes, locked and changing files, cancelling, erasing and
 * refreshing the view.
 */
#include "tests/support/BurnFixture.h"
#include "win/burn/DiscView.h"
#include "win/burn/DiscWriter.h"
#include "win/burn/ImageBuilder.h"
#include "win/burn/Recorders.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/fs/Files.h"
#include "win/fs/Volumes.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace win::burn;
using win::DWORD;
using win::ULONGLONG;

class RecorderTest : public ::testing::Test {
protected:
    // Gives the test a new machine with the named disc in drive F:; p_strExtra adds lines to the
    // recorder's settings. Tests with a table call it once per row, so that no row meets the disc
    // a former row has written.
    void Machine(const std::string& p_strMedia, const std::string& p_strExtra = "") {
        // The assignment below would not do this in time: make_unique builds the new machine
        // before the old one is released.
        m_pMachine.reset(); // its end detaches the machine: before the next one attaches
        m_pMachine =
            std::make_unique<qvtest::TestMachine>(qvtest::RecorderIni(p_strMedia, p_strExtra));
    }
    // Builds the image of C:\Temp\CD.
    DWORD Build(std::shared_ptr<ImageStream>& p_pImage, ULONGLONG p_nLimit = 0) {
        // Kept as a member, not a local, so that a test can ask for ErrorPath and ErrorText after
        // the build has failed. Each call starts a new builder, free of the entries and errors of
        // the last.
        m_pBuilder = std::make_unique<ImageBuilder>();
        m_pBuilder->SetVolumeName(L"BACKUP");
        m_pBuilder->SetSizeLimit(p_nLimit);
        // A failure while the tree is added comes back through the same result as one from Build,
        // so a test that expects an error does not tell the two apart.
        if (DWORD l_dw = m_pBuilder->AddTree(L"", L"C:\\Temp\\CD", false)) return l_dw;
        return m_pBuilder->Build(p_pImage);
    }
    // Writes the image to F: and leaves the failure's text in m_strError. With p_pActions the
    // steps are recorded, each run of equal steps as one entry; with null, progress is ignored.
    DWORD Write(ImageSource& p_image, std::vector<WriteAction>* p_pActions = nullptr) {
        WriteOptions l_options;
        l_options.nPollMs = 5;
        l_options.onProgress = [p_pActions](const WriteProgress& p_progress) {
            if (p_pActions && (p_pActions->empty() || p_pActions->back() != p_progress.action))
                p_pActions->push_back(p_progress.action);
        };
        return WriteImage(L'F', p_image, l_options, m_strError);
    }
    std::unique_ptr<qvtest::TestMachine> m_pMachine;
    std::unique_ptr<ImageBuilder> m_pBuilder;
    std::wstring m_strError;
};

TEST_F(RecorderTest, ListsEveryCdRomDriveAndDescribesItsDisc) {
    Machine("DVD+R", "Capacity=1000000\n");
    std::vector<RecorderInfo> l_list = ListRecorders();
    ASSERT_EQ(l_list.size(), 1u);
    EXPECT_EQ(l_list[0].cLetter, L'F');
    EXPECT_TRUE(l_list[0].bWriter);
    EXPECT_EQ(l_list[0].VolumePath(), L"F:\\");
    EXPECT_EQ(l_list[0].strProduct, L"DVDRW TEST");
    MediaInfo l_media;
    // The drive letter is given in small form here and must be accepted.
    ASSERT_EQ(GetMediaInfo(L'f', l_media), win::ERROR_SUCCESS);
    EXPECT_EQ(l_media.kind, MediaKind::DvdPlusR);
    // 1,000,000 bytes hold 488 full sectors of 2,048, and 488 * 2,048 is 999,424; the started
    // sector does not count.
    EXPECT_EQ(l_media.nCapacityBytes, 999424u); // whole sectors
    EXPECT_TRUE(l_media.bBlank);
    // C: is a drive, but no disc drive.
    EXPECT_EQ(GetMediaInfo(L'C', l_media), win::ERROR_INVALID_DRIVE);
}

TEST_F(RecorderTest, BurnsAValidIsoAndJolietImageAndTheDriveShowsItsFiles) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\Read me.txt", "hello disc");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\empty.dat", "");
    // 5,000 bytes fill two sectors and part of a third, so this file also checks that the padding
    // at its end does not become part of it.
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\Grüße Ordner\\Äpfel und Öl.ini", std::string(5000, 'x'));
    m_pMachine->MakeDir(L"C:\\Temp\\CD\\Leer");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS) << m_pBuilder->ErrorPath();
    std::vector<WriteAction> l_actions;
    ASSERT_EQ(Write(*l_pImage, &l_actions), win::ERROR_SUCCESS) << m_strError;

    // A folder is listed with -1 and a file with its length, so an empty file (0) and an empty
    // folder cannot be taken for each other.
    std::map<std::string, long long> l_expected = {
        {"/Read me.txt", 10},  {"/empty.dat", 0},
        {"/Grüße Ordner", -1}, {"/Grüße Ordner/Äpfel und Öl.ini", 5000},
        {"/Leer", -1},
    };
    // Compares the complete listing of the image file itself, so an entry too many fails as well
    // as one missing. The reads below go through drive F: instead.
    EXPECT_EQ(qvtest::ListImage(ImageHostPath(L'F')), l_expected);
    EXPECT_TRUE(m_pMachine->ReadFile(L"F:\\Grüße Ordner\\Äpfel und Öl.ini") ==
                std::string(5000, 'x'));
    EXPECT_EQ(m_pMachine->ReadFile(L"F:\\Read me.txt"), "hello disc");
    ASSERT_FALSE(l_actions.empty());
    EXPECT_EQ(l_actions.front(), WriteAction::ValidatingMedia);
    EXPECT_EQ(l_actions.back(), WriteAction::Completed);

    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    EXPECT_FALSE(l_media.bBlank);
    EXPECT_EQ(l_media.strLabel, L"BACKUP");
    wchar_t l_szLabel[40] = {};
    ASSERT_TRUE(
        win::GetVolumeInformation(L"F:\\", l_szLabel, 40, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(l_szLabel, L"BACKUP");
    // A closed write-once disc takes nothing more.
    std::shared_ptr<ImageStream> l_pAgain;
    // Building needs nothing from the disc, so it still succeeds; it is the write that is refused.
    ASSERT_EQ(Build(l_pAgain), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pAgain), win::ERROR_WRITE_PROTECT);
}

TEST_F(RecorderTest, AnImageReadInBlocksThatOverrunItsEndGivesItsLastBytes) {
    Machine("DVD+R");
    // 300,000 bytes leave an image that no 1 MiB read ends evenly.
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\last.bin", std::string(300000, 'z'));
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    const std::string l_strImage = m_pMachine->HostPath(L"C:\\Temp\\image.iso");
    {
        // The inner block closes the stream, so that all bytes are in the file before its size is
        // taken and it is unpacked.
        std::ofstream l_out(l_strImage, std::ios::binary);
        std::vector<char> l_buffer(1 << 20);
        DWORD l_nRead = 0;
        do {
            // The buffer's full 1,048,576 bytes are asked for each time, and l_nRead says how many
            // came. Only those are written out, since the rest of the buffer is not part of the
            // image. Reading at the end is a success with a count of 0, which ends the loop.
            ASSERT_EQ(l_pImage->Read(l_buffer.data(), static_cast<DWORD>(l_buffer.size()), l_nRead,
                                     m_strError),
                      win::ERROR_SUCCESS)
                << m_strError;
            l_out.write(l_buffer.data(), l_nRead);
        } while (l_nRead > 0);
    }
    // A short last read that was lost or padded shows up here; the comparison of the unpacked tree
    // below then checks the content.
    EXPECT_EQ(std::filesystem::file_size(l_strImage), l_pImage->Size());
    const std::string l_strOut = m_pMachine->HostPath(L"C:\\Temp\\out");
    ASSERT_TRUE(qvtest::ExtractImage(l_strImage, l_strOut));
    EXPECT_TRUE(qvtest::TreeDifferences(m_pMachine->HostPath(L"C:\\Temp\\CD"), l_strOut).empty());
}

TEST_F(RecorderTest, NoDiscAndReaderAreRefusedBeforeWriting) {
    Machine("none");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\a.txt", "a");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_NO_MEDIA_IN_DRIVE);
    EXPECT_EQ(InsertMedia(L'F', MediaKind::BdR), win::ERROR_SUCCESS);
    // The same image is offered a second time, so this also shows that the first refusal did not
    // use it up. A disc is now present, and the reason changes from no media to a kind the
    // recorder cannot write.
    EXPECT_EQ(Write(*l_pImage), win::ERROR_NOT_SUPPORTED) << "the recorder writes no BD";
}

TEST_F(RecorderTest, AFileThatCannotBeReadFailsTheImageByName) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\sub\\locked.txt", "secret");
    // Share mode 0 keeps everyone else from opening the file while l_h is open. The handle must
    // therefore stay open until Build has run.
    win::HANDLE l_h = win::CreateFile(L"C:\\Temp\\CD\\sub\\locked.txt", win::GENERIC_READ, 0,
                                      nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
    std::shared_ptr<ImageStream> l_pImage;
    EXPECT_EQ(Build(l_pImage), win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(m_pBuilder->ErrorPath(), L"C:\\Temp\\CD\\sub\\locked.txt");
    win::CloseHandle(l_h);
}

TEST_F(RecorderTest, ANameTheDiscCannotHoldExactlyFailsByNameBeforeTheImageIsMade) {
    struct Case {
        // Shown with SCOPED_TRACE, so a failed check says which row it belongs to.
        const char* what;
        std::vector<std::wstring> files; // below C:\Temp\CD
        DWORD error;
        const wchar_t* why; // part of the failure's text
    };
    const std::wstring k103(103, L'k');
    // The names of 103 and 104 characters mark both sides of the limit, for a file and, at 103,
    // for a folder too. In the rows that succeed, why is empty and not looked at.
    const Case kCases[] = {
        {"the longest names", {k103 + L"\\" + std::wstring(103, L'n')}, win::ERROR_SUCCESS, L""},
        {"letters beyond ASCII", {L"\u0416\u20ac\u00c4 \u03a9.txt"}, win::ERROR_SUCCESS, L""},
        {"one character too many",
         {std::wstring(104, L'n')},
         win::ERROR_FILENAME_EXCED_RANGE,
         L"too long"},
        {"a semicolon", {L"Rezept;2.ini"}, win::ERROR_INVALID_NAME, L"\";\""},
        {"a semicolon in a folder's name", {L"Linie;4\\a.ini"}, win::ERROR_INVALID_NAME, L"\";\""},
        {"a character beyond U+FFFF", {L"Foto \U0001F600.jpg"}, win::ERROR_INVALID_NAME, L"U+FFFF"},
        {"two files that differ in case only",
         {L"Rezept.ini", L"REZEPT.INI"},
         win::ERROR_ALREADY_EXISTS,
         L"only in case"},
        {"a folder and a file that differ in case only",
         {L"Daten\\a.ini", L"DATEN"},
         win::ERROR_ALREADY_EXISTS,
         L"only in case"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Machine("DVD+R");
        // Each file holds its own name as its bytes. After the burn that shows not only that the
        // name is there but that it leads to the right file.
        for (const std::wstring& l_strFile : c.files)
            m_pMachine->WriteFile(L"C:\\Temp\\CD\\" + l_strFile, win::text::WideToUtf8(l_strFile));
        std::shared_ptr<ImageStream> l_pImage;
        const DWORD l_dw = Build(l_pImage);
        EXPECT_EQ(l_dw, c.error) << win::text::WideToUtf8(m_pBuilder->ErrorText());
        if (l_dw == win::ERROR_SUCCESS) {
            ASSERT_EQ(Write(*l_pImage), win::ERROR_SUCCESS) << win::text::WideToUtf8(m_strError);
            // On the disc under its own name, with its own bytes.
            for (const std::wstring& l_strFile : c.files)
                EXPECT_EQ(m_pMachine->ReadFile(L"F:\\" + l_strFile),
                          win::text::WideToUtf8(l_strFile));
            continue;
        }
        // The failure names one of the entries and says why.
        bool l_bNamed = false;
        for (const std::wstring& l_strFile : c.files) {
            // The entry right below CD is the one expected in ErrorPath: for Linie;4\a.ini that is
            // the folder Linie;4. A name without a backslash gives npos, and substr then returns
            // all of it.
            const std::wstring l_strTop = l_strFile.substr(0, l_strFile.find(L'\\'));
            // Any entry of the row will do, because when two names collide either one may be
            // reported.
            l_bNamed = l_bNamed || m_pBuilder->ErrorPath() == L"C:\\Temp\\CD\\" + l_strTop;
        }
        EXPECT_TRUE(l_bNamed) << win::text::WideToUtf8(m_pBuilder->ErrorPath());
        EXPECT_NE(m_pBuilder->ErrorText().find(c.why), std::wstring::npos)
            << win::text::WideToUtf8(m_pBuilder->ErrorText());
    }
}

TEST_F(RecorderTest, AFileThatChangesItsLengthAfterTheTreeFailsTheWriteByName) {
    struct Case {
        const char* what;
        std::string later; // the file's bytes once the tree is made
        const wchar_t* why;
    };
    // The tree is made with 5,000 bytes; the file then has 5,008 or 100, so it misses its recorded
    // length once on each side.
    const Case kCases[] = {
        {"grown", std::string(5000, 'r') + "appended", L"grew"},
        {"shrunk", std::string(100, 'r'), L"shrank"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Machine("DVD+R");
        m_pMachine->WriteFile(L"C:\\Temp\\CD\\Linie\\Rezept.log", std::string(5000, 'r'));
        // The fixture's Build adds the tree and builds in one go. Here the file has to change
        // between the two steps, so the test uses a builder of its own.
        ImageBuilder l_builder;
        ASSERT_EQ(l_builder.AddTree(L"", L"C:\\Temp\\CD", false), win::ERROR_SUCCESS);
        m_pMachine->WriteFile(L"C:\\Temp\\CD\\Linie\\Rezept.log", c.later);
        std::shared_ptr<ImageStream> l_pImage;
        // The change goes unnoticed at this point. The mismatch comes out when the write reads the
        // file's data.
        ASSERT_EQ(l_builder.Build(l_pImage), win::ERROR_SUCCESS);
        EXPECT_NE(Write(*l_pImage), win::ERROR_SUCCESS);
        EXPECT_NE(m_strError.find(L"C:\\Temp\\CD\\Linie\\Rezept.log"), std::wstring::npos)
            << win::text::WideToUtf8(m_strError);
        EXPECT_NE(m_strError.find(c.why), std::wstring::npos) << win::text::WideToUtf8(m_strError);
        // The failed write must not leave the file on the disc as if it were whole.
        EXPECT_FALSE(m_pMachine->Exists(L"F:\\Linie\\Rezept.log"));
    }
}

TEST_F(RecorderTest, AnImageLargerThanTheDiscFailsBeforeWriting) {
    // The disc holds 1 MiB, and the file below is twice that, so it cannot fit however small the
    // image's own structures are.
    Machine("CD-R", "Capacity=1048576\n");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\big.bin", std::string(2 * 1024 * 1024, 'b'));
    std::shared_ptr<ImageStream> l_pImage;
    // With the disc's space as the builder's limit, the entry that does not fit is named.
    EXPECT_EQ(Build(l_pImage, 1048576), win::ERROR_DISK_FULL);
    // A limit given to the builder pays off here: it can name the entry, while the writer sees
    // just an image that is too long.
    EXPECT_EQ(m_pBuilder->ErrorPath(), L"C:\\Temp\\CD\\big.bin");
    // Without it the writer refuses before the disc is touched.
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_DISK_FULL);
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    // The disc is still blank and no image file stands behind the drive, so the refusal came
    // before the first byte and the disc can still be used.
    EXPECT_TRUE(l_media.bBlank);
    EXPECT_FALSE(std::filesystem::exists(ImageHostPath(L'F')));
}

TEST_F(RecorderTest, AWriteThatFailsPartWayLeavesAnUnusableDisc) {
    // The recorder fails after 64 KiB, well inside the 1 MiB file, so the write is under way when
    // it breaks off.
    Machine("DVD-R", "FailWriteAfter=65536\n");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\big.bin", std::string(1024 * 1024, 'b'));
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_WRITE_FAULT);
    EXPECT_FALSE(m_strError.empty());
    EXPECT_FALSE(m_pMachine->Exists(L"F:\\big.bin"));
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    // Unlike a refusal, a write that broke off has used up the disc, and it no longer counts as
    // blank.
    EXPECT_FALSE(l_media.bBlank);
}

TEST_F(RecorderTest, ACancelledWriteStopsAndTheRecorderTakesTheNextWrite) {
    // A recorder that takes a second for the image: the cancel comes at the first progress.
    Machine("DVD+R", "WriteRate=2097152\n");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\big.bin", std::string(2 * 1024 * 1024, 'b'));
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    // Atomic because WriteImage watches it through pCancel while the progress callback sets it.
    std::atomic<bool> l_bCancel{false};
    // The options are filled in here and not by the fixture's Write, which has no way to pass a
    // cancel flag.
    WriteOptions l_options;
    l_options.nPollMs = 5;
    l_options.pCancel = &l_bCancel;
    l_options.onProgress = [&](const WriteProgress& p_progress) {
        // Waits for the data step, so the cancel arrives after validation, when the disc is
        // already being written.
        if (p_progress.action == WriteAction::WritingData) l_bCancel = true;
    };
    EXPECT_EQ(WriteImage(L'F', *l_pImage, l_options, m_strError), win::ERROR_CANCELLED);
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    EXPECT_FALSE(l_media.bBlank); // a write-once disc is spent, however little it took
    // The image file on the host is shorter than the full image, so the write really stopped early
    // and did not just report a cancel at its end.
    EXPECT_LT(std::filesystem::file_size(ImageHostPath(L'F')), l_pImage->Size());

    // The spent disc cannot take another write, so a new one goes in. The full write that follows
    // shows that the cancelled one did not leave the recorder busy.
    ASSERT_EQ(InsertMedia(L'F', MediaKind::DvdPlusR), win::ERROR_SUCCESS);
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    ASSERT_EQ(Write(*l_pImage), win::ERROR_SUCCESS) << win::text::WideToUtf8(m_strError);
    EXPECT_EQ(m_pMachine->ReadFile(L"F:\\big.bin"), std::string(2 * 1024 * 1024, 'b'));
}

TEST_F(RecorderTest, ErasingMakesARewritableDiscBlankAndRefusesOthers) {
    Machine("CD-RW");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\a.txt", "a");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    ASSERT_EQ(Write(*l_pImage), win::ERROR_SUCCESS) << m_strError;
    // Proves that there is something to erase; without it the check after EraseMedia would pass on
    // a disc that was never written.
    EXPECT_TRUE(m_pMachine->Exists(L"F:\\a.txt"));
    DWORD l_nSeconds = 0;
    EXPECT_EQ(EstimateEraseSeconds(L'F', true, l_nSeconds), win::ERROR_SUCCESS);
    EXPECT_GT(l_nSeconds, 0u);
    EXPECT_EQ(EraseMedia(L'F', true), win::ERROR_SUCCESS);
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    EXPECT_TRUE(l_media.bBlank);
    EXPECT_FALSE(m_pMachine->Exists(L"F:\\a.txt"));
    // A write-once disc takes the place of the rewritable one, and the same erase call must now be
    // refused.
    InsertMedia(L'F', MediaKind::DvdPlusR);
    EXPECT_EQ(EraseMedia(L'F', true), win::ERROR_INVALID_DATA);
}

TEST_F(RecorderTest, TheViewIsReadFromTheImageNotFromTheSource) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\data.txt", "AAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    ASSERT_EQ(Write(*l_pImage), win::ERROR_SUCCESS) << m_strError;
    // Change one byte of the file's data inside the image, then look again.
    std::fstream l_image(ImageHostPath(L'F'), std::ios::in | std::ios::out | std::ios::binary);
    // The file is opened in binary mode, so a position in this string is also the offset of the
    // byte in the image.
    std::string l_strAll((std::istreambuf_iterator<char>(l_image)), {});
    size_t l_nAt = l_strAll.find("AAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    ASSERT_NE(l_nAt, std::string::npos);
    // Three past the start is the fourth byte, which makes the text begin with AAAB. Replacing a
    // byte leaves the length and every offset in the image as they were.
    l_image.seekp(static_cast<std::streamoff>(l_nAt + 3));
    l_image.put('B');
    // Closing brings the changed byte into the file before the view is read from it again.
    l_image.close();
    ASSERT_EQ(RefreshDiscView(L'F'), win::ERROR_SUCCESS);
    // The source file still holds nothing but A, so the B can only come from the image.
    EXPECT_EQ(m_pMachine->ReadFile(L"F:\\data.txt"), "AAABAAAAAAAAAAAAAAAAAAAAAAAA");
}

} // namespace
