/*
 * Drives the IMAPI classes through a whole burn, in the order a caller needs: find the recorder,
 * attach it to a data format, build an image from a folder, and write the image's stream while a
 * sink listens. The media type read from the format object also sets the image's defaults, so the
 * recorder comes before the image. Each test makes its own TestMachine, whose settings decide what
 * drive F: is and what disc lies in it. The other tests cover a drive that cannot write, a
 * recorder without a disc, and a tree too large for the image.
 */
#include "tests/support/BurnFixture.h"
#include "win/burn/Recorders.h"
#include "win/burn/imapi/DiscFormat2Data.h"
#include "win/burn/imapi/DiscFormat2DataEventArgs.h"
#include "win/burn/imapi/DiscMaster2.h"
#include "win/burn/imapi/DiscRecorder2.h"
#include "win/burn/imapi/FileSystemImage.h"
#include "win/burn/imapi/FileSystemImageResult.h"
#include "win/burn/imapi/FsiDirectoryItem.h"
#include "win/com/ErrorInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace win;

// Keeps the order of the write's steps without the repeats: progress within one step comes as many
// events, and an action is stored only when it differs from the last one. Events A, A, B, B leave
// A, B.
class ActionSink : public DiscFormat2DataEvents {
public:
    HRESULT Update(DiscFormat2Data*, DiscFormat2DataEventArgs* p_pArgs) override {
        IMAPI_FORMAT2_DATA_WRITE_ACTION l_action;
        p_pArgs->get_CurrentAction(&l_action);
        if (m_actions.empty() || m_actions.back() != l_action) m_actions.push_back(l_action);
        return S_OK;
    }
    std::vector<IMAPI_FORMAT2_DATA_WRITE_ACTION> m_actions;
};

// Needs a machine with exactly one disc drive, and checks that on the way: index 0 gives an id and
// index 1 is out of range. The refused call must leave l_strId alone, since the recorder is then
// opened with it. The drive need not be able to write.
std::shared_ptr<DiscRecorder2> FirstRecorder() {
    std::shared_ptr<DiscMaster2> l_pMaster;
    EXPECT_EQ(DiscMaster2::Create(l_pMaster), S_OK);
    LONG l_nCount = 0;
    l_pMaster->get_Count(&l_nCount);
    EXPECT_EQ(l_nCount, 1);
    std::wstring l_strId;
    EXPECT_EQ(l_pMaster->get_Item(0, &l_strId), S_OK);
    EXPECT_EQ(l_pMaster->get_Item(1, &l_strId), E_INVALIDARG);
    std::shared_ptr<DiscRecorder2> l_pRecorder;
    DiscRecorder2::Create(l_pRecorder);
    EXPECT_EQ(l_pRecorder->InitializeDiscRecorder(l_strId), S_OK);
    return l_pRecorder;
}

TEST(Imapi, ImageOfATreeIsWrittenWithProgressEvents) {
    qvtest::TestMachine l_machine(qvtest::RecorderIni("DVD-R"));
    l_machine.WriteFile(L"C:\\Temp\\CD\\x\\y.txt", "y");
    std::shared_ptr<DiscRecorder2> l_pRecorder = FirstRecorder();
    std::vector<std::wstring> l_volumes;
    l_pRecorder->get_VolumePathNames(&l_volumes);
    EXPECT_EQ(l_volumes, std::vector<std::wstring>{L"F:\\"});

    std::shared_ptr<DiscFormat2Data> l_pFormat;
    ASSERT_EQ(DiscFormat2Data::Create(l_pFormat), S_OK);
    // Starts as the opposite of the expected answer, so a call that sets nothing is noticed.
    VARIANT_BOOL l_bSupported = VARIANT_FALSE;
    l_pFormat->IsRecorderSupported(l_pRecorder.get(), &l_bSupported);
    EXPECT_EQ(l_bSupported, VARIANT_TRUE);
    ASSERT_EQ(l_pFormat->put_Recorder(l_pRecorder), S_OK);
    IMAPI_MEDIA_PHYSICAL_TYPE l_type;
    ASSERT_EQ(l_pFormat->get_CurrentPhysicalMediaType(&l_type), S_OK);
    EXPECT_EQ(l_type, IMAPI_MEDIA_TYPE_DVDDASHR);

    std::shared_ptr<FileSystemImage> l_pImage;
    FileSystemImage::Create(l_pImage);
    // The cast is needed because joining two enum values with | gives an integer.
    l_pImage->put_FileSystemsToCreate(
        static_cast<FsiFileSystems>(FsiFileSystemISO9660 | FsiFileSystemJoliet));
    l_pImage->put_VolumeName(L"DISC");
    l_pImage->ChooseImageDefaultsForMediaType(l_type);
    std::shared_ptr<FsiDirectoryItem> l_pRoot;
    l_pImage->get_Root(&l_pRoot);
    // VARIANT_TRUE puts the folder itself on the disc, which is why the file is later read as
    // F:\x\y.txt and not F:\y.txt.
    ASSERT_EQ(l_pRoot->AddTree(L"C:\\Temp\\CD\\x", VARIANT_TRUE), S_OK);
    std::shared_ptr<FileSystemImageResult> l_pResult;
    ASSERT_EQ(l_pImage->CreateResultImage(&l_pResult), S_OK);
    std::shared_ptr<IStream> l_pStream;
    l_pResult->get_ImageStream(&l_pStream);

    auto l_pSink = std::make_shared<ActionSink>();
    DWORD l_dwCookie = 0;
    // The sink is joined before Write, or it would miss the first step, and removed by its cookie
    // afterwards, so the refused second write adds nothing to its list.
    l_pFormat->Advise(l_pSink, &l_dwCookie);
    ASSERT_EQ(l_pFormat->Write(l_pStream), S_OK) << l_pFormat->LastWriteError();
    l_pFormat->Unadvise(l_dwCookie);
    // Three is the least that leaves a step between the first, validating the media, and the last,
    // completed.
    ASSERT_GE(l_pSink->m_actions.size(), 3u);
    EXPECT_EQ(l_pSink->m_actions.front(), IMAPI_FORMAT2_DATA_WRITE_ACTION_VALIDATING_MEDIA);
    EXPECT_EQ(l_pSink->m_actions.back(), IMAPI_FORMAT2_DATA_WRITE_ACTION_COMPLETED);
    EXPECT_EQ(l_machine.ReadFile(L"F:\\x\\y.txt"), "y");
    // The disc is written and closed now.
    EXPECT_EQ(l_pFormat->Write(l_pStream), E_IMAPI_DF2DATA_MEDIA_NOT_BLANK);
}

TEST(Imapi, AReaderIsNoRecorderAndAnEmptyDriveHasNoMedia) {
    qvtest::TestMachine l_machine; // F: is a plain CD-ROM drive
    std::shared_ptr<DiscRecorder2> l_pRecorder = FirstRecorder();
    std::shared_ptr<DiscFormat2Data> l_pFormat;
    DiscFormat2Data::Create(l_pFormat);
    VARIANT_BOOL l_bSupported = VARIANT_TRUE;
    l_pFormat->IsRecorderSupported(l_pRecorder.get(), &l_bSupported);
    EXPECT_EQ(l_bSupported, VARIANT_FALSE);

    l_machine.Reconfigure(qvtest::RecorderIni("none"));
    // The recorder is fetched again after the machine's settings changed, since the old object was
    // set up for the plain reader.
    l_pRecorder = FirstRecorder();
    // A recorder without a disc is accepted; it is the question for the media type that fails.
    ASSERT_EQ(l_pFormat->put_Recorder(l_pRecorder), S_OK);
    IMAPI_MEDIA_PHYSICAL_TYPE l_type;
    EXPECT_EQ(l_pFormat->get_CurrentPhysicalMediaType(&l_type), E_IMAPI_RECORDER_MEDIA_NO_MEDIA);
}

TEST(Imapi, ATreeLargerThanTheImageLimitFailsNamingTheFile) {
    qvtest::TestMachine l_machine(qvtest::RecorderIni("CD-R"));
    // 61,440 bytes are 30 blocks of 2,048, fewer than the 40 allowed below. The limit is passed
    // because the image needs room of its own: ISO 9660 reserves the first 16 blocks, and 30 + 16
    // is already 46.
    l_machine.WriteFile(L"C:\\Temp\\CD\\big.bin", std::string(3 * 2048 * 10, 'b'));
    std::shared_ptr<FileSystemImage> l_pImage;
    FileSystemImage::Create(l_pImage);
    l_pImage->put_FreeMediaBlocks(40);
    std::shared_ptr<FsiDirectoryItem> l_pRoot;
    l_pImage->get_Root(&l_pRoot);
    EXPECT_EQ(l_pRoot->AddTree(L"C:\\Temp\\CD", VARIANT_FALSE), IMAPI_E_IMAGE_SIZE_LIMIT);
    std::wstring l_strDescription;
    // The HRESULT says only that the limit was passed. The file's name travels in the COM error
    // information, which is read right after the failing call.
    EXPECT_EQ(GetErrorDescription(&l_strDescription), S_OK);
    EXPECT_NE(l_strDescription.find(L"C:\\Temp\\CD\\big.bin"), std::wstring::npos);
}

} // namespace
