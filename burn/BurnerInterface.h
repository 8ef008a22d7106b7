#pragma once
// The burner the backup job drives: it writes a staging folder onto the disc in a recorder and
// then compares the burned files with their source.
//
// Use (one burner per save):
//   std::shared_ptr<burn::BurnerInterface> l_pBurner = burn::CreateBurner();
//   l_pBurner->SetSourceFolder(L"C:\\Temp\\CD");   // the staging folder
//   l_pBurner->SetVolumeName(L"BACKUP");
//   l_pBurner->SetTargetDrive(L"F:\\");             // the drive the job burns to
//   l_pBurner->Burn();                               // throws std::exception on failure
// Burn is synchronous and runs on the user-interface thread, pumping window messages while it
// waits. IsBusy, GetMessages and Cancel may be called from another thread (the save's monitor)
// while Burn runs. A failure leaves Burn as an exception derived from std::exception whose
// what() is the message for the user (in the thread's ANSI code page). Cancel stops a write
// that runs (the burn then ends with "Canceled!" and the recorder is free for the next burn);
// the comparison of the burned files sees it after a difference has been answered.

#include "win/core/Types.h"

#include <string>

namespace burn {

class BurnerInterface {
public:
    virtual ~BurnerInterface() = default;

    // Burns the source folder onto the disc and runs the follow-up operations (wait, compare).
    virtual void Burn() = 0;
    // True while a burn runs.
    virtual bool IsBusy() = 0;
    // Sets the cancel flag (atomic; safe from any thread).
    virtual void Cancel() = 0;
    // The folder whose contents are burned.
    virtual void SetSourceFolder(const std::wstring& p_strFolder) = 0;
    // The disc's volume label.
    virtual void SetVolumeName(const std::wstring& p_strName) = 0;
    // A window whose pending messages a back-end may dispatch while it waits; may be null.
    virtual void SetWindow(win::HWND p_hWindow) = 0;
    // The current progress text; empty when there is none.
    virtual std::wstring GetMessages() = 0;

    // The drive the job burns to ("F:\" or "F:"): the burner uses the recorder of that drive
    // and not just the first one. Empty (the default) means the first recorder.
    void SetTargetDrive(const std::wstring& p_strDrive) { m_strTargetDrive = p_strDrive; }
    const std::wstring& GetTargetDrive() const { return m_strTargetDrive; }

private:
    std::wstring m_strTargetDrive;
};

} // namespace burn
