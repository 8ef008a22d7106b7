#pragma once
// A three-step sequence over the to-do list for the tests of the run contract: each step can
// be told to do what a real step does at its worst (pump while the dialog's Cancel comes, throw,
// ask for a restart, start the run again), and a message window stands in for the progress
// dialog whose Cancel the pumps dispatch.

#include "app/steps/QVSteps.h"
#include "foundation/util/PumpMessages.h"
#include "win/ui/MessageQueue.h"

#include <map>
#include <string>
#include <vector>

namespace qvtest {

enum class StepAct {
    kNothing,
    kCancel,
    kRunAgain,
    kThrowInteractive,
    kThrowInternal,
    kThrowOther,
    kRestart
};

class StepSequence : public QVSteps {
public:
    static constexpr win::UINT kCancelMessage = win::WM_APP + 1;
    static constexpr win::UINT kNoteMessage = win::WM_APP + 2;

    explicit StepSequence(const RunPace& p_pace, const std::wstring& p_strOwner = L"Test");
    ~StepSequence() override;

    void Run() override { RunSteps(m_pace); }
    void CreateSequence() override;
    void Sequence() override;

    // What the step of that token does before it is marked done.
    void Act(int p_nToken, StepAct p_act) { m_acts[p_nToken] = p_act; }
    // Posts a message that the window notes when a pump dispatches it.
    void PostNote() const { win::PostMessage(m_hDialog, kNoteMessage, 0, 0); }
    // The tokens of the steps run, in order.
    const std::vector<int>& Ran() const { return m_ran; }
    // Whether the note had been dispatched when the first step began.
    bool NotedBeforeFirstStep() const { return m_bNotedBeforeFirst; }
    // For kRunAgain: the nested Run returned without changing the state.
    bool NestedRunChangedNothing() const { return m_bNestedRunChangedNothing; }
    activity::GToDoList& ToDoList() { return m_ToDoList; }

protected:
    bool StopsForRestart() const override { return m_bRestart; }

private:
    RunPace m_pace;
    win::HWND m_hDialog = nullptr;
    std::map<int, StepAct> m_acts;
    std::vector<int> m_ran;
    bool m_bNoted = false;
    bool m_bNotedBeforeFirst = false;
    bool m_bNestedRunChangedNothing = false;
    bool m_bRestart = false;
};

} // namespace qvtest
