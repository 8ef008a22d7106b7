/*
 * Runs whole burns through burn::BurnNero, from the burn step and its retry box through the ten
 * seconds' wait to the comparison with the disc. What the burner shows in between is caught by
 * objects that the burn itself calls: a message box handler and a clock, both of which ask the
 * burner for its text in mid-burn. Handler and clock are global, so each test puts the former one
 * back after the burn. The last test covers the choice made by burn::CreateBurner.
 */
#include "burn/nero/BurnNero.h"
#include "burn/CreateBurner.h"
#include "burn/nero/NeroState.h"
#include "tests/burn/nero/NeroFixture.h"
#include "win/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Answers the retry box with Retry (a question with Yes) and notes what the burner showed at
// the retry box.
class RetryOnce : public win::MessageBoxHandler {
public:
    explicit RetryOnce(burn::BurnerInterface& p_burner) : m_burner(p_burner) {}
    int Show(const win::MessageBoxRequest& p_request) override {
        if (p_request.uType == (win::MB_YESNO | win::MB_ICONERROR)) return win::IDYES;
        // Questions have returned above, so this counts retry boxes alone. An erase question
        // before the burn does not disturb the expected count of 1.
        ++m_nBoxes;
        m_bBusyMeanwhile = m_burner.IsBusy();
        m_strMessageMeanwhile = m_burner.GetMessages();
        // Taken at the same moment as the burner's message, because the text goes on growing after
        // the retry and could not be compared later.
        m_strNeroTextMeanwhile = burn::GetNeroText();
        m_strText = p_request.strText;
        return win::IDRETRY;
    }
    burn::BurnerInterface& m_burner;
    int m_nBoxes = 0;
    bool m_bBusyMeanwhile = false;
    std::wstring m_strMessageMeanwhile;
    std::wstring m_strNeroTextMeanwhile;
    std::wstring m_strText;
};

TEST(BurnNero, RetriedBurnIsFollowedByTheWaitAndTheComparison) {
    // NeroBurnErrorTimes=1 lets the first attempt fail and the second go through, which gives
    // exactly one retry box.
    qvtest::NeroMachine l_machine("Media=CD-R\nNeroBurnError=3\nNeroBurnErrorTimes=1");
    l_machine.Stage(L"a.txt", "alpha");
    l_machine.Stage(L"Sub\\b.txt", std::string(70000, 'b'));
    burn::BurnNero l_burner;
    l_burner.SetSourceFolder(L"C:\\Stage");
    l_burner.SetVolumeName(L"BACKUP");
    auto l_pBoxes = std::make_shared<RetryOnce>(l_burner);
    auto l_pPrevious = win::SetMessageBoxHandler(l_pBoxes);
    EXPECT_FALSE(l_burner.IsBusy());
    // An exception leaving Burn() would skip the next line. The global handler would then keep its
    // reference to l_burner after the test has destroyed it.
    EXPECT_NO_THROW(l_burner.Burn());
    win::SetMessageBoxHandler(l_pPrevious);

    EXPECT_EQ(l_pBoxes->m_nBoxes, 1);
    EXPECT_EQ(l_pBoxes->m_strText, L"Burn failed");
    EXPECT_TRUE(l_pBoxes->m_bBusyMeanwhile);
    // While the burn step runs, the burner shows its progress text.
    EXPECT_EQ(l_pBoxes->m_strMessageMeanwhile, l_pBoxes->m_strNeroTextMeanwhile);
    EXPECT_FALSE(l_burner.IsBusy());
    EXPECT_EQ(l_burner.GetMessages(), L"");
    // The ten seconds' wait ran on the machine's clock.
    EXPECT_GE(l_machine.Clock()->SleptMs(), 10000u);
    EXPECT_EQ(l_machine.Machine().ReadFile(L"F:\\Sub\\b.txt"), std::string(70000, 'b'));
}

TEST(BurnNero, TheBurnStepShowsTheTextItHasGatheredSoFar) {
    // The erase leaves its line in the text before the failed attempt's retry box.
    qvtest::NeroMachine l_machine(
        "Media=CD-RW\nBlank=0\nEraseSeconds=20\nNeroBurnError=3\nNeroBurnErrorTimes=1");
    l_machine.Stage(L"a.txt", "alpha");
    burn::BurnNero l_burner;
    l_burner.SetSourceFolder(L"C:\\Stage");
    auto l_pBoxes = std::make_shared<RetryOnce>(l_burner);
    auto l_pPrevious = win::SetMessageBoxHandler(l_pBoxes);
    EXPECT_NO_THROW(l_burner.Burn());
    win::SetMessageBoxHandler(l_pPrevious);
    EXPECT_EQ(l_pBoxes->m_nBoxes, 1);
    // The line has to stand at the very start: at the retry box the message holds the text
    // gathered since the burn began, not just the latest line.
    EXPECT_EQ(
        l_pBoxes->m_strMessageMeanwhile.rfind(L"Erasing medium. This will take 20 seconds.\r\n", 0),
        0u)
        << std::string(l_pBoxes->m_strMessageMeanwhile.begin(),
                       l_pBoxes->m_strMessageMeanwhile.end());
}

// Notes what the burner shows whenever the burn sleeps.
class ShowingClock : public win::FakeClock {
public:
    // Notes the text before the time moves on, so each entry is what a user would see during that
    // sleep. Without a burner it is a plain fake clock.
    void SleepMs(win::DWORD p_nMs) override {
        if (m_pBurner) m_texts.push_back(m_pBurner->GetMessages());
        win::FakeClock::SleepMs(p_nMs);
    }
    burn::BurnerInterface* m_pBurner = nullptr;
    std::vector<std::wstring> m_texts;
};

TEST(BurnNero, TheWaitAfterTheBurnShowsItsPercent) {
    qvtest::NeroMachine l_machine("Media=CD-R");
    l_machine.Stage(L"a.txt", "alpha");
    burn::BurnNero l_burner;
    l_burner.SetSourceFolder(L"C:\\Stage");
    auto l_pClock = std::make_shared<ShowingClock>();
    l_pClock->m_pBurner = &l_burner;
    // Replaces the clock that NeroMachine has installed, so it must come after the machine is
    // built. That clock is put back after the burn, before l_burner, which this one points to, is
    // gone.
    auto l_pFixtureClock = win::SetClock(l_pClock);
    qvtest::ScriptedBoxes l_boxes;
    EXPECT_NO_THROW(l_burner.Burn());
    win::SetClock(l_pFixtureClock);
    std::vector<std::wstring> l_idle;
    // The burn step may sleep as well, and those sleeps are noted too. Only the texts of the wait
    // are kept.
    for (const std::wstring& l_str : l_pClock->m_texts)
        if (l_str.rfind(L"Idle ", 0) == 0) l_idle.push_back(l_str);
    // The wait is ten equal steps, each noted at its start: the first shows 0%, the last 90%, and
    // 100% does not appear.
    EXPECT_EQ(l_idle, (std::vector<std::wstring>{L"Idle 0%", L"Idle 10%", L"Idle 20%", L"Idle 30%",
                                                 L"Idle 40%", L"Idle 50%", L"Idle 60%", L"Idle 70%",
                                                 L"Idle 80%", L"Idle 90%"}));
}

TEST(BurnNero, ComparisonReadsTheDriveThatWasBurned) {
    // The job burns to G:; F: holds a blank disc too and must stay blank.
    qvtest::NeroMachine l_machine("Media=CD-R", "[Drives]\nG=cdrom\n[Recorder G]\nMedia=CD-R\n");
    l_machine.Stage(L"a.txt", "alpha");
    burn::BurnNero l_burner;
    l_burner.SetSourceFolder(L"C:\\Stage");
    l_burner.SetVolumeName(L"BACKUP");
    l_burner.SetTargetDrive(L"G:\\");
    qvtest::ScriptedBoxes l_boxes;
    // Burn() includes the comparison. If it read F: instead of the target drive, it would find no
    // a.txt on the blank disc there.
    EXPECT_NO_THROW(l_burner.Burn());
    EXPECT_TRUE(l_machine.Machine().Exists(L"G:\\a.txt"));
    EXPECT_FALSE(l_machine.Machine().Exists(L"F:\\a.txt"));
}

TEST(BurnNero, FailuresReachTheCallerAsTheirText) {
    qvtest::NeroMachine l_machine("Media=CD-R\nBlank=0");
    l_machine.Stage(L"a.txt", "alpha");
    burn::BurnNero l_burner;
    l_burner.SetSourceFolder(L"C:\\Stage");
    qvtest::ScriptedBoxes l_boxes;
    // A written CD-R cannot be erased, so the question is about another disc, and No ends the
    // burn.
    l_boxes.Expect(L"Do you want to insert a new CD?", win::IDNO);
    try {
        l_burner.Burn();
        // Without this line a burn that does not throw would pass the test unnoticed.
        ADD_FAILURE() << "the burn did not fail";
    } catch (const std::exception& p_e) {
        EXPECT_STREQ(p_e.what(), "Canceled!");
    }
    EXPECT_FALSE(l_burner.IsBusy());
}

TEST(BurnNero, FactoryMakesItWithoutImapi2InComputerIni) {
    qvtest::TestMachine l_machine;
    // The cast gives null for any other burner. This machine has neither a Computer.ini nor the
    // Nero registry keys of NeroMachine, so the choice does not depend on Nero being installed.
    EXPECT_TRUE(std::dynamic_pointer_cast<burn::BurnNero>(burn::CreateBurner()));
}

} // namespace
