/*
 * Plain getters and setters over mutex-guarded texts and atomic numbers and flags. Each call
 * touches a single value, so a reader that polls several may see old and new ones mixed. No setter
 * changes another flag: Cancel just raises the request, and the code that runs the steps has to
 * poll IsCancelRequested and set the canceled and finished flags itself.
 */
#include "foundation/steps/GStepsBasic.h"

namespace activity {

void GStepsBasic::Cancel() {
    m_bCancelRequested = true;
}

bool GStepsBasic::IsFinished() {
    return m_bFinished;
}

bool GStepsBasic::IsCanceled() {
    return m_bCanceled;
}

bool GStepsBasic::ErrorOccured() {
    return m_bError;
}

// Finished wins: with both flags set the result is false, so SetFinished(true) is enough even
// while running is still set.
bool GStepsBasic::IsRunning() {
    return m_bRunning && !m_bFinished;
}

std::uint8_t GStepsBasic::GetProgress() const {
    return m_nProgress;
}

// No outcomes are kept at this level, so the index is neither used nor range-checked.
int GStepsBasic::GetStepStatus(int p_nStep) const {
    return 0;
}

int GStepsBasic::GetCurrentStep() const {
    return m_nCurrentStep;
}

std::wstring GStepsBasic::GetStatusText() const {
    // The lock is held until the returned copy is built, so a setter on another thread cannot
    // change the string halfway.
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    return m_strStatusText;
}

std::wstring GStepsBasic::GetName() const {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    return m_strName;
}

int GStepsBasic::GetStepCount() const {
    return m_nStepCount;
}

std::wstring GStepsBasic::GetStepListText() const {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    return m_strStepList;
}

std::wstring GStepsBasic::GetInfoText() const {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    return m_strInfoText;
}

std::wstring GStepsBasic::GetTitle() const {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    return m_strTitle;
}

bool GStepsBasic::IsCancelLocked() const {
    return m_bCancelLocked;
}

bool GStepsBasic::IsCancelRequested() const {
    return m_bCancelRequested;
}

void GStepsBasic::SetName(const std::wstring& p_strName) {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    m_strName = p_strName;
}

void GStepsBasic::SetCurrentStep(int p_nStep) {
    m_nCurrentStep = p_nStep;
}

void GStepsBasic::SetStepCount(int p_nCount) {
    m_nStepCount = p_nCount;
}

void GStepsBasic::SetProgress(unsigned p_nPercent) {
    // The limit is applied before narrowing to eight bits: a bare cast would turn 300 into 44,
    // here it becomes 100.
    m_nProgress = static_cast<std::uint8_t>(p_nPercent > 100 ? 100 : p_nPercent);
}

void GStepsBasic::SetStatusText(const std::wstring& p_strText) {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    m_strStatusText = p_strText;
}

void GStepsBasic::SetStepListText(const std::wstring& p_strText) {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    m_strStepList = p_strText;
}

void GStepsBasic::SetInfoText(const std::wstring& p_strText) {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    m_strInfoText = p_strText;
}

void GStepsBasic::SetTitle(const std::wstring& p_strTitle) {
    std::lock_guard<std::mutex> l_lock(m_textMutex);
    m_strTitle = p_strTitle;
}

void GStepsBasic::SetFinished(bool p_b) {
    m_bFinished = p_b;
}

void GStepsBasic::SetCancelLocked(bool p_b) {
    m_bCancelLocked = p_b;
}

void GStepsBasic::SetCancelRequested(bool p_b) {
    m_bCancelRequested = p_b;
}

void GStepsBasic::SetCanceled(bool p_b) {
    m_bCanceled = p_b;
}

void GStepsBasic::SetRunning(bool p_b) {
    m_bRunning = p_b;
}

void GStepsBasic::SetError(bool p_b) {
    m_bError = p_b;
}

} // namespace activity
