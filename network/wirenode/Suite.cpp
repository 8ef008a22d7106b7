/*
 * Runs a scan as two things that end separately: a thread that fills m_found, and a clock time
 * that says when the scan is over. StartScan sets up both. Starting, polling and asking for a list
 * each go through SettleLocked first, which joins the thread once the time is up and turns its
 * findings into m_components. m_mutex guards what the thread and the callers share.
 */
#include "network/wirenode/Suite.h"

#include "network/wirenode/ComponentList.h"
#include "network/wirenode/Log.h"
#include "win/net/Devices.h"
#include "win/time/Clock.h"

namespace Wirenode::detail {

Suite::~Suite() {
    // Destroying a joinable std::thread ends the program, and the thread still uses this suite's
    // members.
    if (m_thread.joinable()) m_thread.join();
}

void Suite::StartScan() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    SettleLocked();
    if (m_bScanning) {
        WIRENODE_LOG(1, L"A scan is running already");
        return;
    }
    const std::optional<win::DWORD> l_nScanMs = win::net::DeviceScanMs();
    // Without a scan time this stays empty, and SettleLocked then leaves the scan running.
    m_nEndsAtMs.reset();
    if (l_nScanMs) m_nEndsAtMs = win::GetTickCount64() + *l_nScanMs;
    m_bScanning = true;
    m_found.clear();
    WIRENODE_LOG(3, L"Scan started");
    // Assigning over a joinable thread would end the program; with m_bScanning false, SettleLocked
    // has already joined the earlier one.
    m_thread = std::thread([this] {
        std::vector<std::shared_ptr<Component>> l_found;
        const KnownMacIds l_known = KnownMacIds::ReadLocal();
        for (const win::net::Device& l_device : win::net::DiscoverDevices())
            l_found.push_back(std::make_shared<Component>(LearnDevice(l_device, l_known)));
        WIRENODE_LOG(3, std::to_wstring(l_found.size()) + L" devices answered the scan");
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_found = std::move(l_found);
    });
}

void Suite::SettleLocked() {
    if (!m_bScanning || !m_nEndsAtMs || win::GetTickCount64() < *m_nEndsAtMs) return;
    // The thread reads a few files and is done long before any scan time is up.
    m_mutex.unlock();
    // The thread locks m_mutex to store its findings, so joining it with the lock held could hang
    // both.
    m_thread.join();
    // The caller's lock_guard unlocks the mutex when it goes, so it must be held again on return.
    m_mutex.lock();
    m_components = std::move(m_found);
    m_found.clear();
    m_bScanning = false;
    WIRENODE_LOG(3, L"Scan finished");
}

bool Suite::IsScanning() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    SettleLocked();
    return m_bScanning;
}

void Suite::MakeList(Pick p_pick, std::shared_ptr<idll::NetworkComponentList>& p_pList) {
    std::vector<std::shared_ptr<Component>> l_components;
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        SettleLocked();
        l_components = m_components;
    }
    std::vector<std::shared_ptr<Component>> l_picked;
    // For Pick::Unknown the right side is false, so a component is taken when IsKnown is false as
    // well.
    for (const auto& l_p : l_components)
        if (p_pick == Pick::All || l_p->IsKnown() == (p_pick == Pick::Known))
            l_picked.push_back(l_p);
    p_pList = std::make_shared<ComponentList>(std::move(l_picked));
}

void Suite::GetProfileComponents(std::shared_ptr<idll::NetworkComponentList>& p_pList) {
    MakeList(Pick::Known, p_pList);
}

void Suite::GetUnknownComponents(std::shared_ptr<idll::NetworkComponentList>& p_pList) {
    MakeList(Pick::Unknown, p_pList);
}

void Suite::GetAllComponents(std::shared_ptr<idll::NetworkComponentList>& p_pList) {
    MakeList(Pick::All, p_pList);
}

} // namespace Wirenode::detail
