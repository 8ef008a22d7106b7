/*
 * Checks the state that an activity shares between the thread doing the work and the dialog
 * showing it. The worker sets texts, counters and flags, and the reader polls them until the
 * finished flag appears. That flag has to be set last, because the reader stops looking once it
 * sees it.
 */
#include "foundation/steps/GStepsBasic.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// An empty Run is enough, since the tests drive the state through the setters and never start the
// activity.
class Steps : public activity::GStepsBasic {
public:
    void Run() override {}
};

} // namespace

TEST(GStepsBasic, AFreshActivityShowsNothingAndNoFlag) {
    Steps l_steps;
    EXPECT_EQ(l_steps.GetProgress(), 0);
    EXPECT_EQ(l_steps.GetCurrentStep(), 0);
    EXPECT_EQ(l_steps.GetStepCount(), 0);
    for (const auto& l_str : {l_steps.GetName(), l_steps.GetStatusText(), l_steps.GetStepListText(),
                              l_steps.GetInfoText(), l_steps.GetTitle()})
        EXPECT_EQ(l_str, L"");
    EXPECT_FALSE(l_steps.IsFinished());
    EXPECT_FALSE(l_steps.IsCancelLocked());
    EXPECT_FALSE(l_steps.IsCancelRequested());
    EXPECT_FALSE(l_steps.IsCanceled());
    EXPECT_FALSE(l_steps.IsRunning());
    EXPECT_FALSE(l_steps.ErrorOccured());
    // With no steps, every one of these indexes is out of range and gives 0.
    for (int l_i : {0, 1, 7}) EXPECT_EQ(l_steps.GetStepStatus(l_i), 0);
}

TEST(GStepsBasic, CancelOnlyRecordsTheRequestAndRunningEndsWithFinished) {
    Steps l_steps;
    l_steps.Cancel();
    EXPECT_TRUE(l_steps.IsCancelRequested());
    EXPECT_FALSE(l_steps.IsCanceled());
    EXPECT_FALSE(l_steps.IsRunning());
    l_steps.SetRunning(true);
    EXPECT_TRUE(l_steps.IsRunning());
    // Finishing clears the running state by itself, with no call of SetRunning(false).
    l_steps.SetFinished(true);
    EXPECT_FALSE(l_steps.IsRunning());
    // Progress is a percentage, so 250 is held at 100.
    l_steps.SetProgress(250);
    EXPECT_EQ(l_steps.GetProgress(), 100);
}

TEST(GStepsBasic, AWorkerWritesWhileTheDialogReads) {
    Steps l_steps;
    l_steps.SetTitle(L"Save");
    std::thread l_worker([&] {
        for (int l_i = 0; l_i <= 100; ++l_i) {
            l_steps.SetStatusText(L"Copying file " + std::to_wstring(l_i));
            l_steps.SetName(L"Step " + std::to_wstring(l_i));
            l_steps.SetProgress(static_cast<unsigned>(l_i));
            l_steps.SetCurrentStep(l_i);
        }
        l_steps.SetFinished(true);
    });
    // The dialog's timer: every text it reads is whole.
    while (!l_steps.IsFinished()) {
        // Empty is allowed because the reader may come before the first write. A text caught
        // halfway through a change could lack the prefix.
        std::wstring l_strStatus = l_steps.GetStatusText();
        EXPECT_TRUE(l_strStatus.empty() || l_strStatus.rfind(L"Copying file ", 0) == 0);
        EXPECT_LE(l_steps.GetProgress(), 100);
        l_steps.GetName();
    }
    l_worker.join();
    EXPECT_EQ(l_steps.GetStatusText(), L"Copying file 100");
    EXPECT_EQ(l_steps.GetCurrentStep(), 100);
    EXPECT_EQ(l_steps.GetTitle(), L"Save");
}
