#pragma once
// The base of the save, restore and server-data sequences: an activity whose steps live in the
// persisted to-do list, and the owner of what a sequence works on (this PC's configuration and
// the backup's, the backup job, the profile selection and the settings paths).
//
//   MySequence l_steps;                 // : QVSteps, owner "Save", "Restore", ...
//   l_steps.SetProfilesIniPath(GetQvnIniPath());
//   l_steps.SetComputerIniPath(GetComputerIniPath());
//   if (!l_steps.SetProfiles(l_strSelection)) return; // the user has been told why
//   ...                                 // the sequence's own preparation, CreateSequence
//   l_steps.Run();                      // in the progress dialog, on its thread
//
// A sequence's Run checks its own preconditions and calls RunSteps, the run contract: one step
// after the other on the user-interface thread, waiting messages pumped between steps so that
// the dialog polls the state and its Cancel is recorded; the cancel is honoured before the next
// step. After the run: finished when the list is done; canceled when the user's cancel left
// steps undone; error when a step ended the run with an exception (an interactive one has been
// shown). One object serves one run.

#include "foundation/steps/GStepsBasic.h"
#include "foundation/steps/GToDoList.h"
#include "win/core/Types.h"
#include "win/ini/AppProfile.h"

#include <cstdint>
#include <memory>
#include <string>

class QVBackup;
class QVMachineConfig;

class QVSteps : public activity::GStepsBasic {
public:
    // How a sequence paces its loop: the wait after each step on the machine clock, and
    // whether waiting messages are pumped before each step too.
    struct RunPace {
        win::DWORD nWaitMs;
        bool bPumpBeforeStep;
    };
    static constexpr RunPace kSavePace{100, false};
    static constexpr RunPace kRestorePace{500, true};

    // p_strOwner names the sequence's to-do list; p_profile is the profile it lives in.
    explicit QVSteps(const std::wstring& p_strOwner, win::AppProfile p_profile = {});
    // Disconnects every server share the profile sections connected, then releases the rest;
    // the to-do list stays in the profile for a resumed run.
    ~QVSteps() override;

    // The outcome of the step (index from 0) in the to-do list; 32767 until it has run.
    int GetStepStatus(int p_nStep) const override;

    // Progress = the backup job's percentage, 0 to 100; 0 without a job. Returns it.
    virtual std::uint8_t UpdateProgress();
    // Begins the to-do list and adds the steps.
    virtual void CreateSequence() = 0;
    // Executes the step whose token is m_nCurrentStepToken and ends with StepDone.
    virtual void Sequence() = 0;

    // Takes a selection of profile names separated by ";", ",", CR or LF; "All" alone, in any
    // case, selects every profile, an "All" item beside names is dropped. Blanks around names
    // are trimmed and names compared without case; the selection keeps the list's spelling.
    // Refused, with a stop box: an empty selection (nothing changes); a missing profiles ini or
    // one without profiles, and a name no profile has (the box names it); the last two set the
    // error flag and leave the selection empty. True when the selection was taken.
    bool SetProfiles(const std::wstring& p_strSelection);
    const std::wstring& GetProfiles() const { return m_strProfiles; }

    void SetProfilesIniPath(const std::wstring& p_strPath) { m_strProfilesIniPath = p_strPath; }
    void SetComputerXmlPath(const std::wstring& p_strPath) { m_strComputerXmlPath = p_strPath; }
    void SetComputerIniPath(const std::wstring& p_strPath) { m_strComputerIniPath = p_strPath; }

protected:
    // The run contract. Returns at once while a run is going on. Sets running and clears
    // canceled, cancel requested and error; a list without steps runs none. A QVErrorInteractive
    // out of a step is shown (answered when unattended), any other exception logged; both end
    // the run with the error flag.
    void RunSteps(const RunPace& p_pace);
    // Called by RunSteps before the first step and after the loop, inside its error handling.
    virtual void BeforeSteps() {}
    virtual void AfterSteps() {}
    // True once a step has asked for a restart: the loop stops, the rest waits for the reboot.
    virtual bool StopsForRestart() const { return false; }

    int m_nCurrentStepToken = 0;
    std::unique_ptr<QVMachineConfig> m_pLocalConfig;  // this PC; empty until read
    std::unique_ptr<QVMachineConfig> m_pBackupConfig; // the backup's; empty until read
    activity::GToDoList m_ToDoList;
    std::unique_ptr<QVBackup> m_pBackup; // empty until the sequence makes one
    std::wstring m_strProfiles;          // the selected names joined by ";"
    std::wstring m_strProfilesIniPath;
    std::wstring m_strComputerXmlPath;
    std::wstring m_strComputerIniPath;

private:
    void StepLoop(const RunPace& p_pace);
    // Refuses a selection: the translated text (and the detail) in a stop box.
    static void ShowStop(const std::wstring& p_strText, const std::wstring& p_strDetail = L"");

    bool m_bInRun = false; // finished is set before the last pump, so IsRunning cannot tell
};
