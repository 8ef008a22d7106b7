/*
 * Drives the Nero API against a simulated machine described by ini text, and checks the drive
 * list, the disc information, erasing, and the ways a burn ends before anything is written. Start
 * builds the machine, connects the loader and initialises the API; Open then finds a drive by
 * letter and keeps its handle for TearDown to close. Questions the API raises come back through
 * Dialog, which records them in m_questions and replies with m_answer. A test therefore calls
 * Start first, then Open, and hands back lists and disc information with NeroFreeMem.
 */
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
        // Assigning alone would build the new machine before the old one is destroyed, so two
        // would exist for a moment.
        m_pMachine.reset(); // one machine attached at a time
        m_pMachine = std::make_unique<qvtest::TestMachine>(p_strIni);
        ASSERT_TRUE(NeroLoaderConnect(nullptr));
        NeroSettings l_settings;
        l_settings.pszSoftware = "Nero - Burning ROM";
        l_settings.pszVendor = "ahead";
        l_settings.pfnUserDialog = &NeroApiTest::Dialog;
        // Dialog is static, so the fixture travels as user data and is cast back there.
        l_settings.pUserDialogUserData = this;
        ASSERT_EQ(NeroInit(&l_settings, nullptr), NeroInitOk);
    }
    // Handles are closed while the API is still up, then the API ends, then the loader. The
    // machine outlives all three because the fixture destroys it later.
    void TearDown() override {
        for (NeroDeviceHandle l_h : m_devices) NeroCloseDevice(l_h);
        NeroDone();
        NeroLoaderDone();
    }
    // Returns null when no drive carries the letter. The list is freed before the return, so
    // callers work from the handle alone.
    NeroDeviceHandle Open(wchar_t p_cLetter) {
        NeroDeviceList* l_pInfos = NeroGetAvailableDrivesEx(0xC001C, nullptr);
        NeroDeviceHandle l_h = nullptr;
        for (DWORD l_i = 0; l_pInfos && l_i < l_pInfos->dwCount; ++l_i)
            if (NeroDeviceAt(l_pInfos, l_i)->cDrive == static_cast<char>(p_cLetter))
                l_h = NeroOpenDevice(NeroDeviceAt(l_pInfos, l_i));
        NeroFreeMem(l_pInfos);
        if (l_h) m_devices.push_back(l_h);
        return l_h;
    }
    static NeroDialog Dialog(void* p_pUserData, NeroDialog p_type, void*) {
        auto* l_pThis = static_cast<NeroApiTest*>(p_pUserData);
        l_pThis->m_questions.push_back(p_type);
        return l_pThis->m_answer;
    }

    std::unique_ptr<qvtest::TestMachine> m_pMachine;
    std::vector<NeroDeviceHandle> m_devices;
    std::vector<NeroDialog> m_questions;
    // No test changes this, so a question put to the program is answered with a refusal.
    NeroDialog m_answer = NeroDialogExit;
};

// F names no adapter and is listed as "atapi". The third record comes from no ini section: it is
// the image recorder, and its letter is 0.
TEST_F(NeroApiTest, DriveListHoldsTheRecordersAndTheImageRecorder) {
    Start("[Drives]\nG=cdrom\n[Recorder F]\nProduct=CDRW ONE\nMedia=CD-R\n"
          "[Recorder G]\nAdapter=Virtual\n");
    NeroDeviceList* l_pInfos = NeroGetAvailableDrivesEx(0xC001C, nullptr);
    ASSERT_TRUE(l_pInfos);
    ASSERT_EQ(l_pInfos->dwCount, 3u);
    struct Expect {
        const char* adapter;
        char letter;
    };
    const Expect kRecords[] = {{"atapi", 'F'}, {"Virtual", 'G'}, {"Virtual", 0}};
    for (DWORD l_i = 0; l_i < 3; ++l_i) {
        const NeroDeviceRecord* l_p = NeroDeviceAt(l_pInfos, l_i);
        EXPECT_STREQ(l_p->szAdapter, kRecords[l_i].adapter);
        EXPECT_EQ(l_p->cDrive, kRecords[l_i].letter);
        // The program reads the records at these places.
        EXPECT_STREQ(reinterpret_cast<const char*>(l_p) + 64, kRecords[l_i].adapter);
    }
    // The index equals the count, one past the last record.
    EXPECT_EQ(NeroDeviceAt(l_pInfos, 3), nullptr);
    NeroFreeMem(l_pInfos);
}

TEST_F(NeroApiTest, DiscInformationFollowsTheMedium) {
    struct Case {
        // Pasted after "Media=", so it may carry further ini lines: "CD-R\nBlank=0" also sets
        // Blank in the same section.
        const char* media;
        bool hasInfo;
        DWORD mediumType;
        DWORD tracks;
        // Seconds for a rewritable disc, such as 12 from EraseSeconds=12; -1 without a medium, -3
        // for one that cannot be erased.
        int eraseTime;
    };
    const Case kCases[] = {
        {"none", false, 0, 0, -1},
        {"CD-R", true, NeroMediumCdR, 0, -3},
        {"CD-R\nBlank=0", true, NeroMediumCdR, 1, -3},
        {"CD-RW\nBlank=0\nEraseSeconds=12", true, NeroMediumCdRw, 1, 12},
        {"DVD+R", true, NeroMediumDvd, 0, -3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.media);
        Start(std::string("[Recorder F]\nMedia=") + c.media + "\n");
        NeroDeviceHandle l_h = Open(L'F');
        ASSERT_TRUE(l_h);
        NeroDiscInfo* l_pInfo = NeroGetCDInfo(l_h, kNeroDiscInfoAllTracks);
        EXPECT_EQ(l_pInfo != nullptr, c.hasInfo);
        if (l_pInfo) {
            // Reads by byte offset rather than by member, which pins the layout of the structure
            // as well as its values.
            EXPECT_EQ(*reinterpret_cast<const DWORD*>(reinterpret_cast<BYTE*>(l_pInfo) + 8),
                      c.mediumType);
            EXPECT_EQ(*reinterpret_cast<const DWORD*>(reinterpret_cast<BYTE*>(l_pInfo) + 272),
                      c.tracks);
            NeroFreeMem(l_pInfo);
        }
        EXPECT_EQ(NeroGetCDRWErasingTime(l_h, NeroEraseQuick), c.eraseTime);
        // Ends this round by hand so that the next Start begins afresh. The handles are cleared
        // because the next TearDown would otherwise close them a second time.
        TearDown();
        m_devices.clear();
    }
}

TEST_F(NeroApiTest, WrittenRewritableDiscIsErasedOnlyWhenTheProgramAgrees) {
    Start("[Recorder F]\nMedia=CD-RW\nBlank=0\n");
    auto l_pClock = std::make_shared<FakeClock>();
    // SetClock returns the clock it replaces, and the last line puts that one back so later tests
    // do not run on the fake.
    auto l_pPrevious = SetClock(l_pClock);
    NeroDeviceHandle l_h = Open(L'F');
    ASSERT_TRUE(l_h);
    CNeroIsoTrack* l_pTrack = nullptr;
    struct EmptyTrack : CNeroIsoTrack {
        CNeroIsoIterator* CreateIterator() override { return nullptr; }
        const char* GetName() override { return "T"; }
    } l_track;
    l_pTrack = &l_track;
    NeroWriteDescription l_write;
    l_write.pIsoTrack = l_pTrack;
    NeroProgress l_progress;
    // The disc already holds a track, so the burn asks first; the default answer refuses, and the
    // burn reports a user abort.
    EXPECT_EQ(NeroBurn(l_h, kNeroFormatIsoTrack, &l_write, 844, 0, &l_progress), NeroBurnUserAbort);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], NeroDialogWrittenRewritable);
    NeroDiscInfo* l_pInfo = NeroGetCDInfo(l_h, kNeroDiscInfoAllTracks);
    ASSERT_TRUE(l_pInfo);
    EXPECT_EQ(l_pInfo->dwTrackCount, 1u); // still written
    NeroFreeMem(l_pInfo);
    // Erasing directly raises no abort and takes the track count from 1 to 0.
    EXPECT_EQ(NeroEraseCDRW(l_h, NeroEraseQuick), 0);
    l_pInfo = NeroGetCDInfo(l_h, kNeroDiscInfoAllTracks);
    ASSERT_TRUE(l_pInfo);
    EXPECT_EQ(l_pInfo->dwTrackCount, 0u);
    NeroFreeMem(l_pInfo);
    SetClock(l_pPrevious);
}

TEST_F(NeroApiTest, AnAbortFromTheProgramStopsTheBurn) {
    Start("[Recorder F]\nMedia=CD-R\n");
    m_pMachine->WriteFile(L"C:\\Stage\\a.txt", "a");
    NeroDeviceHandle l_h = Open(L'F');
    ASSERT_TRUE(l_h);
    struct Track : CNeroIsoTrack {
        CNeroIsoIterator* CreateIterator() override { return nullptr; }
        const char* GetName() override { return "T"; }
    } l_track;
    NeroWriteDescription l_write;
    l_write.pIsoTrack = &l_track;
    NeroProgress l_progress;
    // The disc is blank here, so the abort comes from this callback and not from a refused
    // question.
    l_progress.pfnAborted = [](void*) -> BOOL { return TRUE; };
    EXPECT_EQ(NeroBurn(l_h, kNeroFormatIsoTrack, &l_write, 844, 0, &l_progress), NeroBurnUserAbort);
    NeroDiscInfo* l_pInfo = NeroGetCDInfo(l_h, kNeroDiscInfoAllTracks);
    ASSERT_TRUE(l_pInfo);
    EXPECT_EQ(l_pInfo->dwTrackCount, 0u);
    NeroFreeMem(l_pInfo);
    // Another format, or no device, is refused.
    EXPECT_EQ(NeroBurn(l_h, 7, &l_write, 844, 0, &l_progress), NeroBurnUnknownFormat);
    // The progress still answers abort, yet these calls return their own codes: a bad format or a
    // null device takes precedence.
    EXPECT_EQ(NeroBurn(nullptr, kNeroFormatIsoTrack, &l_write, 844, 0, &l_progress),
              NeroBurnInvalidDrive);
}

} // namespace
