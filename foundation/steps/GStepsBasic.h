#pragma once
// The state of an activity with steps, as the progress dialogs show it: a numbered list of
// steps, the current step, a percentage, texts and flags. A worker of the activity may write it
// while the dialog reads it on the user-interface thread: the texts are guarded by a lock (a
// reader gets a copy), the numbers and flags are atomic.

#include "foundation/steps/GActivity.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace activity {

class GStepsBasic : public GActivity {
public:
    GStepsBasic() = default;
    GStepsBasic(const GStepsBasic&) = delete;
    GStepsBasic& operator=(const GStepsBasic&) = delete;

    void Run() override = 0;
    // Records the request; the activity honours it before its next step.
    void Cancel() override;
    bool IsFinished() override;
    bool IsCanceled() override;
    bool ErrorOccured() override;
    // Running and not finished.
    bool IsRunning() override;

    virtual std::uint8_t GetProgress() const;
    // The outcome of the step (index from 0); 0 here.
    virtual int GetStepStatus(int p_nStep) const;
    // 1-based number of the step being run; 0 before the first.
    virtual int GetCurrentStep() const;
    virtual std::wstring GetStatusText() const;
    virtual std::wstring GetName() const;

    int GetStepCount() const;
    std::wstring GetStepListText() const;
    std::wstring GetInfoText() const;
    std::wstring GetTitle() const;
    bool IsCancelLocked() const;
    bool IsCancelRequested() const;

    // Written by the activity (and by a worker of its own).
    void SetName(const std::wstring& p_strName);
    void SetCurrentStep(int p_nStep);
    void SetStepCount(int p_nCount);
    // Percent; a value above 100 is taken as 100.
    void SetProgress(unsigned p_nPercent);
    void SetStatusText(const std::wstring& p_strText);
    // The texts of all steps joined by ";".
    void SetStepListText(const std::wstring& p_strText);
    void SetInfoText(const std::wstring& p_strText);
    void SetTitle(const std::wstring& p_strTitle);
    void SetFinished(bool p_b);
    void SetCancelLocked(bool p_b);
    void SetCancelRequested(bool p_b);
    void SetCanceled(bool p_b);
    void SetRunning(bool p_b);
    void SetError(bool p_b);

private:
    mutable std::mutex m_textMutex; // guards the five texts
    std::wstring m_strName;
    std::wstring m_strStatusText;
    std::wstring m_strStepList;
    std::wstring m_strInfoText;
    std::wstring m_strTitle;

    std::atomic<int> m_nCurrentStep{0};
    std::atomic<int> m_nStepCount{0};
    std::atomic<std::uint8_t> m_nProgress{0};

    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bCancelLocked{false};
    std::atomic<bool> m_bCancelRequested{false};
    std::atomic<bool> m_bCanceled{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bError{false};
};

} // namespace activity
