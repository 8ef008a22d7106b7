/*
 * Runs a step list whose indices live in memory and whose contents live in the profile. Begin
 * either resumes or starts afresh; AddStep then fills the list, and the caller alternates
 * GetCurrentToken and StepDone until none is left. The calls that query or advance the run switch
 * to executing mode, which closes the list to AddStep until a fresh Begin. No lock is taken here,
 * so calls from several threads need one outside.
 */
#include "foundation/steps/GToDoList.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "win/core/LastError.h"

namespace activity {

namespace {

const wchar_t kSection[] = L"RestoreOptions";
const wchar_t kNextStepToDo[] = L"NextStepToDo";
const wchar_t kNextStepToAdd[] = L"NextStepToAdd";
const wchar_t kReboot[] = L"Reboot";
const wchar_t kOwner[] = L"Owner";

} // namespace

GToDoList::GToDoList(const std::wstring& p_strOwner, win::AppProfile p_profile)
    : m_profile(std::move(p_profile)), m_strOwner(p_strOwner), m_strSection(kSection) {}

GToDoList::~GToDoList() = default;

// Indices count from 0, so the fourth step's token is stored under "Token3".
std::wstring GToDoList::Key(const wchar_t* p_pszName, int p_nIdx) {
    return p_pszName + std::to_wstring(p_nIdx);
}

int GToDoList::ReadInt(const std::wstring& p_strKey, int p_nDefault) const {
    return static_cast<int>(
        m_profile.GetProfileInt(m_strSection.c_str(), p_strKey.c_str(), p_nDefault));
}

// A missing key reads as an empty string and cannot be told from a step stored without text.
std::wstring GToDoList::ReadString(const std::wstring& p_strKey) const {
    return m_profile.GetProfileString(m_strSection.c_str(), p_strKey.c_str(), L"");
}

void GToDoList::WriteInt(const std::wstring& p_strKey, int p_nValue) {
    if (m_profile.WriteProfileInt(m_strSection.c_str(), p_strKey.c_str(), p_nValue)) return;
    throw QVErrorInternal(L"The to-do list cannot be written: [" + m_strSection + L"] " + p_strKey +
                              L" in " + m_profile.IniPath(),
                          static_cast<int>(win::GetLastError()));
}

void GToDoList::WriteString(const std::wstring& p_strKey, const std::wstring& p_strValue) {
    if (m_profile.WriteProfileString(m_strSection.c_str(), p_strKey.c_str(), p_strValue.c_str()))
        return;
    throw QVErrorInternal(L"The to-do list cannot be written: [" + m_strSection + L"] " + p_strKey +
                              L" in " + m_profile.IniPath(),
                          static_cast<int>(win::GetLastError()));
}

void GToDoList::Begin() {
    m_bResumed = false;
    m_strSection = kSection;
    // The pending list of another sequence stays for the run it belongs to; a record without
    // an owner is taken as anyone's.
    if (ReadInt(kReboot, 0) == 1) {
        std::wstring l_strOwner = ReadString(kOwner);
        // If "Restore" waits for its reboot and "Save" begins, Save works in "RestoreOptions
        // Save".
        if (!l_strOwner.empty() && l_strOwner != m_strOwner)
            m_strSection = std::wstring(kSection) + L" " + m_strOwner;
    }
    // Read again because the section may just have changed: the owner's separate list can have a
    // pending reboot of its own.
    if (ReadInt(kReboot, 0) == 1) {
        // Resumed once, unless the run asks again.
        WriteInt(kReboot, 0);
        m_nNext = ReadInt(kNextStepToDo, kUnknown);
        m_nCount = ReadInt(kNextStepToAdd, kUnknown);
        m_mode = kExecuting;
        // Without a stored count there is nothing to resume, and control falls through to start a
        // new list.
        if (m_nCount != kUnknown) {
            m_bResumed = true;
            return;
        }
    }
    // Token, text and status keys of an older list stay in the section. A count of 0 puts them out
    // of the run's reach, but GetToken and GetStatus do not check the index and can still read
    // them.
    WriteInt(kNextStepToAdd, 0);
    WriteInt(kNextStepToDo, 0);
    WriteInt(kReboot, 0);
    WriteString(kOwner, m_strOwner);
    m_nCount = 0;
    m_nNext = 0;
    m_mode = kAdding;
}

void GToDoList::AddStep(int p_nToken, const std::wstring& p_strText) {
    if (m_mode != kAdding) return;
    // When Begin was not called, the stored count is fetched once, so the step goes behind those
    // already in the profile.
    if (m_nCount == kUnknown) GetNextStepToAdd();
    if (m_nCount == kUnknown) m_nCount = 0; // no list yet: this one starts it
    // The step is written before the count that includes it; an interruption between the two
    // leaves the old, complete list.
    WriteStep(m_nCount, p_nToken, p_strText);
    ++m_nCount;
    WriteInt(kNextStepToAdd, m_nCount);
}

void GToDoList::BelatedInsertionOfStep(unsigned p_nIdx, int p_nToken,
                                       const std::wstring& p_strText) {
    // Once GetNextStepToDo has found the end, m_nNext is 32767 and every index up to the count is
    // refused. Right after the last StepDone it still equals the count, so a step can be put at
    // the end.
    if (p_nIdx > static_cast<unsigned>(m_nCount) || p_nIdx < static_cast<unsigned>(m_nNext)) {
        QV_LOG_NAMED_VALUE(0, L"p_nIdx", p_nIdx);
        QV_LOG_ERROR(L"Invalid index!");
        return;
    }
    // Goes from the end down so that no step is overwritten before it has moved: with 4 steps and
    // index 2, step 3 goes to 4, then 2 to 3.
    for (int l_i = m_nCount - 1; l_i >= static_cast<int>(p_nIdx); --l_i)
        WriteStep(l_i + 1, ReadInt(Key(L"Token", l_i), 0), ReadString(Key(L"Text", l_i)));
    WriteStep(static_cast<int>(p_nIdx), p_nToken, p_strText);
    ++m_nCount;
    WriteInt(kNextStepToAdd, m_nCount);
}

int GToDoList::GetNextStepToDo() {
    m_mode = kExecuting;
    // The end is remembered: with 5 steps and next at 5, next becomes 32767, and a later StepDone
    // stores nothing.
    if (m_nCount <= m_nNext) m_nNext = kUnknown;
    return m_nNext;
}

int GToDoList::GetNextStepToAdd() {
    if (m_nCount == kUnknown) m_nCount = ReadInt(kNextStepToAdd, kUnknown);
    return m_nCount;
}

int GToDoList::GetCurrentToken() {
    m_mode = kExecuting;
    if (GetNextStepToDo() == kUnknown || IsFinished()) return kUnknown;
    return ReadInt(Key(L"Token", m_nNext), 0);
}

std::wstring GToDoList::GetCurrentText() {
    m_mode = kExecuting;
    if (GetNextStepToDo() == kUnknown || IsFinished()) return L"";
    return ReadString(Key(L"Text", m_nNext));
}

void GToDoList::StepDone(int p_nStatus) {
    m_mode = kExecuting;
    if (IsFinished()) {
        m_nNext = kUnknown;
        return;
    }
    // The outcome goes out before the new position, so a crash between the writes leaves the
    // profile pointing at this step, not past it.
    WriteInt(Key(L"Status", m_nNext), p_nStatus);
    ++m_nNext;
    WriteInt(kNextStepToDo, m_nNext);
}

// Although a query, it also ends adding: an AddStep after it does nothing.
bool GToDoList::IsFinished() {
    m_mode = kExecuting;
    return m_nCount <= m_nNext;
}

void GToDoList::SetReboot() {
    m_mode = kExecuting;
    WriteInt(kReboot, 1);
}

// Leaves the mode alone, so it may be called while steps are still being added.
std::wstring GToDoList::GetStepListText() {
    std::wstring l_strResult;
    int l_nCount = GetNextStepToAdd();
    if (l_nCount == kUnknown) return l_strResult;
    for (int l_i = 0; l_i < l_nCount; ++l_i) {
        if (!l_strResult.empty()) l_strResult += L";";
        l_strResult += ReadString(Key(L"Text", l_i));
    }
    return l_strResult;
}

int GToDoList::GetStatus(int p_nIdx) const {
    return ReadInt(Key(L"Status", p_nIdx), kUnknown);
}

int GToDoList::GetToken(int p_nIdx) const {
    return ReadInt(Key(L"Token", p_nIdx), kUnknown);
}

void GToDoList::WriteStep(int p_nIdx, int p_nToken, const std::wstring& p_strText) {
    WriteInt(Key(L"Token", p_nIdx), p_nToken);
    WriteString(Key(L"Text", p_nIdx), p_strText);
    // Clears the outcome an older list may have left under the same index.
    WriteInt(Key(L"Status", p_nIdx), kUnknown);
}

} // namespace activity
