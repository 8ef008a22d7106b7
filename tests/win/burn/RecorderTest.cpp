#include "tests/support/BurnFixture.h"
#include "win/burn/DiscView.h"
#include "win/burn/DiscWriter.h"
#include "win/burn/ImageBuilder.h"
#include "win/burn/Recorders.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/fs/Files.h"
#include "win/fs/Volumes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace win::burn;
using win::DWORD;
using win::ULONGLONG;

class RecorderTest : public ::testing::Test {
protected:
    void Machine(const std::string& p_strMedia, const std::string& p_strExtra = "") {
        m_pMachine =
            std::make_unique<qvtest::TestMachine>(qvtest::RecorderIni(p_strMedia, p_strExtra));
    }
    // Builds the image of C:\Temp\CD.
    DWORD Build(std::shared_ptr<ImageStream>& p_pImage, ULONGLONG p_nLimit = 0) {
        m_pBuilder = std::make_unique<ImageBuilder>();
        m_pBuilder->SetVolumeName(L"BACKUP");
        m_pBuilder->SetSizeLimit(p_nLimit);
        if (DWORD l_dw = m_pBuilder->AddTree(L"", L"C:\\Temp\\CD", false)) return l_dw;
        return m_pBuilder->Build(p_pImage);
    }
    DWORD Write(ImageSource& p_image, std::vector<WriteAction>* p_pActions = nullptr) {
        WriteOptions l_options;
        l_options.strVolumeLabel = L"BACKUP";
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
    ASSERT_EQ(GetMediaInfo(L'f', l_media), win::ERROR_SUCCESS);
    EXPECT_EQ(l_media.kind, MediaKind::DvdPlusR);
    EXPECT_EQ(l_media.nCapacityBytes, 999424u); // whole sectors
    EXPECT_TRUE(l_media.bBlank);
    EXPECT_EQ(GetMediaInfo(L'C', l_media), win::ERROR_INVALID_DRIVE);
}

TEST_F(RecorderTest, BurnsAValidIsoAndJolietImageAndTheDriveShowsItsFiles) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\Read me.txt", "hello disc");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\empty.dat", "");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\Grüße Ordner\\Äpfel und Öl.ini", std::string(5000, 'x'));
    m_pMachine->MakeDir(L"C:\\Temp\\CD\\Leer");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS) << m_pBuilder->ErrorPath();
    std::vector<WriteAction> l_actions;
    ASSERT_EQ(Write(*l_pImage, &l_actions), win::ERROR_SUCCESS) << m_strError;

    std::map<std::string, long long> l_expected = {
        {"/Read me.txt", 10},  {"/empty.dat", 0},
        {"/Grüße Ordner", -1}, {"/Grüße Ordner/Äpfel und Öl.ini", 5000},
        {"/Leer", -1},
    };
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
    ASSERT_EQ(Build(l_pAgain), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pAgain), win::ERROR_WRITE_PROTECT);
}

TEST_F(RecorderTest, NoDiscAndReaderAreRefusedBeforeWriting) {
    Machine("none");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\a.txt", "a");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_NO_MEDIA_IN_DRIVE);
    EXPECT_EQ(InsertMedia(L'F', MediaKind::BdR), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_NOT_SUPPORTED) << "the recorder writes no BD";
}

TEST_F(RecorderTest, AFileThatCannotBeReadFailsTheImageByName) {
    Machine("DVD+R");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\sub\\locked.txt", "secret");
    win::HANDLE l_h = win::CreateFile(L"C:\\Temp\\CD\\sub\\locked.txt", win::GENERIC_READ, 0,
                                      nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
    std::shared_ptr<ImageStream> l_pImage;
    EXPECT_EQ(Build(l_pImage), win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(m_pBuilder->ErrorPath(), L"C:\\Temp\\CD\\sub\\locked.txt");
    win::CloseHandle(l_h);
}

TEST_F(RecorderTest, ANameLongerThanADiscTakesFailsByName) {
    Machine("DVD+R");
    const std::wstring l_strLong(104, L'n');
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\" + std::wstring(103, L'k') + L"\\ok.txt", "k");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS) << m_pBuilder->ErrorPath();
    ASSERT_EQ(Write(*l_pImage), win::ERROR_SUCCESS) << m_strError;
    EXPECT_EQ(m_pMachine->ReadFile(L"F:\\" + std::wstring(103, L'k') + L"\\ok.txt"), "k");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\" + l_strLong, "x");
    EXPECT_EQ(Build(l_pImage), win::ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(m_pBuilder->ErrorPath(), L"C:\\Temp\\CD\\" + l_strLong);
}

TEST_F(RecorderTest, AnImageLargerThanTheDiscFailsBeforeWriting) {
    Machine("CD-R", "Capacity=1048576\n");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\big.bin", std::string(2 * 1024 * 1024, 'b'));
    std::shared_ptr<ImageStream> l_pImage;
    // With the disc's space as the builder's limit, the entry that does not fit is named.
    EXPECT_EQ(Build(l_pImage, 1048576), win::ERROR_DISK_FULL);
    EXPECT_EQ(m_pBuilder->ErrorPath(), L"C:\\Temp\\CD\\big.bin");
    // Without it the writer refuses before the disc is touched.
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_DISK_FULL);
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    EXPECT_TRUE(l_media.bBlank);
    EXPECT_FALSE(std::filesystem::exists(ImageHostPath(L'F')));
}

TEST_F(RecorderTest, AWriteThatFailsPartWayLeavesAnUnusableDisc) {
    Machine("DVD-R", "FailWriteAfter=65536\n");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\big.bin", std::string(1024 * 1024, 'b'));
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    EXPECT_EQ(Write(*l_pImage), win::ERROR_WRITE_FAULT);
    EXPECT_FALSE(m_strError.empty());
    EXPECT_FALSE(m_pMachine->Exists(L"F:\\big.bin"));
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    EXPECT_FALSE(l_media.bBlank);
}

TEST_F(RecorderTest, ErasingMakesARewritableDiscBlankAndRefusesOthers) {
    Machine("CD-RW");
    m_pMachine->WriteFile(L"C:\\Temp\\CD\\a.txt", "a");
    std::shared_ptr<ImageStream> l_pImage;
    ASSERT_EQ(Build(l_pImage), win::ERROR_SUCCESS);
    ASSERT_EQ(Write(*l_pImage), win::ERROR_SUCCESS) << m_strError;
    EXPECT_TRUE(m_pMachine->Exists(L"F:\\a.txt"));
    DWORD l_nSeconds = 0;
    EXPECT_EQ(EstimateEraseSeconds(L'F', true, l_nSeconds), win::ERROR_SUCCESS);
    EXPECT_GT(l_nSeconds, 0u);
    EXPECT_EQ(EraseMedia(L'F', true), win::ERROR_SUCCESS);
    MediaInfo l_media;
    GetMediaInfo(L'F', l_media);
    EXPECT_TRUE(l_media.bBlank);
    EXPECT_FALSE(m_pMachine->Exists(L"F:\\a.txt"));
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
    std::string l_strAll((std::istreambuf_iterator<char>(l_image)), {});
    size_t l_nAt = l_strAll.find("AAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    ASSERT_NE(l_nAt, std::string::npos);
    l_image.seekp(static_cast<std::streamoff>(l_nAt + 3));
    l_image.put('B');
    l_image.close();
    ASSERT_EQ(RefreshDiscView(L'F'), win::ERROR_SUCCESS);
    EXPECT_EQ(m_pMachine->ReadFile(L"F:\\data.txt"), "AAABAAAAAAAAAAAAAAAAAAAAAAAA");
}

} // namespace
