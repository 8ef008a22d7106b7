// The live scan: the IP Helper adapter list, or the older card list of the registry where the
// list is not supported, with each adapter's TCP/IP settings from the registry.

#include "network/QVNetworkAdapters.h"

#include "foundation/log/Log.h"
#include "network/AdapterList.h"
#include "network/AdapterRegistry.h"
#include "win/core/Errors.h"

namespace {

// A walk this long over the adapter list has met a list that does not end.
constexpr std::uint32_t kMaxAdapterWalk = 256;
// Card numbers of the older list run from 1 to 254.
constexpr unsigned kMaxCardNumber = 254;

// An address as the registry or the adapter list gives it: empty for one that is no address
// (logged), so that it never reaches a record; "0.0.0.0" is Windows' own "none".
std::wstring CheckedAddress(const std::wstring& p_strAddress, const std::wstring& p_strWhat) {
    if (p_strAddress.empty() || p_strAddress == L"0.0.0.0" ||
        QVNetworkAdapters::IsUsableIpAddress(p_strAddress))
        return p_strAddress;
    QV_LOG_ERROR(p_strWhat + L" is no address: \"" + p_strAddress.substr(0, 64) + L"\"");
    return std::wstring();
}

} // namespace

void QVNetworkAdapters::ReadTcpipSettings(cfg::NetworkData& p_record) {
    const cfg::AdapterRegistry l_registry(m_pool);
    const std::wstring& l_strService = p_record.GetServiceName();
    const std::wstring l_strKey = cfg::AdapterRegistry::TcpipKey(l_strService);
    p_record.SetTcpIpAddress(CheckedAddress(l_registry.ReadFirstString(l_strKey, L"IPAddress"),
                                            l_strKey + L" IPAddress"));
    p_record.SetSubnetMask(CheckedAddress(l_registry.ReadFirstString(l_strKey, L"SubnetMask"),
                                          l_strKey + L" SubnetMask"));
    bool l_bRead = false;
    std::wstring l_strNameServer = l_registry.ReadString(
        cfg::AdapterRegistry::InterfaceKey(l_strService), L"NameServer", &l_bRead);
    if (!l_bRead)
        l_strNameServer =
            l_registry.ReadString(cfg::AdapterRegistry::kGlobalTcpipKey, L"NameServer");
    p_record.SetNameServer(l_strNameServer);
}

std::uint32_t QVNetworkAdapters::ScanRegistryNetworkAdapters() {
    std::vector<win::BYTE> l_buffer;
    const win::DWORD l_dwError = cfg::FetchAdapterList(l_buffer);
    if (l_dwError == win::ERROR_NOT_SUPPORTED) return ScanNetworkCards();
    if (l_dwError != win::ERROR_SUCCESS || l_buffer.empty()) {
        QV_LOG_ERROR(L"GetAdaptersInfo returns " + std::to_wstring(l_dwError) +
                     L": no adapter list");
        return 0;
    }
    return ScanAdapterList(l_buffer);
}

std::uint32_t QVNetworkAdapters::ScanAdapterList(const std::vector<win::BYTE>& p_buffer) {
    const cfg::AdapterRegistry l_registry(m_pool);
    std::uint32_t l_nKept = 0;
    std::uint32_t l_nWalked = 0;
    std::map<std::wstring, std::wstring> l_keys;
    bool l_bWalkedKeys = false;
    for (const win::IP_ADAPTER_INFO* l_pInfo = cfg::FirstAdapter(p_buffer);
         l_pInfo && l_nKept < kMaxAdapters; l_pInfo = l_pInfo->Next) {
        if (++l_nWalked >= kMaxAdapterWalk) {
            QV_LOG_ERROR(L"Endlosschleife in ScanRegistry!");
            return 0;
        }
        cfg::NetworkData& l_record = m_NetworkData[l_nKept];
        l_record.Reset();
        l_record.SetServiceName(cfg::AnsiField(l_pInfo->AdapterName));
        l_record.SetDescription(cfg::AnsiField(l_pInfo->Description));
        ReadTcpipSettings(l_record);

        // Windows fills an empty gateway list with one entry of 0.0.0.0, which is no gateway.
        std::wstring l_strGateways;
        for (const win::IP_ADDR_STRING* l_pGw = &l_pInfo->GatewayList; l_pGw; l_pGw = l_pGw->Next) {
            const std::wstring l_strGateway = CheckedAddress(
                cfg::AnsiField(l_pGw->IpAddress.String), l_record.GetServiceName() + L" gateway");
            if (l_strGateway.empty() || l_strGateway == L"0.0.0.0") continue;
            l_strGateways += (l_strGateways.empty() ? L"" : L" ") + l_strGateway;
        }
        l_record.SetDefaultGateway(l_strGateways);
        l_record.SetEnableDHCP(l_pInfo->DhcpEnabled);

        // The keys are walked once for the whole list.
        if (!l_bWalkedKeys) {
            l_keys = l_registry.FirstKeysByName(cfg::AdapterRegistry::kNetworkKey);
            l_bWalkedKeys = true;
        }
        const auto l_found = l_keys.find(l_record.GetServiceName());
        if (l_found != l_keys.end())
            l_record.SetNetworkName(
                l_registry.ReadString(l_found->second + L"\\Connection", L"Name"));

        if (!l_record.GetDescription().empty() || !l_record.GetTitle().empty()) ++l_nKept;
    }
    return l_nKept;
}

std::uint32_t QVNetworkAdapters::ScanNetworkCards() {
    const cfg::AdapterRegistry l_registry(m_pool);
    std::uint32_t l_nKept = 0;
    for (unsigned l_nCard = 1; l_nCard <= kMaxCardNumber && l_nKept < kMaxAdapters; ++l_nCard) {
        const std::wstring l_strCard = cfg::AdapterRegistry::NetworkCardKey(l_nCard);
        bool l_bRead = false;
        const std::wstring l_strTitle = l_registry.ReadString(l_strCard, L"Title", &l_bRead);
        if (!l_bRead) continue;
        cfg::NetworkData& l_record = m_NetworkData[l_nKept];
        l_record.Reset();
        l_record.SetTitle(l_strTitle);
        l_record.SetDescription(l_registry.ReadString(l_strCard, L"Description"));
        l_record.SetServiceName(l_registry.ReadString(l_strCard, L"ServiceName"));
        const std::wstring l_strKey = cfg::AdapterRegistry::TcpipKey(l_record.GetServiceName());
        // The address first: setting it turns DHCP off, and the registry's flag follows.
        ReadTcpipSettings(l_record);
        l_record.SetEnableDHCP(l_registry.ReadDword(l_strKey, L"EnableDHCP"));
        l_record.SetDefaultGateway(
            CheckedAddress(l_registry.ReadFirstString(l_strKey, L"DefaultGateway"),
                           l_strKey + L" DefaultGateway"));
        if (!l_record.GetDescription().empty() || !l_record.GetTitle().empty()) ++l_nKept;
    }
    return l_nKept;
}
