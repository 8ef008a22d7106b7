#pragma once
// The temporary addresses this process gives the PC's adapters to reach devices in other
// subnets (QVSearchIpDevice): one object per process, used from the user-interface thread.
//
//   net::IpAddressAdder::Instance().AddIPAddress(L"10.10.10.254", 2);
//
// An (address, function) pair is added once: while it is in the list, a second call is true
// without asking Windows. Clear forgets the list (every backup job's destructor calls it) but
// leaves the addresses on the adapters, since pooled connections may still use them; the
// addresses this process added are removed from the adapters when the process ends (a boot
// removes those of a process that was killed).

#include "network/NetworkPlan.h"

#include "win/core/Types.h"

#include <string>
#include <utility>
#include <vector>

namespace net {

class IpAddressAdder {
public:
    using Added = std::pair<std::wstring, cfg::AdapterFunction>;

    // Made on first use.
    static IpAddressAdder& Instance();

    IpAddressAdder(const IpAddressAdder&) = delete;
    IpAddressAdder& operator=(const IpAddressAdder&) = delete;

    // True when the pair is in the list (address compared exactly). Otherwise a fresh live
    // adapter set adds it (QVNetworkAdapters::AddIpAddress, which waits for it to answer); an
    // address the PC has already counts as added. An address this call added that still does
    // not answer is held by another host: it is removed again. False, logged, when the set finds
    // no adapter, the add fails or another host holds the address; nothing is remembered then.
    bool AddIPAddress(const std::wstring& p_strAddress, cfg::AdapterFunction p_nFunction);
    // Once anything was added: a live adapter set is scanned and the list emptied. Nothing
    // escapes: an exception is logged as "Unknown exception!".
    void Clear();
    // Clear, then the addresses this process added are taken off the adapters (DeleteIPAddress),
    // each failure logged. Runs when the process ends.
    void RemoveAddedAddresses();

    // Set by the first successful addition.
    bool IsEnabled() const { return m_bEnabled; }
    // The pairs in the order added.
    const std::vector<Added>& GetAddresses() const { return m_addresses; }

private:
    IpAddressAdder() = default;
    ~IpAddressAdder() = default;

    struct Owned {
        std::wstring strAddress;
        win::ULONG nContext = 0;
    };

    bool m_bEnabled = false;
    std::vector<Added> m_addresses;
    // What this process put on the adapters, until it is taken off; Clear keeps it.
    std::vector<Owned> m_owned;
};

} // namespace net
