#pragma once
// The Nero burn itself: deals with a disc that is not empty, fills the ISO track from the
// staging folder and burns it, offering to retry.

#include "burn/BurnOpInterface.h"
#include "burn/nero/QVNero.h"
#include "win/core/Types.h"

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

    const std::wstring& GetSourceFolder() const { return m_strSourceFolder; }
    // The root of the drive that was burned.
    std::wstring GetDrivePath() const;

    // The steps of Run, each on the Nero object.
    void HandleRewritable();
    void AddFiles();
    void DoBurn(bool& p_bRetry);

private:
    win::HWND m_hWindow = nullptr;
    bool m_bCancel = false;
    QVNero* m_pNero = nullptr;
    std::wstring m_strVolumeName;
    std::wstring m_strSourceFolder;
    std::wstring m_strTargetDrive;
};

} // namespace burn
