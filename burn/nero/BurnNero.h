#pragma once
// The Nero burner: the burn through the Nero API, then a wait and the comparison of the
// burned files with their source, one operation after the other on the calling thread.

#include "burn/BurnerBase.h"
#include "burn/nero/NeroBurnerImpl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace burn {

class BurnNero : public BurnerBase {
public:
    BurnNero();
    ~BurnNero() override;

    void Burn() override;
    bool IsBusy() override { return m_bBusy; }
    void Cancel() override { m_bCancel = true; }
    void SetSourceFolder(const std::wstring& p_strFolder) override;
    void SetVolumeName(const std::wstring& p_strName) override;
    void SetWindow(win::HWND p_hWindow) override;
    std::wstring GetMessages() override;

    // Appends the wait and the comparison that follow a burn.
    void InitBurnOps();

private:
    void SetRunning(std::shared_ptr<BurnOpInterface> p_pOperation);

    std::atomic<bool> m_bCancel{false};
    std::vector<std::shared_ptr<BurnOpInterface>> m_followUps;
    // Swapped on the burning thread while the monitor thread reads its text.
    std::mutex m_mutexRunning;
    std::shared_ptr<BurnOpInterface> m_pRunning;
    std::shared_ptr<NeroBurnerImpl> m_pImpl;
    std::atomic<bool> m_bBusy{false};
};

} // namespace burn
