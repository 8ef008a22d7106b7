#pragma once
// The Nero burn itself: deals with a disc that is not empty, fills the ISO track from the
// staging folder and burns it, offering to retry.

#include "burn/BurnOpInterface.h"
#include "burn/nero/QVNero.h"
#include "win/core/Types.h"

#include <atomic>
#include <string>

namespace burn {

class NeroBurnerImpl : public BurnOpInterface {
public:
    NeroBurnerImpl() = default;
    ~NeroBurnerImpl() override = default;

    void Run() override;
    // The progress text of the Nero callbacks.
    std::wstring GetMessage() override;
    virtual void SetSourceFolder(const std::wstring& p_strFolder) {
        m_strSourceFolder = p_strFolder;
    }
    virtual void SetVolumeName(const std::wstring& p_strName) { m_strVolumeName = p_strName; }
    void SetWindow(win::HWND p_hWindow) { m_hWindow = p_hWindow; }
    // The drive the job burns to; empty: the first recorder with a disc.
    void SetTargetDrive(const std::wstring& p_strDrive) { m_strTargetDrive = p_strDrive; }
    // The burner's cancel flag: a set flag aborts the running Nero operation (the write
    // too) and ends the run with "Canceled!". It must outlive the run.
    void SetCancelFlag(const std::atomic<bool>* p_pCancel) { m_pCancel = p_pCancel; }

    const std::wstring& GetSourceFolder() const { return m_strSourceFolder; }
    // The root of the drive that was burned.
    std::wstring GetDrivePath() const;

    // The steps of Run, each on the Nero object.
    void HandleRewritable();
    void AddFiles();
    void DoBurn(bool& p_bRetry);

private:
    bool IsCanceled() const;

    win::HWND m_hWindow = nullptr;
    const std::atomic<bool>* m_pCancel = nullptr;
    QVNero* m_pNero = nullptr;
    std::wstring m_strVolumeName;
    std::wstring m_strSourceFolder;
    std::wstring m_strTargetDrive;
};

} // namespace burn
