// The run contract of the sequences over the to-do list, one fresh machine per run: how each
// way a run can end sets finished, canceled and error, which step stays next, what was run,
// and the waits between steps on the machine clock.

#include "foundation/error/Unattended.h"
#include "foundation/steps/GToDoList.h"
#include "tests/app/steps/StepSequence.h"
#include "tests/network/NetworkMachine.h"
#include "tests/support/TestMachine.h"
#include "win/ini/AppProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using activity::GToDoList;
using qvtest::StepAct;
using qvtest::StepSequence;

constexpr int kNone = GToDoList::kUnknown;

struct RunCase {
    const char* pszName;
    QVSteps::RunPace pace;
    int nActToken; // the step that does something (0: none)
    StepAct act;
    bool bUnattended;
    const wchar_t* pszBox; // the box the run shows, answered OK
    // What the run must give.
    bool bFinished, bCanceled, bError;
    int nNextStep;  // the to-do list's next index afterwards
    int nShownStep; // the current step shown at the end
    std::vector<int> ran;
    win::ULONGLONG nSleptMs; // on the machine clock
};

// clang-format off
const RunCase kRuns[] = {
    // name, pace, acting step, its act, unattended, box,
    //     finished, canceled, error, next, shown, ran, waited
    {"normal end", QVSteps::kSavePace, 0, StepAct::kNothing, false, nullptr,
        true, false, false, kNone, 3, {1, 2, 3}, 300},
    {"restore pace", QVSteps::kRestorePace, 0, StepAct::kNothing, false, nullptr,
        true, false, false, kNone, 3, {1, 2, 3}, 1500},
    // A cancel lets the step finish and keeps the next one next.
    {"cancel during step 2", QVSteps::kSavePace, 2, StepAct::kCancel, false, nullptr,
        false, true, false, 2, 2, {1, 2}, 200},
    {"cancel during the last step", QVSteps::kSavePace, 3, StepAct::kCancel, false, nullptr,
        true, false, false, kNone, 3, {1, 2, 3}, 300},
    // A step that throws is not done: it stays next, and the run failed.
    {"interactive error", QVSteps::kSavePace, 2, StepAct::kThrowInteractive, false,
        L"The target drive is full", false, false, true, 1, 2, {1, 2}, 100},
    {"interactive error unattended", QVSteps::kSavePace, 2, StepAct::kThrowInteractive, true,
        nullptr, false, false, true, 1, 2, {1, 2}, 100},
    {"internal error", QVSteps::kSavePace, 2, StepAct::kThrowInternal, false, nullptr,
        false, false, true, 1, 2, {1, 2}, 100},
    {"other exception", QVSteps::kSavePace, 1, StepAct::kThrowOther, false, nullptr,
        false, false, true, 0, 1, {1}, 0},
    {"second run while running", QVSteps::kSavePace, 1, StepAct::kRunAgain, false, nullptr,
        true, false, false, kNone, 3, {1, 2, 3}, 300},
    // The restart step is done; the rest waits for the boot.
    {"restore stops for its reboot", QVSteps::kRestorePace, 2, StepAct::kRestart, false, nullptr,
        false, false, false, 2, 2, {1, 2}, 1000},
};
// clang-format on

TEST(RunContract, EveryWayARunEnds) {
    for (const RunCase& c : kRuns) {
        SCOPED_TRACE(c.pszName);
        qvtest::NetworkMachine l_machine;
        qvtest::ScriptedBoxes l_boxes;
        if (c.pszBox) l_boxes.Expect(c.pszBox, 1);
        g_bUnattended = c.bUnattended;

        StepSequence l_steps(c.pace);
        if (c.nActToken) l_steps.Act(c.nActToken, c.act);
        l_steps.CreateSequence();
        l_steps.Run();
        g_bUnattended = false;

        EXPECT_EQ(l_steps.IsFinished(), c.bFinished);
        EXPECT_EQ(l_steps.IsCanceled(), c.bCanceled);
        EXPECT_EQ(l_steps.ErrorOccured(), c.bError);
        EXPECT_FALSE(l_steps.IsRunning());
        EXPECT_EQ(l_steps.ToDoList().GetNextStepToDo(), c.nNextStep);
        EXPECT_EQ(l_steps.GetCurrentStep(), c.nShownStep);
        EXPECT_EQ(l_steps.Ran(), c.ran);
        EXPECT_EQ(l_machine.ClockMs(), c.nSleptMs);
        if (c.act == StepAct::kThrowOther) {
            EXPECT_TRUE(l_machine.Logged("lost the connection"));
        }
        if (c.act == StepAct::kRunAgain) {
            EXPECT_TRUE(l_steps.NestedRunChangedNothing());
        }
    }
}

TEST(RunContract, TheRestorePumpsBeforeEachStepAndTheSaveOnlyAfter) {
    for (const QVSteps::RunPace& l_pace : {QVSteps::kSavePace, QVSteps::kRestorePace}) {
        qvtest::NetworkMachine l_machine;
        StepSequence l_steps(l_pace);
        l_steps.CreateSequence();
        l_steps.PostNote();
        l_steps.Run();
        EXPECT_EQ(l_steps.NotedBeforeFirstStep(), l_pace.bPumpBeforeStep) << l_pace.nWaitMs;
    }
}

TEST(RunContract, StepStatusIsTheListsAndNotReachedUntilTheStepRan) {
    qvtest::NetworkMachine l_machine;
    StepSequence l_steps(QVSteps::kSavePace);
    l_steps.Act(2, StepAct::kCancel);
    l_steps.CreateSequence();
    EXPECT_EQ(l_steps.GetStepCount(), 3);
    EXPECT_EQ(l_steps.GetStepListText(), L"Check;Copy;Archive");
    for (int l_i = 0; l_i < 3; ++l_i) EXPECT_EQ(l_steps.GetStepStatus(l_i), 32767) << l_i;

    l_steps.Run();
    EXPECT_EQ(l_steps.GetStepStatus(0), GToDoList::kStatusDone);
    EXPECT_EQ(l_steps.GetStepStatus(1), GToDoList::kStatusDone);
    EXPECT_EQ(l_steps.GetStepStatus(2), 32767);
}

TEST(RunContract, ARunResumedAfterTheRebootDoesTheRestInANewObject) {
    qvtest::NetworkMachine l_machine;
    {
        StepSequence l_steps(QVSteps::kRestorePace, L"Restore");
        l_steps.Act(2, StepAct::kRestart);
        l_steps.CreateSequence();
        l_steps.Run();
        ASSERT_EQ(l_steps.Ran(), (std::vector<int>{1, 2}));
    }
    // The destructor leaves the list in the profile for the boot.
    EXPECT_EQ(win::AppProfile().GetProfileInt(L"RestoreOptions", L"Reboot", 0), 1u);

    StepSequence l_resumed(QVSteps::kRestorePace, L"Restore");
    l_resumed.CreateSequence();
    l_resumed.Run();
    EXPECT_TRUE(l_resumed.IsFinished());
    EXPECT_EQ(l_resumed.Ran(), (std::vector<int>{3}));
    EXPECT_EQ(l_resumed.GetStepStatus(1), GToDoList::kStatusDone);
}

TEST(RunContract, AListWithoutStepsRunsNoneAndEndsFinished) {
    qvtest::NetworkMachine l_machine;
    struct Empty : StepSequence {
        Empty() : StepSequence(QVSteps::kSavePace) {}
        void CreateSequence() override { m_ToDoList.Begin(); }
    } l_steps;
    l_steps.CreateSequence();
    l_steps.Run();
    EXPECT_TRUE(l_steps.IsFinished());
    EXPECT_TRUE(l_steps.Ran().empty());
    EXPECT_EQ(l_machine.ClockMs(), 0u);
}

} // namespace
