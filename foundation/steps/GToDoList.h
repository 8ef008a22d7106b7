#pragma once
// The ordered steps of a sequence (save, restore, server data), kept in the application
// profile, section "RestoreOptions", and written through at every change, so that the list and
// the progress through it survive a reboot or a crash:
//
//   NextStepToAdd   number of steps          Token<i>  the step's token (the sequence's work)
//   NextStepToDo    index of the next step   Text<i>   its display text
//   Reboot          1: the next Begin resumes Status<i> its outcome; 32767 until it has run
//   Owner           the sequence whose list it is
//
// Progress is kept in memory and written out; it is never read back while the list runs, so a
// profile that cannot be written cannot make a step repeat or a run end with nothing done: a
// failed write throws QVErrorInternal with the Win32 code.
//
// The list records its owner. A sequence that begins while another one's list waits for its
// reboot keeps its own list in "RestoreOptions <owner>", leaving the pending list for the run
// it belongs to.

#include "win/ini/AppProfile.h"

#include <string>

namespace activity {

class GToDoList {
public:
    // "Not known", "none", "after the last step" and "not run" alike.
    static constexpr int kUnknown = 32767;

    // Step outcomes as stored and shown.
    enum Status {
        kStatusNotRun = 0,
        kStatusDone = 1,
        kStatusFailed = 2,
        kStatusRunning = 3, // shown only
        kStatusNotDone = 4,
        kStatusNotReached = kUnknown,
    };

    // p_strOwner names the sequence ("Save", "Restore", ...).
    explicit GToDoList(const std::wstring& p_strOwner, win::AppProfile p_profile = {});
    virtual ~GToDoList();

    // Resumes this owner's list when its reboot is pending; else starts a new, empty one.
    void Begin();
    // Appends a step; only while adding (after a fresh Begin), else nothing happens.
    void AddStep(int p_nToken, const std::wstring& p_strText);
    // Inserts a step into a list that already runs, at an index from the next step to do up to
    // the count; the steps from there on move one place up. Another index is logged and ignored.
    void BelatedInsertionOfStep(unsigned p_nIdx, int p_nToken, const std::wstring& p_strText);

    // The index of the next step to run; kUnknown when none is left.
    int GetNextStepToDo();
    // The number of steps.
    int GetNextStepToAdd();
    // The token of the next step: kUnknown when none is left, 0 when its key is missing.
    int GetCurrentToken();
    std::wstring GetCurrentText();
    // Stores the outcome of the next step and moves on.
    void StepDone(int p_nStatus);
    bool IsFinished();
    // The next Begin of this owner resumes the list.
    void SetReboot();

    // The texts of all steps joined by ";".
    std::wstring GetStepListText();
    int GetStatus(int p_nIdx) const;
    int GetToken(int p_nIdx) const;
    // Writes the step's token and text, its status back to kStatusNotReached.
    void WriteStep(int p_nIdx, int p_nToken, const std::wstring& p_strText);

    // The profile section the list lives in.
    const std::wstring& GetSection() const { return m_strSection; }
    bool IsResumed() const { return m_bResumed; }

private:
    enum Mode { kAdding = 1, kExecuting = 2 };

    int ReadInt(const std::wstring& p_strKey, int p_nDefault) const;
    std::wstring ReadString(const std::wstring& p_strKey) const;
    void WriteInt(const std::wstring& p_strKey, int p_nValue);
    void WriteString(const std::wstring& p_strKey, const std::wstring& p_strValue);
    static std::wstring Key(const wchar_t* p_pszName, int p_nIdx);

    int m_nCount = kUnknown;
    int m_nNext = kUnknown;
    win::AppProfile m_profile;
    std::wstring m_strOwner;
    std::wstring m_strSection;
    Mode m_mode = kAdding;
    bool m_bResumed = false;
};

} // namespace activity
