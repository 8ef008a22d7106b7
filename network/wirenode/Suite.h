#pragma once
// Inside the network-component library: one scan. The thread only gathers the devices; the scan
// lasts DeviceScanMs of the machine clock from its start, and IsScanning is the poller's view of
// that, so a test on a fake clock sees the same number of polls every time.

#include "network/wirenode/Component.h"
#include "network/wirenode/NetworkComponentSuiteInterface.h"

#include "win/core/Types.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Wirenode::detail {

class Suite : public idll::NetworkComponentSuiteInterface {
public:
    Suite() = default;
    ~Suite() override;
    Suite(const Suite&) = delete;
    Suite& operator=(const Suite&) = delete;

    void StartScan() override;
    bool IsScanning() override;
    void GetProfileComponents(std::shared_ptr<idll::NetworkComponentList>& p_pList) override;
    void GetUnknownComponents(std::shared_ptr<idll::NetworkComponentList>& p_pList) override;
    void GetAllComponents(std::shared_ptr<idll::NetworkComponentList>& p_pList) override;

private:
    enum class Pick { Known, Unknown, All };
    void MakeList(Pick p_pick, std::shared_ptr<idll::NetworkComponentList>& p_pList);
    // Ends a scan whose time is up: its components become the suite's.
    void SettleLocked();

    std::mutex m_mutex;
    std::thread m_thread;
    bool m_bScanning = false;
    std::optional<win::ULONGLONG> m_nEndsAtMs;            // none: never
    std::vector<std::shared_ptr<Component>> m_found;      // by the thread
    std::vector<std::shared_ptr<Component>> m_components; // of the last finished scan
};

} // namespace Wirenode::detail
