/*
 * Temporary addresses are put on the adapters and tracked in two lists. One holds the pairs
 * already asked for, which spares a repeated call any work; the other holds the Windows context of
 * each address this process added, which is what a deletion needs. AddIPAddress fills both, Clear
 * empties only the first, and RemoveAddedAddresses, also registered as an exit handler, works
 * through the second.
 */
#include "network/IpAddressAdder.h"

#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/ErrorText.h"
#include "network/QVNetworkAdapters.h"
#include "network/sockets/IcmpPing.h"
#include "win/net/IpHelper.h"

#include <algorithm>
#include <cstdlib>

namespace net {

namespace {

constexpr win::DWORD kPingTimeoutMs = 5000;
constexpr win::BYTE kPingDataSize = 32;

void RemoveAtExit() {
    try {
        IpAddressAdder::Instance().RemoveAddedAddresses();
    } catch (...) {
        // An exception must not leave an exit handler: that would end the process abnormally.
    }
}

} // namespace

IpAddressAdder& IpAddressAdder::Instance() {
    static IpAddressAdder s_instance;
    return s_instance;
}

bool IpAddressAdder::AddIPAddress(const std::wstring& p_strAddress,
                                  cfg::AdapterFunction p_nFunction) {
    QV_LOG_MESSAGE(5, L"Start");
    const Added l_pair(p_strAddress, p_nFunction);
    // The same address under another function is a different pair and goes through the adapters
    // again.
    if (std::find(m_addresses.begin(), m_addresses.end(), l_pair) != m_addresses.end()) return true;

    const std::wstring l_strComputerIni = GetComputerIniPath();
    QVNetworkAdapters l_adapters(&l_strComputerIni, *GetRegistryPool());
    if (!l_adapters.ScanRegistry()) {
        QV_LOG_ERROR(L"No network adapter to add " + p_strAddress + L" to");
        return false;
    }
    win::ULONG l_nContext = 0;
    if (!l_adapters.AddIpAddress(p_strAddress, p_nFunction, &l_nContext)) return false;

    // A context of 0 after a successful add means there is nothing of ours to delete: the address
    // is remembered, but neither pinged nor owned.
    if (l_nContext != 0) {
        // Windows keeps an address another host holds, but the PC never answers on it.
        IcmpPing::Reply l_reply;
        if (!IcmpPing::Ping(p_strAddress, l_reply, kPingTimeoutMs, kPingDataSize)) {
            QV_LOG_ERROR(L"Another host holds " + p_strAddress + L": the address is taken back");
            if (win::DWORD l_dw = win::DeleteIPAddress(l_nContext))
                QV_LOG_ERROR(L"DeleteIPAddress " + p_strAddress + L": " +
                             cfg::Win32ErrorText(l_dw));
            return false;
        }
        // Registered after everything the removal uses was made, so that it runs before their
        // static destructors do.
        static const bool s_bRegistered = std::atexit(&RemoveAtExit) == 0;
        // The static is initialised once, so several owned addresses still register a single
        // handler.
        if (!s_bRegistered) QV_LOG_ERROR(L"The added addresses cannot be removed at exit");
        m_owned.push_back({p_strAddress, l_nContext});
    }
    m_addresses.push_back(l_pair);
    m_bEnabled = true;
    return true;
}

void IpAddressAdder::Clear() {
    try {
        if (!m_bEnabled) return;
        const std::wstring l_strComputerIni = GetComputerIniPath();
        QVNetworkAdapters l_adapters(&l_strComputerIni, *GetRegistryPool());
        l_adapters.ScanRegistry();
        // Emptied after the scan, so an exception there leaves the list as it was, while a scan
        // that merely returns false does not stop the clearing.
        m_addresses.clear();
    } catch (...) {
        QV_LOG_ERROR(L"Unknown exception!");
    }
}

void IpAddressAdder::RemoveAddedAddresses() {
    Clear();
    std::vector<Owned> l_owned;
    // The member is emptied before the first deletion, so a second call cannot delete the same
    // context twice; an address whose deletion fails is not tried again.
    l_owned.swap(m_owned);
    for (const Owned& l_a : l_owned) {
        const win::DWORD l_dw = win::DeleteIPAddress(l_a.nContext);
        if (l_dw)
            QV_LOG_ERROR(L"DeleteIPAddress " + l_a.strAddress + L": " + cfg::Win32ErrorText(l_dw));
        else
            QV_LOG_MESSAGE(3, L"Removed " + l_a.strAddress);
    }
}

} // namespace net
