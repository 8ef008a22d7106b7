/*
 * Walks a to-do list whose steps misbehave on request. CreateSequence fills the list, and each
 * call of Sequence notes the current token, performs the act chosen for it and then marks the step
 * done. The message window turns posted messages into Cancel or a set flag once a pump dispatches
 * them. Acts have to be chosen with Act before their step runs, since Sequence looks them up as it
 * goes.
 */
#include "tests/app/steps/StepSequence.h"

#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/QVErrorInternal.h"
#include "win/time/Clock.h"

#include <stdexcept>

namespace qvtest {

StepSequence::StepSequence(const RunPace& p_pace, const std::wstring& p_strOwner)
    : QVSteps(p_strOwner), m_pace(p_pace) {
    m_hDialog = win::CreateMessageWindow(
        [this](win::HWND, win::UINT p_uMsg, win::WPARAM, win::LPARAM) -> win::LRESULT {
            if (p_uMsg == kCancelMessage) Cancel();
            if (p_uMsg == kNoteMessage) m_bNoted = true;
            return 0;
        });
}

StepSequence::~StepSequence() {
    win::DestroyWindow(m_hDialog);
}

void StepSequence::CreateSequence() {
    m_ToDoList.Begin();
    m_ToDoList.AddStep(1, L"Check");
    m_ToDoList.AddStep(2, L"Copy");
    m_ToDoList.AddStep(3, L"Archive");
    SetStepCount(m_ToDoList.GetNextStepToAdd());
    SetStepListText(m_ToDoList.GetStepListText());
}

void StepSequence::Sequence() {
    // m_ran is empty just for the first step, so the flag keeps what was dispatched before it.
    if (m_ran.empty()) m_bNotedBeforeFirst = m_bNoted;
    m_ran.push_back(m_nCurrentStepToken);
    // A token without an act gets kNothing, the enum's zero value, from operator[].
    switch (m_acts[m_nCurrentStepToken]) {
    case StepAct::kNothing:
        break;
    case StepAct::kCancel:
        // The dialog's Cancel arrives while the step waits and pumps, as a copy does.
        win::PostMessage(m_hDialog, kCancelMessage, 0, 0);
        PumpMessages();
        break;
    case StepAct::kRunAgain: {
        // m_ran already holds this step's token, so an unchanged size means that the nested Run
        // began no further step.
        const int l_nStep = GetCurrentStep();
        const std::size_t l_nRan = m_ran.size();
        const win::ULONGLONG l_nTick = win::GetTickCount64();
        Run();
        m_bNestedRunChangedNothing = GetCurrentStep() == l_nStep && m_ran.size() == l_nRan &&
                                     win::GetTickCount64() == l_nTick && IsRunning();
        break;
    }
    case StepAct::kThrowInteractive:
        // A throw leaves before StepDone, so Sequence does not mark this step done.
        throw QVErrorInteractive(L"The target drive is full", 0x10);
    case StepAct::kThrowInternal:
        throw QVErrorInternal(L"The registry part failed", 5);
    case StepAct::kThrowOther:
        throw std::runtime_error("lost the connection");
    case StepAct::kRestart:
        m_ToDoList.SetReboot();
        m_bRestart = true;
        break;
    }
    m_ToDoList.StepDone(activity::GToDoList::kStatusDone);
}

} // namespace qvtest
