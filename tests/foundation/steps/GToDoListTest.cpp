/*
 * Checks a list of steps that is kept in the application's ini profile, so that a sequence can go
 * on after a reboot. Begin opens the list, AddStep fills it, and StepDone records the current step
 * and moves to the next. SetReboot leaves a mark by which a later Begin of the same owner resumes
 * the list instead of starting afresh. Changes reach the profile at once, while the position in
 * the run is also held in memory. The tests therefore look at both, through the list and through a
 * profile object of their own.
 */
#include "foundation/steps/GToDoList.h"

#include "foundation/error/QVErrorInternal.h"
#include "tests/foundation/log/LogFixture.h"
#include "win/core/Errors.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/ini/AppProfile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using activity::GToDoList;

namespace {

constexpr int kNotReached = GToDoList::kUnknown;

class GToDoListTest : public qvtest::LogTest {
protected:
    // The default of -1 tells a missing entry from a stored 0.
    int Int(const wchar_t* p_pszKey, const wchar_t* p_pszSection = L"RestoreOptions") const {
        return static_cast<int>(m_profile.GetProfileInt(p_pszSection, p_pszKey, -1));
    }
    // The marker text likewise tells a missing entry from an empty one.
    std::wstring Str(const wchar_t* p_pszKey, const wchar_t* p_pszSection = L"RestoreOptions") {
        return m_profile.GetProfileString(p_pszSection, p_pszKey, L"<missing>");
    }
    // A restore of three steps whose second one reboots, as the restore records it.
    void WriteRestoreWaitingForItsReboot() {
        GToDoList l_list(L"Restore");
        l_list.Begin();
        l_list.AddStep(1, L"Configuration");
        l_list.AddStep(2, L"Reboot");
        l_list.AddStep(6, L"Restore: Machine");
        l_list.StepDone(GToDoList::kStatusDone);
        // The mark is set while the reboot step is still the current one, and that step is then
        // recorded as done. A resumed run therefore goes on at index 2 and does not reboot a
        // second time.
        l_list.SetReboot();
        l_list.StepDone(GToDoList::kStatusDone);
    }
    win::AppProfile m_profile;
};

} // namespace

TEST_F(GToDoListTest, AFreshListIsWrittenThroughAtOnce) {
    GToDoList l_list(L"Save");
    l_list.Begin();
    EXPECT_FALSE(l_list.IsResumed());
    l_list.AddStep(3, L"Backup");
    l_list.AddStep(4, L"Registry");
    l_list.AddStep(9, L"Burn");
    // NextStepToAdd is both the next free index and the number of steps, as the entries count from
    // 0. Token1 is thus the second step, "Registry", with its token 4.
    EXPECT_EQ(Int(L"NextStepToAdd"), 3);
    EXPECT_EQ(Int(L"NextStepToDo"), 0);
    EXPECT_EQ(Int(L"Reboot"), 0);
    EXPECT_EQ(Str(L"Owner"), L"Save");
    EXPECT_EQ(Int(L"Token1"), 4);
    EXPECT_EQ(Str(L"Text2"), L"Burn");
    for (int l_i = 0; l_i < 3; ++l_i) EXPECT_EQ(l_list.GetStatus(l_i), kNotReached);
    EXPECT_EQ(l_list.GetStepListText(), L"Backup;Registry;Burn");
    EXPECT_EQ(l_list.GetNextStepToAdd(), 3);

    EXPECT_EQ(l_list.GetNextStepToDo(), 0);
    EXPECT_EQ(l_list.GetCurrentToken(), 3);
    EXPECT_EQ(l_list.GetCurrentText(), L"Backup");
    l_list.StepDone(GToDoList::kStatusDone);
    // On disk at once, as if the process ended right here.
    EXPECT_EQ(Int(L"Status0"), 1);
    EXPECT_EQ(Int(L"NextStepToDo"), 1);
    l_list.AddStep(5, L"Too late"); // executing: adds nothing
    EXPECT_EQ(Int(L"NextStepToAdd"), 3);
    // A failed or skipped step also moves the list on, so IsFinished says that no step is left,
    // not that all went well.
    l_list.StepDone(GToDoList::kStatusFailed);
    l_list.StepDone(GToDoList::kStatusNotDone);
    EXPECT_TRUE(l_list.IsFinished());
    EXPECT_EQ(l_list.GetNextStepToDo(), kNotReached);
    EXPECT_EQ(l_list.GetCurrentToken(), kNotReached);
    EXPECT_EQ(l_list.GetCurrentText(), L"");
    l_list.StepDone(GToDoList::kStatusDone); // nothing left: nothing written
    EXPECT_EQ(Int(L"Status3"), -1);
    EXPECT_EQ(l_list.GetStatus(1), GToDoList::kStatusFailed);
    EXPECT_EQ(l_list.GetStatus(2), GToDoList::kStatusNotDone);
}

TEST_F(GToDoListTest, AListResumesInANewProcessAfterItsReboot) {
    // The run before the reboot is a process of its own that ends without tidying up.
    pid_t l_pid = ::fork();
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        // The child leaves through _exit, which runs neither the fixture's destructor nor any exit
        // handler. So the files stay for the parent, and what the parent finds had been written by
        // the steps themselves.
        WriteRestoreWaitingForItsReboot();
        ::_exit(0);
    }
    int l_nStatus = -1;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    ASSERT_EQ(l_nStatus, 0);
    EXPECT_EQ(Int(L"Reboot"), 1);

    GToDoList l_list(L"Restore");
    l_list.Begin();
    EXPECT_TRUE(l_list.IsResumed());
    EXPECT_EQ(Int(L"Reboot"), 0); // resumed once only
    l_list.AddStep(7, L"AddOns"); // a resumed list takes no new step
    EXPECT_EQ(l_list.GetNextStepToAdd(), 3);
    // Steps 0 and 1 were done before the reboot, so the run goes on at index 2, whose token is 6.
    EXPECT_EQ(l_list.GetNextStepToDo(), 2);
    EXPECT_EQ(l_list.GetCurrentToken(), 6);
    EXPECT_EQ(l_list.GetStatus(0), GToDoList::kStatusDone);
    EXPECT_EQ(l_list.GetStatus(1), GToDoList::kStatusDone);
    EXPECT_EQ(l_list.GetStatus(2), kNotReached);
    l_list.StepDone(GToDoList::kStatusDone);
    EXPECT_TRUE(l_list.IsFinished());

    // The next run starts afresh.
    GToDoList l_next(L"Restore");
    // The earlier Begin used up the mark, so the same owner now gets a new list. It holds no step
    // and therefore counts as finished from the start.
    l_next.Begin();
    EXPECT_FALSE(l_next.IsResumed());
    EXPECT_TRUE(l_next.IsFinished());
}

TEST_F(GToDoListTest, AnotherSequenceStartsAfreshAndLeavesThePendingListAlone) {
    WriteRestoreWaitingForItsReboot();
    GToDoList l_save(L"Save"); // a command-line save before the reboot
    // The pending list belongs to another owner, so this one is put into a section of its own,
    // "RestoreOptions Save". Writing to the usual section would destroy the steps that the restore
    // still has to do.
    l_save.Begin();
    EXPECT_FALSE(l_save.IsResumed());
    l_save.AddStep(3, L"Backup");
    EXPECT_EQ(l_save.GetCurrentToken(), 3);
    l_save.StepDone(GToDoList::kStatusDone);
    EXPECT_TRUE(l_save.IsFinished());
    EXPECT_EQ(l_save.GetSection(), L"RestoreOptions Save");
    EXPECT_EQ(Int(L"Reboot"), 1);
    EXPECT_EQ(Int(L"NextStepToDo"), 2);
    EXPECT_EQ(Str(L"Text0"), L"Configuration");

    GToDoList l_restore(L"Restore");
    l_restore.Begin();
    EXPECT_TRUE(l_restore.IsResumed());
    EXPECT_EQ(l_restore.GetCurrentText(), L"Restore: Machine");
}

TEST_F(GToDoListTest, APendingMarkWithoutAListStartsAnEmptyOne) {
    // Only the mark is written, with no owner or steps. Begin must clear it, or each later start
    // would meet the same false promise of a list.
    m_profile.WriteProfileInt(L"RestoreOptions", L"Reboot", 1);
    GToDoList l_list(L"Restore");
    l_list.Begin();
    EXPECT_FALSE(l_list.IsResumed());
    EXPECT_EQ(Int(L"NextStepToAdd"), 0);
    EXPECT_EQ(Int(L"Reboot"), 0);
    EXPECT_TRUE(l_list.IsFinished()); // an empty list runs no step
    EXPECT_EQ(l_list.GetNextStepToDo(), kNotReached);
    EXPECT_EQ(l_list.GetStepListText(), L"");
}

TEST_F(GToDoListTest, AMissingTokenIsZeroAndAMissingStepUnknown) {
    GToDoList l_list(L"Save");
    l_list.Begin();
    l_list.AddStep(8, L"Step");
    // A null value deletes the entry. The current step then reports token 0, while asking by index
    // gives kUnknown, just as for an index beyond the list.
    m_profile.WriteProfileString(L"RestoreOptions", L"Token0", nullptr);
    EXPECT_EQ(l_list.GetCurrentToken(), 0);
    EXPECT_EQ(l_list.GetToken(0), kNotReached);
    EXPECT_EQ(l_list.GetToken(5), kNotReached);
    EXPECT_EQ(l_list.GetStatus(5), kNotReached);
}

TEST_F(GToDoListTest, BelatedInsertionMovesTheStepsAfterItAndRefusesTheDoneOnes) {
    // The log must be attached before the refused insertions, because their messages are searched
    // for at the end.
    Attach(dbg::LoggerStream::kDefaultMaxSize, 0);
    GToDoList l_list(L"Restore");
    l_list.Begin();
    l_list.AddStep(1, L"A");
    l_list.AddStep(4, L"B");
    l_list.BelatedInsertionOfStep(0, 9, L"First"); // not started: everything moves up
    EXPECT_EQ(l_list.GetStepListText(), L"First;A;B");
    l_list.StepDone(GToDoList::kStatusDone);
    l_list.StepDone(GToDoList::kStatusFailed);
    l_list.BelatedInsertionOfStep(3, 10, L"Last"); // at the count: appends
    // Two steps are done, so index 2 is the next one to run and the earliest that is still open. B
    // moves from 2 to 3 and Last from 3 to 4, each with its own token, and AddOns becomes the
    // current step.
    l_list.BelatedInsertionOfStep(2, 7, L"AddOns");
    EXPECT_EQ(l_list.GetStepListText(), L"First;A;AddOns;B;Last");
    EXPECT_EQ(l_list.GetNextStepToAdd(), 5);
    EXPECT_EQ(Int(L"NextStepToAdd"), 5);
    EXPECT_EQ(l_list.GetStatus(1), GToDoList::kStatusFailed); // done steps keep theirs
    EXPECT_EQ(l_list.GetStatus(3), kNotReached);
    EXPECT_EQ(l_list.GetToken(3), 4);
    EXPECT_EQ(l_list.GetCurrentToken(), 7);

    // With two steps done and five in the list, indexes 2 to 5 are allowed. Both 1 and 6 are
    // refused with a log entry and no exception, and the list keeps its five steps.
    l_list.BelatedInsertionOfStep(1, 11, L"Too early");
    l_list.BelatedInsertionOfStep(6, 11, L"Too far");
    EXPECT_EQ(l_list.GetNextStepToAdd(), 5);
    std::string l_strLog = Log();
    EXPECT_NE(l_strLog.find("activity::GToDoList::BelatedInsertionOfStep"), std::string::npos);
    EXPECT_NE(l_strLog.find("p_nIdx\t\t1"), std::string::npos);
    EXPECT_NE(l_strLog.find("Invalid index!"), std::string::npos);
}

TEST_F(GToDoListTest, ProgressLivesInMemorySoALostProfileCannotEndTheRun) {
    GToDoList l_list(L"Save");
    l_list.Begin();
    l_list.AddStep(3, L"Backup");
    l_list.AddStep(4, L"Registry");
    // With the file gone, reading the counters back from it would make the list look empty and
    // thus finished. StepDone works from memory and writes the new position, 1, to the profile
    // again.
    ASSERT_TRUE(win::DeleteFile(m_profile.IniPath().c_str()));
    EXPECT_FALSE(l_list.IsFinished());
    EXPECT_EQ(l_list.GetNextStepToDo(), 0);
    l_list.StepDone(GToDoList::kStatusDone);
    EXPECT_EQ(l_list.GetNextStepToDo(), 1);
    EXPECT_EQ(Int(L"NextStepToDo"), 1);
}

TEST_F(GToDoListTest, AProfileThatCannotBeWrittenIsAnError) {
    GToDoList l_list(L"Save");
    l_list.Begin();
    l_list.AddStep(3, L"Backup");
    // The read-only attribute lets the file still be read but makes the next write fail.
    ASSERT_TRUE(win::SetFileAttributes(m_profile.IniPath().c_str(), win::FILE_ATTRIBUTE_READONLY));
    try {
        l_list.StepDone(GToDoList::kStatusDone);
        // Reached only if StepDone did not throw; without it the test would pass in silence.
        ADD_FAILURE() << "no error";
    } catch (const QVErrorInternal& p_error) {
        EXPECT_EQ(p_error.GetCode(), static_cast<int>(win::ERROR_ACCESS_DENIED));
        // The message names the entry that could not be written. The position moves on only after
        // that write, which is why the step is still the next one below.
        EXPECT_NE(p_error.GetMessage().find(L"Status0"), std::wstring::npos);
    }
    EXPECT_EQ(l_list.GetNextStepToDo(), 0); // the step was not recorded: it is still next

    GToDoList l_other(L"Save", win::AppProfile(L"F:\\Quovane.INI")); // a drive without a disc
    // Begin already writes to the profile, so an unusable drive shows before any step is added.
    EXPECT_THROW(l_other.Begin(), QVErrorInternal);
}
