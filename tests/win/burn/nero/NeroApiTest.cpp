#include "win/burn/nero/NeroApi.h"
#include "tests/support/TestMachine.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace win;

// The API bound and initialised on a machine, and given up at the end.
class NeroApiTest : public ::testing::Test {
protected:
    void Start(const std::string& p_strIni) {
        m_pMachine.reset(); // one machine attached at a time
        m_pMachine = std::make_unique<qvtest::TestMachine>(p_strIni);
        ASSERT_TRUE(NeroGlueConnect(nullptr));
        NERO_SETTINGS l_settings;
        l_settings.nstSoftware = "Nero - Burning ROM";
        l_settings.nstVendor = "ahead";
        l_settings.nstUserDialogCallback = &NeroApiTest::Dialog;
        l_settings.nstUserDialogUserData = this;
        ASSERT_EQ(NeroInit(&l_settings, nullptr), NEROAPI_INIT_OK);
    }
    void TearDown() override {
        for (NERO_DEVICEHANDLE l_h : m_devices) NeroCloseDevice(l_h);
        NeroDone();
        NeroGlueDone();
    }
    NERO_DEVICEHANDLE Open(wchar_t p_cLetter) {
        NERO_SCSI_DEVICE_INFOS* l_pInfos = NeroGetAvailableDrivesEx(0xC001C, nullptr);
        NERO_DEVICEHANDLE l_h = nullptr;
        for (DWORD l_i = 0; l_pInfos && l_i < l_pInfos->nsdisNumDevInfos; ++l_i)
            if (NeroDeviceInfoAt(l_pInfos, l_i)->nsdiDriveLetter == static_cast<char>(p_cLetter))
                l_h = NeroOpenDevice(NeroDeviceInfoAt(l_pInfos, l_i));
        NeroFreeMem(l_pInfos);
        if (l_h) m_devices.push_back(l_h);
        return l_h;
    }
    static NeroUserDlgInOut Dialog(void* p_pUserData, NeroUserDlgInOut p_type, void*) {
        auto* l_pThis = static_cast<NeroApiTest*>(p_pUserData);
        l_pThis->m_questions.push_back(p_type);
        return l_pThis->m_answer;
    }

    std::unique_ptr<qvtest::TestMachine> m_pMachine;
    std::vector<NERO_DEVICEHANDLE> m_devices;
    std::vector<NeroUserDlgInOut> m_questions;
    NeroUserDlgInOut m_answer = DLG_RETURN_EXIT;
};

TEST_F(NeroApiTest, DriveListHoldsTheRecordersAndTheImageRecorder) {
    Start("[Drives]\nG=cdrom\n[Recorder F]\nProduct=CDRW ONE\nMedia=CD-R\n"
          "[Recorder G]\nAdapter=Virtual\n");
    NERO_SCSI_DEVICE_INFOS* l_pInfos = NeroGetAvailableDrivesEx(0xC001C, nullptr);
    ASSERT_TRUE(l_pInfos);
    ASSERT_EQ(l_pInfos->nsdisNumDevInfos, 3u);
    struct Expect {
        const char* adapter;
        char letter;
    };
    const Expect kRecords[] = {{"atapi", 'F'}, {"Virtual", 'G'}, {"Virtual", 0}};
    for (DWORD l_i = 0; l_i < 3; ++l_i) {
        const NERO_SCSI_DEVICE_INFO* l_p = NeroDeviceInfoAt(l_pInfos, l_i);
        EXPECT_STREQ(l_p->nsdiHostAdapterName, kRecords[l_i].adapter);
        EXPECT_EQ(l_p->nsdiDriveLetter, kRecords[l_i].letter);
        // The program reads the records at these places.
        EXPECT_STREQ(reinterpret_cast<const char*>(l_p) + 64, kRecords[l_i].adapter);
    }
    EXPECT_EQ(NeroDeviceInfoAt(l_pInfos, 3), nullptr);
    NeroFreeMem(l_pInfos);
}

TEST_F(NeroApiTest, DiscInformationFollowsTheMedium) {
    struct Case {
        const char* media;
        bool hasInfo;
        DWORD mediumType;
        DWORD tracks;
        int eraseTime;
    };
    const Case kCases[] = {
        {"none", false, 0, 0, -1},
        {"CD-R", true, NMT_CD_RECORDABLE, 0, -3},
        {"CD-R\nBlank=0", true, NMT_CD_RECORDABLE, 1, -3},
        {"CD-RW\nBlank=0\nEraseSeconds=12", true, NMT_CD_REWRITEABLE, 1, 12},
        {"DVD+R", true, NMT_DVD, 0, -3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.media);
        Start(std::string("[Recorder F]\nMedia=") + c.media + "\n");
        NERO_DEVICEHANDLE l_h = Open(L'F');
        ASSERT_TRUE(l_h);
        NERO_CD_INFO* l_pInfo = NeroGetCDInfo(l_h, NCDI_READ_ALL);
        EXPECT_EQ(l_pInfo != nullptr, c.hasInfo);
        if (l_pInfo) {
            EXPECT_EQ(*reinterpret_cast<const DWORD*>(reinterpret_cast<BYTE*>(l_pInfo) + 8),
                      c.mediumType);
            EXPECT_EQ(*reinterpret_cast<const DWORD*>(reinterpret_cast<BYTE*>(l_pInfo) + 272),
                      c.tracks);
            NeroFreeMem(l_pInfo);
        }
        EXPECT_EQ(NeroGetCDRWErasingTime(l_h, NEROAPI_ERASE_QUICK), c.eraseTime);
        TearDown();
        m_devices.clear();
    }
}

TEST_F(NeroApiTest, WrittenRewritableDiscIsErasedOnlyWhenTheProgramAgrees) {
    Start("[Recorder F]\nMedia=CD-RW\nBlank=0\n");
    auto l_pClock = std::make_shared<FakeClock>();
    auto l_pPrevious = SetClock(l_pClock);
    NERO_DEVICEHANDLE l_h = Open(L'F');
    ASSERT_TRUE(l_h);
    CNeroIsoTrack* l_pTrack = nullptr;
    struct EmptyTrack : CNeroIsoTrack {
        CNeroIsoIterator* CreateDirectoryIterator() override { return nullptr; }
        const char* GetName() override { return "T"; }
    } l_track;
    l_pTrack = &l_track;
    NERO_WRITE_CD l_write;
    l_write.nwcdIsoTrack = l_pTrack;
    NERO_PROGRESS l_progress;
    EXPECT_EQ(NeroBurn(l_h, NERO_ISO_AUDIO_CD, &l_write, 844, 0, &l_progress),
              NEROAPI_BURN_USER_ABORT);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], DLG_NON_EMPTY_CDRW);
    NERO_CD_INFO* l_pInfo = NeroGetCDInfo(l_h, NCDI_READ_ALL);
    ASSERT_TRUE(l_pInfo);
    EXPECT_EQ(l_pInfo->ncdiNumTracks, 1u); // still written
    NeroFreeMem(l_pInfo);
    EXPECT_EQ(NeroEraseCDRW(l_h, NEROAPI_ERASE_QUICK), 0);
    l_pInfo = NeroGetCDInfo(l_h, NCDI_READ_ALL);
    ASSERT_TRUE(l_pInfo);
    EXPECT_EQ(l_pInfo->ncdiNumTracks, 0u);
    NeroFreeMem(l_pInfo);
    SetClock(l_pPrevious);
}

TEST_F(NeroApiTest, AnAbortFromTheProgramStopsTheBurn) {
    Start("[Recorder F]\nMedia=CD-R\n");
    m_pMachine->WriteFile(L"C:\\Stage\\a.txt", "a");
    NERO_DEVICEHANDLE l_h = Open(L'F');
    ASSERT_TRUE(l_h);
    struct Track : CNeroIsoTrack {
        CNeroIsoIterator* CreateDirectoryIterator() override { return nullptr; }
        const char* GetName() override { return "T"; }
    } l_track;
    NERO_WRITE_CD l_write;
    l_write.nwcdIsoTrack = &l_track;
    NERO_PROGRESS l_progress;
    l_progress.npAbortedCallback = [](void*) -> BOOL { return TRUE; };
    EXPECT_EQ(NeroBurn(l_h, NERO_ISO_AUDIO_CD, &l_write, 844, 0, &l_progress),
              NEROAPI_BURN_USER_ABORT);
    NERO_CD_INFO* l_pInfo = NeroGetCDInfo(l_h, NCDI_READ_ALL);
    ASSERT_TRUE(l_pInfo);
    EXPECT_EQ(l_pInfo->ncdiNumTracks, 0u);
    NeroFreeMem(l_pInfo);
    // Another format, or no device, is refused.
    EXPECT_EQ(NeroBurn(l_h, 7, &l_write, 844, 0, &l_progress), NEROAPI_BURN_UNKNOWN_CD_FORMAT);
    EXPECT_EQ(NeroBurn(nullptr, NERO_ISO_AUDIO_CD, &l_write, 844, 0, &l_progress),
              NEROAPI_BURN_INVALID_DRIVE);
}

} // namespace
