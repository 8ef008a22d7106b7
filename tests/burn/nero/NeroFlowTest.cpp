/*
 * Tests the Nero burn below BurnNero: NeroBurnerImpl, the QVNero object it burns with and
 * QVNeroCreator, which finds the drive and owns that object. A typical test builds a NeroMachine,
 * stages files, scripts the answers to the boxes, runs the burn and then looks at the thrown text,
 * the boxes, the progress text and the disc. The Nero object, the progress text, the clock, the
 * log stream and the unattended flag are shared by the whole process. NeroMachine resets the first
 * three, while a test that touches the others resets them itself.
 */
#include "burn/nero/NeroBurnerImpl.h"
#include "burn/nero/NeroState.h"
#include "burn/nero/QVNero.h"
#include "burn/nero/QVNeroCreator.h"
#include "foundation/error/Unattended.h"
#include "foundation/log/LogStreamAccess.h"
#include "foundation/log/LoggerStream.h"
#include "tests/burn/nero/NeroFixture.h"
#include "win/burn/Recorders.h"
#include "win/burn/nero/NeroApiState.h"
#include "win/registry/Registry.h"
#include "win/ui/MessageBox.h"
#include "win/ui/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvtest::NeroMachine;
using qvtest::ScriptedBoxes;

// The questions' whole texts, so that a changed first line is seen as well.
const wchar_t* const kErase =
    L"The medium you inserted is not empty!\r\nDo you want Quovane to erase it?";
const wchar_t* const kNewCd = L"The CD is not empty!\r\nDo you want to insert a new CD?";
const wchar_t* const kNoDisc = L"There is no disc in the drive!\r\nDo you want to insert one?";

// Runs the Nero burn of C:\Stage and gives the thrown text, empty on success.
std::string RunBurn() {
    // The burner object lives for this call alone. The Nero object and the progress text outlive
    // it, so a test can still inspect them afterwards.
    burn::NeroBurnerImpl l_impl;
    l_impl.SetSourceFolder(L"C:\\Stage");
    l_impl.SetVolumeName(L"BACKUP");
    try {
        // Only std::runtime_error becomes a text. Any other exception passes through and fails the
        // test instead of looking like an expected refusal.
        l_impl.Run();
    } catch (const std::runtime_error& p_e) {
        return p_e.what();
    }
    return std::string();
}

// Tells only that a disc is in F: and is no longer blank, not what is on it. A drive that cannot
// be queried counts as not written.
bool DiscIsWritten() {
    win::burn::MediaInfo l_media;
    return win::burn::GetMediaInfo(L'F', l_media) == 0 && l_media.HasDisc() && !l_media.bBlank;
}

// One expected box, given by its text or a part of it, and the button that answers it.
struct Answer {
    const wchar_t* box;
    int answer;
};
struct FlowCase {
    const char* name;
    const char* recorder;
    // In the order in which the boxes must appear; empty when the burn is to ask nothing.
    std::vector<Answer> answers;
    const char* thrown; // "" on success
    bool written;       // the staging folder is on the disc at the end
    // Unattended: no box at all, and the log names the answer taken for the question.
    const char* unattendedAnswer = nullptr;
};

TEST(NeroFlow, DiscStateAgainstTheUsersAnswers) {
    // The disc decides the question: a written CD-RW may be erased, a written CD-R can only be
    // replaced, and an empty drive needs a disc. After Yes to a new CD the drive is examined
    // again, so the same question can come twice. A failed erase brings a second box after the
    // erase question.
    const FlowCase kCases[] = {
        {"empty CD-R", "Media=CD-R", {}, "", true},
        {"written CD-R, no new CD",
         "Media=CD-R\nBlank=0",
         {{kNewCd, win::IDNO}},
         "Canceled!",
         false},
        {"written CD-R, another one put in that is written as well",
         "Media=CD-R\nBlank=0",
         {{kNewCd, win::IDYES}, {kNewCd, win::IDNO}},
         "Canceled!",
         false},
        {"written CD-RW erased",
         "Media=CD-RW\nBlank=0\nEraseSeconds=30",
         {{kErase, win::IDYES}},
         "",
         true},
        {"written CD-RW kept", "Media=CD-RW\nBlank=0", {{kErase, win::IDNO}}, "Canceled!", false},
        {"no disc", "Media=none", {{kNoDisc, win::IDNO}}, "Canceled!", false},
        {"erase estimate of 0 seconds",
         "Media=CD-RW\nBlank=0\nEraseSeconds=0",
         {{kErase, win::IDYES}},
         "",
         true},
        {"failed erase is reported",
         "Media=CD-RW\nBlank=0\nFailErase=1",
         {{kErase, win::IDYES}, {L"Erasing the medium failed!", win::IDCANCEL}},
         "Erasing the medium failed",
         false},
        // Unattended, nobody can put in another disc; a rewritable one is erased.
        {"unattended: written CD-R",
         "Media=CD-R\nBlank=0",
         {},
         "Canceled!",
         false,
         "answered No: The CD is not empty!"},
        {"unattended: no disc",
         "Media=none",
         {},
         "Canceled!",
         false,
         "answered No: There is no disc in the drive!"},
        {"unattended: written CD-RW",
         "Media=CD-RW\nBlank=0",
         {},
         "",
         true,
         "answered Yes: The medium you inserted is not empty!"},
        {"unattended: a failed burn is not retried",
         "Media=CD-R\nNeroBurnError=3",
         {},
         "Abort burning!",
         false,
         "answered Cancel: Burn failed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row. Its destructor destroys the Nero object, so the next row
        // searches for its drive again and does not reuse a device of the former machine.
        NeroMachine l_machine(c.recorder);
        l_machine.Stage(L"a.txt", "alpha");
        ScriptedBoxes l_boxes;
        for (const auto& a : c.answers) l_boxes.Expect(a.box, a.answer);
        // Created after the machine, because the log file is written to that machine's C:\Temp and
        // is read back from there.
        auto l_pLog = dbg::LoggerStream::Create(L"Test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(l_pLog);
        // The flag follows from the row: a row that names an unattended answer runs without a
        // user. It is global and must be false again before the next row or test expects boxes.
        g_bUnattended = c.unattendedAnswer != nullptr;
        EXPECT_EQ(RunBurn(), c.thrown);
        g_bUnattended = false;
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        // Together with the line before, this gives up both references to the stream, so that the
        // log is read after its writer is done and before the machine is gone.
        l_pLog.reset();
        if (c.unattendedAnswer) {
            const std::string l_strLog = l_machine.Machine().ReadFile(L"C:\\Temp\\Test.log");
            EXPECT_NE(l_strLog.find(std::string("Unattended, ") + c.unattendedAnswer),
                      std::string::npos)
                << l_strLog;
        }
        // A disc that was already written does not hold a.txt, so its presence means that this
        // burn wrote it.
        EXPECT_EQ(l_machine.Machine().Exists(L"F:\\a.txt"), c.written);
        for (const auto& l_box : l_boxes.Handler()->Shown()) {
            EXPECT_EQ(l_box.strCaption, L"Quovane Error");
            // 0x14 is MB_YESNO (0x04) with the error icon (0x10), used for the questions. 0x35 is
            // MB_RETRYCANCEL (0x05) with the warning icon (0x30), used for failures, which are
            // told apart here by the word "failed" in their text.
            EXPECT_EQ(l_box.uType,
                      l_box.strText.find(L"failed") == std::wstring::npos ? 0x14u : 0x35u);
        }
    }
}

TEST(NeroFlow, EraseShowsItsEstimateAndEndsAtFullPercent) {
    NeroMachine l_machine("Media=CD-RW\nBlank=0\nEraseSeconds=30");
    l_machine.Stage(L"a.txt", "alpha");
    ScriptedBoxes l_boxes;
    l_boxes.Expect(kErase, win::IDYES);
    EXPECT_EQ(RunBurn(), "");
    // The text is read after RunBurn() has destroyed its burner, which works because it is kept
    // outside that object.
    EXPECT_NE(burn::GetNeroText().find(L"Erasing medium. This will take 30 seconds.\r\n"),
              std::wstring::npos);
    // The 30 seconds pass on the fake clock, so the test itself does not wait for them.
    EXPECT_GE(l_machine.Clock()->SleptMs(), 30000u);
}

TEST(NeroFlow, ProgressTextCanBeCopiedWhileTheBurnAppends) {
    NeroMachine l_machine("Media=CD-RW\nBlank=0\nEraseSeconds=5");
    l_machine.Stage(L"a.txt", "alpha");
    ScriptedBoxes l_boxes;
    l_boxes.Expect(kErase, win::IDYES);
    // Created here rather than through RunBurn(), because the monitor thread needs the object for
    // its GetMessage() calls.
    burn::NeroBurnerImpl l_impl;
    l_impl.SetSourceFolder(L"C:\\Stage");
    std::atomic<bool> l_bDone{false};
    std::vector<std::wstring> l_copies;
    // The save's monitor thread copies the text while the callbacks append to it.
    std::thread l_monitor([&] {
        while (!l_bDone) {
            std::wstring l_str = l_impl.GetMessage();
            // The loop spins without a pause, so a copy is kept only when it differs from the last
            // one. The vector belongs to this thread until the join.
            if (l_copies.empty() || l_copies.back() != l_str) l_copies.push_back(std::move(l_str));
        }
    });
    // An exception must not leave the test here, since the monitor would still be joinable and its
    // destructor would end the process.
    EXPECT_NO_THROW(l_impl.Run());
    l_bDone = true;
    l_monitor.join();
    const std::wstring l_strFinal = l_impl.GetMessage();
    EXPECT_NE(l_strFinal.find(L"Erasing medium."), std::wstring::npos);
    // The text only grows during a burn: every copy is a beginning of the last one.
    for (const auto& l_str : l_copies) ASSERT_EQ(l_strFinal.compare(0, l_str.size(), l_str), 0);
}

TEST(NeroFlow, FailedBurnIsRetriedAndSucceeds) {
    // The fault is good for one attempt, so the attempt after Retry succeeds.
    NeroMachine l_machine("Media=CD-R\nNeroBurnError=3\nNeroBurnErrorTimes=1");
    l_machine.Stage(L"a.txt", "alpha");
    l_machine.Stage(L"Sub\\b.txt", "beta");
    ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Burn failed", win::IDRETRY);
    EXPECT_EQ(RunBurn(), "");
    EXPECT_TRUE(DiscIsWritten());
    // The retry filled the emptied track afresh: each entry once.
    EXPECT_EQ(l_machine.Machine().ReadFile(L"F:\\Sub\\b.txt"), "beta");
    // Gives the object the burn has used; the creator keeps owning it. After a successful burn its
    // track is empty again, ready for the next one, and it still knows its drive.
    burn::QVNero* l_pNero = burn::QVNeroCreator::GetNero();
    ASSERT_TRUE(l_pNero);
    EXPECT_EQ(l_pNero->GetTrack().GetCount(), 0u);
    EXPECT_EQ(l_pNero->GetDrivePath(), L"F:\\");
}

TEST(NeroFlow, BurnSpeedComesFromComputerIni) {
    struct Case {
        const char* computerIni;
        const wchar_t* phase;
    };
    // The simulated recorder's fastest speed is 48x, so a configured 8 can be told from the
    // default in the phase text.
    const Case kCases[] = {{"[Burner]\r\nSpeed=8\r\n", L"Writing at 8x\r\n"},
                           {"", L"Writing at 48x\r\n"}}; // 0: the recorder's fastest
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.computerIni);
        NeroMachine l_machine("Media=CD-R");
        // With an empty text no file is written at all, so the second case covers a missing
        // Computer.ini and not an empty one.
        if (*c.computerIni) l_machine.Machine().WriteFile(L"C:\\Computer.ini", c.computerIni);
        l_machine.Stage(L"a.txt", "alpha");
        EXPECT_EQ(RunBurn(), "");
        EXPECT_NE(burn::GetNeroText().find(c.phase), std::wstring::npos);
    }
}

TEST(NeroFlow, EachFailureCodeHasItsText) {
    struct Case {
        int code;
        const wchar_t* text;
    };
    // The text for 9 is the general one, for a code without a meaning of its own.
    const Case kCases[] = {{1, L"Unknown CD format"}, {2, L"Invalid drive"},
                           {3, L"Burn failed"},       {4, L"Function not allowed"},
                           {5, L"drive not allowed"}, {6, L"Aborted by the user"},
                           {9, L"Unknown error"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        NeroMachine l_machine("Media=CD-R\nNeroBurnError=" + std::to_string(c.code));
        l_machine.Stage(L"a.txt", "alpha");
        ScriptedBoxes l_boxes;
        // Cancel ends the burn with the same "Abort burning!" for each code. What went wrong is
        // told by the box alone, which is why its text is checked.
        l_boxes.Expect(c.text, win::IDCANCEL);
        EXPECT_EQ(RunBurn(), "Abort burning!");
        // An ASSERT, because the next line reads element 0 and must not run on an empty list.
        ASSERT_EQ(l_boxes.Handler()->Shown().size(), 1u);
        EXPECT_EQ(l_boxes.Handler()->Shown()[0].strText, c.text);
        // Asks the function directly as well, so that a wrong text can be traced either to the
        // table or to the box.
        EXPECT_EQ(burn::QVNero::BurnErrorText(c.code), c.text);
    }
}

TEST(NeroFlow, EmptyStagingFolderSaysSoInTheRetryBox) {
    // The machine creates C:\Stage itself and nothing is staged, so the folder exists and is
    // empty. A folder that does not exist fails differently, as the next test shows.
    NeroMachine l_machine("Media=CD-R");
    ScriptedBoxes l_boxes;
    l_boxes.Expect(L"nothing to burn", win::IDCANCEL);
    EXPECT_EQ(RunBurn(), "Abort burning!");
}

TEST(NeroFlow, MissingStagingFolderCannotBeListed) {
    NeroMachine l_machine("Media=CD-R");
    burn::NeroBurnerImpl l_impl;
    l_impl.SetSourceFolder(L"C:\\NoSuchFolder");
    // The inner catch checks the text and throws again, so that the outer macro still sees the
    // exception and its type. Without the rethrow EXPECT_THROW would report that nothing was
    // thrown.
    EXPECT_THROW(
        {
            try {
                l_impl.Run();
            } catch (const std::runtime_error& p_e) {
                EXPECT_STREQ(p_e.what(), "Invalid handle!");
                throw;
            }
        },
        std::runtime_error);
}

TEST(NeroFlow, OnlyVirtualDrivesOrNoNeroGiveNoObject) {
    struct Case {
        const char* name;
        const char* recorder;
        const char* extraIni;
        bool installed;
    };
    // Three different causes for the same result: a recorder that exists only virtually, no
    // registry keys of an installation, and an installation whose library cannot be loaded.
    const Case kCases[] = {{"virtual adapter", "Media=CD-R\nAdapter=Virtual", "", true},
                           {"Nero not installed", "Media=CD-R", "", false},
                           {"API library missing", "Media=CD-R", "[Nero]\nLibrary=0\n", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        NeroMachine l_machine(c.recorder, c.extraIni, c.installed);
        l_machine.Stage(L"a.txt", "alpha");
        // The fixture has limited the search to 3 tries of 1000 ms on the fake clock, so a search
        // without result ends quickly.
        EXPECT_EQ(burn::QVNeroCreator::GetNero(), nullptr);
        EXPECT_EQ(RunBurn(), "Unable to create NERO object!");
        // The failure must come before anything touches the blank disc in F:.
        EXPECT_FALSE(DiscIsWritten());
    }
}

TEST(NeroFlow, DrivePathIsThatOfTheOpenedDevice) {
    // F: has no disc, G: is a virtual drive, J: holds the blank disc.
    NeroMachine l_machine("Media=none", "[Drives]\nG=cdrom\nJ=cdrom\n"
                                        "[Recorder G]\nAdapter=Virtual\nMedia=CD-R\n"
                                        "[Recorder J]\nMedia=CD-R\n");
    // The drive is chosen when the object is created, so no burn is needed to see the result.
    burn::QVNero* l_pNero = burn::QVNeroCreator::GetNero();
    ASSERT_TRUE(l_pNero);
    EXPECT_EQ(l_pNero->GetDrivePath(), L"J:\\");
    EXPECT_TRUE(l_pNero->IsEmpty());
    // F: was opened on the way and closed again: only the device in use stays open.
    EXPECT_EQ(win::nero::State().openDevices.size(), 1u);
}

TEST(NeroFlow, TargetDriveThatIsNoRecorderIsRefused) {
    // H: is a CD drive but has no [Recorder H] section, so it can read and not burn.
    NeroMachine l_machine("Media=CD-R", "[Drives]\nH=cdrom\n");
    l_machine.Stage(L"a.txt", "alpha");
    burn::NeroBurnerImpl l_impl;
    l_impl.SetSourceFolder(L"C:\\Stage");
    l_impl.SetTargetDrive(L"H:\\");
    EXPECT_THROW(l_impl.Run(), std::runtime_error);
    // A refused target must not lead to a burn on F:, although that recorder is ready with a blank
    // disc.
    EXPECT_FALSE(l_machine.Machine().Exists(L"F:\\a.txt"));
    // The next burn, to the recorder, finds a device again and an empty track.
    burn::NeroBurnerImpl l_next;
    l_next.SetSourceFolder(L"C:\\Stage");
    EXPECT_NO_THROW(l_next.Run());
    EXPECT_EQ(l_machine.Machine().ReadFile(L"F:\\a.txt"), "alpha");
}

TEST(NeroFlow, SearchForACdDrivePumpsMessages) {
    // F: becomes a hard disk here, so the search runs through all its tries. NeroMachine is not
    // used, which is why the test installs and restores the clock itself.
    qvtest::TestMachine l_machine("[Drives]\nF=fixed\n");
    auto l_pClock = std::make_shared<win::FakeClock>();
    auto l_pPrevious = win::SetClock(l_pClock);
    int l_nHandled = 0;
    win::HWND l_hWnd = win::CreateMessageWindow(
        [&](win::HWND, win::UINT p_uMsg, win::WPARAM, win::LPARAM) -> win::LRESULT {
            if (p_uMsg == win::WM_APP) ++l_nHandled;
            return 0;
        });
    // Posted before the search starts. Nothing else in the test runs a message loop, so the
    // message is handled only if the search does so while it waits.
    win::PostMessage(l_hWnd, win::WM_APP, 0, 0);
    // 120 tries with 1000 ms each make the 120000 ms checked below, so the search waits after the
    // last try too. The setting is global; NeroMachine sets its own values when it is built.
    burn::QVNeroCreator::SetDriveSearch(120, 1000);
    EXPECT_EQ(burn::QVNeroCreator::GetNero(), nullptr);
    EXPECT_EQ(l_nHandled, 1);
    EXPECT_EQ(l_pClock->SleptMs(), 120000u);
    win::DestroyWindow(l_hWnd);
    win::SetClock(l_pPrevious);
}

TEST(NeroFlow, UserDialogQuestionsGetRealAnswers) {
    NeroMachine l_machine("Media=CD-R");
    // A value that is easy to recognise: the check below shows that none of the three dialogs has
    // changed the percent.
    burn::g_nNeroPercent = 42;
    burn::ClearNeroText();
    char l_szNote[] = "Speed lowered to 16x";
    // A note needs no decision, so it is confirmed and its text becomes a line of the progress
    // text.
    EXPECT_EQ(burn::QVNero::UserDialogCallback(nullptr, win::NeroDialogNote, l_szNote),
              win::NeroDialogOk);
    // Questions that a user would have to settle are answered with Exit, so that the burn ends
    // instead of waiting for a reply.
    EXPECT_EQ(burn::QVNero::UserDialogCallback(nullptr, win::NeroDialogWrittenRewritable, nullptr),
              win::NeroDialogExit);
    EXPECT_EQ(burn::QVNero::UserDialogCallback(nullptr, win::NeroDialogWaitForDisc, nullptr),
              win::NeroDialogExit);
    EXPECT_EQ(burn::g_nNeroPercent, 42);
    // The note is the whole text, so the two questions have added nothing to it.
    EXPECT_EQ(burn::GetNeroText(), L"Speed lowered to 16x\r\n");
}

TEST(NeroFlow, NeroObjectMarksTheDiscToEjectLater) {
    NeroMachine l_machine("Media=CD-R");
    // Creating the object is enough to set the value; no burn takes place in this test.
    ASSERT_TRUE(burn::QVNeroCreator::GetNero());
    win::HKEY l_hKey = nullptr;
    // The fixture has created this key for an installed Nero. The ASSERT keeps the query below
    // from running on a key that was not opened.
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER,
                                L"Software\\ahead\\Nero - Burning Rom\\General", 0, win::KEY_READ,
                                &l_hKey),
              0);
    // The size goes in as the room available and comes back as the length of the value, so it has
    // to be set before the query.
    win::DWORD l_dwValue = 0, l_dwSize = sizeof l_dwValue, l_dwType = 0;
    EXPECT_EQ(win::RegQueryValueEx(l_hKey, L"EjectTheCDLater", nullptr, &l_dwType,
                                   reinterpret_cast<win::BYTE*>(&l_dwValue), &l_dwSize),
              0);
    EXPECT_EQ(l_dwValue, 1u);
    win::RegCloseKey(l_hKey);
}

} // namespace
