/*
 * Runs the steps of a to-do list one after the other and turns whatever ends the run into the
 * activity's flags. SetProfiles checks a selection against the profiles ini beforehand; RunSteps
 * then brackets StepLoop with the hooks of the derived class. StepLoop takes the next step from
 * the list, leaves its token in m_nCurrentStepToken and calls Sequence. Sequence has to mark the
 * step as done, because the list alone decides which step is next and when the run is finished.
 */
#include "app/steps/QVSteps.h"

#include "backup/QVBackup.h"
#include "backup/profile/QVMachineDataSection.h"
#include "backup/profile/QVProfileEntries.h"
#include "foundation/error/GException.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/settings/Translate.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/QVStringlist.h"
#include "machineconfig/QVMachineConfig.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

constexpr win::UINT kStopBox = 0x10; // MB_OK | MB_ICONSTOP
constexpr const wchar_t* kAll = L"All";
// A name quoted in a box is cut here, so that a pasted text cannot fill the screen.
constexpr std::size_t kShownNameMax = 100;

// Blank items drop out, so a selection made of separators alone comes back empty and SetProfiles
// refuses it.
std::vector<std::wstring> SplitSelection(const std::wstring& p_strSelection) {
    QVStringlist l_list;
    l_list.Split(p_strSelection);
    std::vector<std::wstring> l_names;
    for (const std::wstring& l_strItem : l_list) {
        const std::size_t l_nFirst = l_strItem.find_first_not_of(L" \t");
        if (l_nFirst == std::wstring::npos) continue;
        const std::size_t l_nLast = l_strItem.find_last_not_of(L" \t");
        l_names.push_back(l_strItem.substr(l_nFirst, l_nLast - l_nFirst + 1));
    }
    return l_names;
}

bool IsAll(const std::wstring& p_strName) {
    return win::text::EqualNoCase(p_strName, kAll);
}

} // namespace

QVSteps::QVSteps(const std::wstring& p_strOwner, win::AppProfile p_profile)
    : m_ToDoList(p_strOwner, std::move(p_profile)) {}

QVSteps::~QVSteps() {
    // The body of the destructor runs before the members are destroyed, so both configurations
    // still exist while the shares are disconnected.
    QVMachineDataSection::DisconnectServers();
}

int QVSteps::GetStepStatus(int p_nStep) const {
    return m_ToDoList.GetStatus(p_nStep);
}

std::uint8_t QVSteps::UpdateProgress() {
    // Clamped while still signed: a -1 cast to unsigned would become a huge percentage.
    const int l_nPercent = m_pBackup ? std::clamp(m_pBackup->GetProgress(), 0, 100) : 0;
    SetProgress(static_cast<unsigned>(l_nPercent));
    return GetProgress();
}

void QVSteps::ShowStop(const std::wstring& p_strText, const std::wstring& p_strDetail) {
    std::wstring l_strMessage = Translate(p_strText);
    if (!p_strDetail.empty()) {
        l_strMessage += L"\r\n";
        // A name of exactly 100 characters is shown whole; one of 101 is cut to 100 and gets the
        // dots.
        l_strMessage += p_strDetail.size() > kShownNameMax
                            ? p_strDetail.substr(0, kShownNameMax) + L"..."
                            : p_strDetail;
    }
    QVErrorInteractive(l_strMessage, kStopBox).Show();
}

bool QVSteps::SetProfiles(const std::wstring& p_strSelection) {
    std::vector<std::wstring> l_names = SplitSelection(p_strSelection);
    if (l_names.empty()) {
        ShowStop(L"No Profiles selected!");
        return false;
    }

    // The names are appended further down, so a former selection left here would be joined with
    // the new one.
    m_strProfiles.clear();
    QVProfileEntries l_profiles;
    // Without the file nothing is read, and the count below refuses it like an ini that has no
    // profiles.
    if (IsFile(m_strProfilesIniPath)) {
        l_profiles.SetProfilesIniPath(m_strProfilesIniPath);
        l_profiles.SetComputerIniPath(m_strComputerIniPath);
        l_profiles.Read();
    }
    // A file without a single profile is no profiles ini: nothing could be saved from it.
    if (l_profiles.GetEntryCount() == 0) {
        ShowStop(L"Missing Quovane.ini!");
        SetError(true);
        return false;
    }

    // "All" alone stands for every profile; beside names it is the selection control's
    // leading item and selects nothing of its own.
    std::vector<std::wstring> l_selected;
    // The list is not empty here, which matters because all_of is true for an empty range and
    // would select every profile. "All;ALL" also counts as "All" alone.
    if (std::all_of(l_names.begin(), l_names.end(), IsAll)) {
        for (int l_i = 0; l_i < l_profiles.GetEntryCount(); ++l_i)
            l_selected.push_back(l_profiles.GetName(l_i));
    } else {
        for (const std::wstring& l_strName : l_names) {
            if (IsAll(l_strName)) continue;
            const int l_nIndex = l_profiles.Find(l_strName);
            if (l_nIndex == QVProfileEntries::kNotFound) {
                ShowStop(L"Unknown profile:", l_strName);
                SetError(true);
                return false;
            }
            l_selected.push_back(l_profiles.GetName(l_nIndex));
        }
    }

    // Joined only after every name has been found, so an unknown name in the middle leaves no
    // partial selection.
    for (const std::wstring& l_strName : l_selected) {
        if (!m_strProfiles.empty()) m_strProfiles += L";";
        m_strProfiles += l_strName;
    }
    QV_LOG_NAMED_VALUE(3, L"Profiles", m_strProfiles);
    return true;
}

void QVSteps::RunSteps(const RunPace& p_pace) {
    // The message pump between steps can reach a handler that starts the run again; that inner
    // call must leave the flags of the outer run alone.
    if (m_bInRun) return;
    m_bInRun = true;
    SetRunning(true);
    SetCanceled(false);
    SetCancelRequested(false);
    SetError(false);
    // An exception from BeforeSteps or a step skips the rest of this block, AfterSteps included. A
    // cancel or a restart request ends the loop normally, so AfterSteps does run then.
    try {
        BeforeSteps();
        StepLoop(p_pace);
        AfterSteps();
    } catch (const QVErrorInteractive& p_error) {
        SetError(true);
        p_error.Show();
    } catch (const QVErrorInternal&) {
        SetError(true); // the error object logs itself
    } catch (const err::GException& p_error) {
        p_error.LogExceptionInfo();
        SetError(true);
    } catch (const std::exception& p_error) {
        QV_LOG_ERROR(L"The sequence ended on an exception: " +
                     win::text::Utf8ToWide(p_error.what()));
        SetError(true);
    } catch (...) {
        QV_LOG_ERROR(L"The sequence ended on an unknown exception");
        SetError(true);
    }
    // A cancel that came during the last step cancels nothing, and a failure is no cancel.
    SetCanceled(IsCancelRequested() && !IsFinished() && !ErrorOccured());
    SetRunning(false);
    m_bInRun = false;
}

void QVSteps::StepLoop(const RunPace& p_pace) {
    SetFinished(m_ToDoList.IsFinished()); // a list without steps runs none
    // Cancel and restart are looked at only here, between steps; a step that has begun is not
    // interrupted by this loop.
    while (!IsFinished() && !IsCancelRequested() && !StopsForRestart()) {
        // The list counts from 0 and the activity from 1, so index 0 is reported as step 1.
        SetCurrentStep(m_ToDoList.GetNextStepToDo() + 1);
        m_nCurrentStepToken = m_ToDoList.GetCurrentToken();
        if (p_pace.bPumpBeforeStep) PumpMessages();
        Sequence();
        // Finished and progress are brought up to date before the pump, so a handler called from
        // it reads the state after this step.
        SetFinished(m_ToDoList.IsFinished());
        UpdateProgress();
        PumpMessages();
        // The wait also follows the last step: at the restore pace of 500 ms, ten steps spend five
        // seconds here.
        win::Sleep(p_pace.nWaitMs);
    }
}
