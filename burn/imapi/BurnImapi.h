#pragma once
// The IMAPI2 burner: writes the staging folder through the disc-burning interfaces on a worker
// thread while the calling thread waits in short steps and keeps its window alive, then
// compares the disc with the folder.

#include "burn/BurnerBase.h"
#include "burn/imapi/ImapiBurnerImpl.h"

#include <atomic>
#include <memory>
#include <string>

namespace burn {

class BurnImapi : public BurnerBase {
public:
    ~BurnImapi() override;

    void Burn() override;
    bool IsBusy() override;
    void Cancel() override { m_bCancel = true; }
    void SetSourceFolder(const std::wstring& p_strFolder) override {
        m_strSourceFolder = p_strFolder;
    }
    void SetVolumeName(const std::wstring& p_strName) override { m_strVolumeName = p_strName; }
    void SetWindow(win::HWND p_hWindow) override { m_hWindow = p_hWindow; }
    std::wstring GetMessages() override;
    virtual void CompareFiles();

    // How long the caller waits for the worker between two pumps (100 ms); tests shorten it.
    void SetPollMilliseconds(unsigned p_nMs) { m_nPollMs = p_nMs; }
    // 0 idle, 1 burning, 2 comparing.
    int GetState() const { return m_nState; }

private:
    void CreateImpl();
    void DropImpl();
    void BurnThread(std::shared_ptr<ImapiBurnerImpl> p_pImpl);

    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bFailed{false};
    std::wstring m_strSourceFolder;
    std::wstring m_strVolumeName;
    std::string m_strError;
    win::HWND m_hWindow = nullptr;
    std::shared_ptr<ImapiBurnerImpl> m_pImpl; // guarded by g_BurnMutex
    std::atomic<int> m_nState{0};
    unsigned m_nPollMs = 100;
};

} // namespace burn
