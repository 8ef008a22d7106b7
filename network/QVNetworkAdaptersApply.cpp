// Writing a set's settings into the registry, applying a saved set to the live adapters, and
// adding a temporary address to a live adapter.

#include "network/QVNetworkAdapters.h"

#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "network/AdapterList.h"
#include "network/AdapterRegistry.h"
#include "network/sockets/IcmpPing.h"
#include "win/core/Errors.h"
#include "win/net/Winsock.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <sstream>

namespace {

constexpr int kPingAttempts = 10;
constexpr win::DWORD kPingPauseMs = 1000;
constexpr win::DWORD kPingTimeoutMs = 5000;
constexpr win::BYTE kPingDataSize = 32;
// The device search forms a temporary address in the candidate's /24; a wider mask could cover
// the network of another adapter.
constexpr const char* kAddedMask = "255.255.255.0";

// One string per gateway: Windows reads each string of DefaultGateway as one address.
std::vector<std::wstring> SplitGateways(const std::wstring& p_strGateways) {
    std::vector<std::wstring> l_out;
    std::wistringstream l_in(p_strGateways);
    for (std::wstring l_str; l_in >> l_str;) l_out.push_back(l_str);
    return l_out;
}

// The interface index of the record's adapter, by its service name in the adapter
// list: the interface table's descriptions carry suffixes the adapter list's lack. Where the
// list is not supported, the interface whose description is the record's, suffixed or not.
bool FindInterfaceIndex(const win::MIB_IFTABLE& p_table, const cfg::NetworkData& p_record,
                        win::DWORD& p_nIndex) {
    bool l_bFound = false;
    std::vector<win::BYTE> l_list;
    if (cfg::FetchAdapterList(l_list) != win::ERROR_NOT_SUPPORTED) {
        for (const auto* l_p = cfg::FirstAdapter(l_list); l_p && !l_bFound; l_p = l_p->Next)
            if (cfg::AnsiField(l_p->AdapterName) == p_record.GetServiceName()) {
                p_nIndex = l_p->Index;
                l_bFound = true;
            }
        if (!l_bFound) return false;
    }
    for (win::DWORD l_i = 0; l_i < p_table.dwNumEntries; ++l_i) {
        const win::MIB_IFROW& l_row = p_table.table[l_i];
        if (l_bFound) {
            if (l_row.dwIndex == p_nIndex) return true;
            continue;
        }
        if (p_record.GetDescription().empty()) continue;
        const std::wstring l_strDescr =
            cfg::AnsiField(reinterpret_cast<const char*>(l_row.bDescr), sizeof l_row.bDescr);
        const std::wstring& l_strOwn = p_record.GetDescription();
        if (l_strDescr == l_strOwn || l_strDescr.rfind(l_strOwn + L" - ", 0) == 0) {
            p_nIndex = l_row.dwIndex;
            return true;
        }
    }
    return false;
}

} // namespace

bool QVNetworkAdapters::SetIpAddress(cfg::AdapterFunction p_nFunction,
                                     const std::wstring& p_strAddress) {
    if (p_strAddress.empty()) return false;
    cfg::NetworkData* l_pRecord = FindFunction(p_nFunction);
    if (!l_pRecord) return false;
    l_pRecord->SetTcpIpAddress(p_strAddress);
    if (p_nFunction == 1) m_strTcpIp = GetLastOctet(p_strAddress);
    return WriteSetOfNetworkData(p_nFunction);
}

bool QVNetworkAdapters::WriteSetOfNetworkData(cfg::AdapterFunction p_dwCardId) {
    const cfg::NetworkData* l_pRecord = FindFunction(p_dwCardId);
    if (!l_pRecord) {
        QV_LOG_MESSAGE(3, L"No adapter serves function " + std::to_wstring(p_dwCardId));
        return false;
    }
    const std::wstring& l_strService = l_pRecord->GetServiceName();
    // A record read from a file names no adapter: its keys would land beside every adapter's.
    if (l_strService.empty()) {
        QV_LOG_ERROR(L"The adapter of function " + std::to_wstring(p_dwCardId) +
                     L" has no service name: nothing written");
        return false;
    }
    const cfg::AdapterRegistry l_registry(m_pool);
    const bool l_bStatic = l_pRecord->GetEnableDHCP() != 1;
    bool l_bWritten = true;
    auto l_check = [&](bool p_bOk) { l_bWritten = l_bWritten && p_bOk; };
    // Under DHCP the address values stay as they are.
    auto l_writeTcpip = [&](const std::wstring& p_strKey) {
        if (l_bStatic) {
            l_check(l_registry.WriteStrings(p_strKey, L"IPAddress", {GetIpAddress(p_dwCardId)}));
            l_check(l_registry.WriteStrings(p_strKey, L"DefaultGateway",
                                            SplitGateways(l_pRecord->GetDefaultGateway())));
            l_check(l_registry.WriteStrings(p_strKey, L"SubnetMask", {GetSubnetMask(p_dwCardId)}));
        }
        l_check(l_registry.WriteDword(p_strKey, L"EnableDHCP", l_pRecord->GetEnableDHCP()));
    };
    l_writeTcpip(cfg::AdapterRegistry::TcpipKey(l_strService));
    // The name server belongs to the adapter's interface, where the scan reads it; the global
    // value is the PC's and stays.
    const std::wstring l_strInterface = cfg::AdapterRegistry::InterfaceKey(l_strService);
    l_check(l_registry.WriteString(l_strInterface, L"NameServer", l_pRecord->GetNameServer()));
    l_writeTcpip(l_strInterface);
    l_check(l_registry.WriteString(cfg::AdapterRegistry::ConnectionKey(l_strService), L"Name",
                                   l_pRecord->GetNetworkName()));
    return l_bWritten;
}

void QVNetworkAdapters::IntelliCopy(const QVNetworkAdapters& p_OtherAdapter) {
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i) {
        cfg::NetworkData& l_live = m_NetworkData[l_i];
        const cfg::AdapterFunction l_nFunction = l_live.GetId();
        const cfg::AdapterPlanRow* l_pPlan = cfg::FindAdapterPlanRow(l_nFunction);
        l_live.SetEnableDHCP(0);
        l_live.SetDefaultGateway(L"");
        l_live.SetNameServer(L"");
        // The plan's mask keeps the fallback networks of the EtherCAT functions apart.
        l_live.SetSubnetMask(l_pPlan ? l_pPlan->pszSubnetMask : L"255.255.0.0");
        l_live.SetTcpIpAddress(p_OtherAdapter.GetIpAddress(l_nFunction));
        const cfg::NetworkData* l_pSaved = l_nFunction == cfg::kNoAdapterFunction
                                               ? nullptr
                                               : p_OtherAdapter.FindFunction(l_nFunction);
        if (l_pSaved) {
            l_live.SetTcpIpAddress(l_pSaved->GetTcpIpAddress());
            l_live.SetSubnetMask(l_pSaved->GetSubnetMask());
            l_live.SetDefaultGateway(l_pSaved->GetDefaultGateway());
            l_live.SetNameServer(l_pSaved->GetNameServer());
            l_live.SetEnableDHCP(l_pSaved->GetEnableDHCP());
            l_live.SetNetworkName(l_pSaved->GetNetworkName());
        }
        QV_LOG_MESSAGE(3, L"Slot " + std::to_wstring(l_i) + L" \"" + l_live.GetDescription() +
                              L"\" / \"" + l_live.GetNetworkName() + L"\" takes \"" +
                              (l_pSaved ? l_pSaved->GetDescription() : std::wstring()) +
                              L"\" / \"" +
                              (l_pSaved ? l_pSaved->GetNetworkName() : std::wstring()) + L"\"");
    }
}

bool QVNetworkAdapters::WriteRegistry() const {
    QV_LOG_MESSAGE(3, L"Start");
    QVNetworkAdapters l_live(m_pstrComputerIni, m_pool);
    l_live.ScanRegistry();
    l_live.IntelliCopy(*this);
    bool l_bAll = true;
    for (cfg::AdapterFunction l_n = 1; l_n <= cfg::kAdapterFunctionCount; ++l_n) {
        // A network neither this PC nor the saved one has is nothing to apply.
        if (!FindFunction(l_n) && !l_live.FindFunction(l_n)) continue;
        if (!l_live.WriteSetOfNetworkData(l_n)) {
            QV_LOG_ERROR(L"The settings of function " + std::to_wstring(l_n) +
                         L" were not applied");
            l_bAll = false;
        }
    }
    return l_bAll;
}

bool QVNetworkAdapters::AddIpAddress(const std::wstring& p_strAddress,
                                     cfg::AdapterFunction p_nFunction, win::ULONG* p_pnContext) {
    if (p_pnContext) *p_pnContext = 0;
    std::vector<win::BYTE> l_table;
    if (win::DWORD l_dw = cfg::FetchIfTable(l_table)) {
        QV_LOG_ERROR(L"GetIfTable returns " + std::to_wstring(l_dw));
        return false;
    }
    const cfg::NetworkData* l_pRecord = FindFunction(p_nFunction);
    if (!l_pRecord) {
        QV_LOG_ERROR(L"i >= m_nNetworkCount");
        return false;
    }
    win::DWORD l_nIndex = 0;
    if (!FindInterfaceIndex(*reinterpret_cast<const win::MIB_IFTABLE*>(l_table.data()), *l_pRecord,
                            l_nIndex)) {
        QV_LOG_ERROR(L"Service " + l_pRecord->GetServiceName() + L" not found");
        return false;
    }

    win::ULONG l_nContext = 0, l_nInstance = 0;
    win::DWORD l_dwErr =
        win::AddIPAddress(win::inet_addr(win::text::WideToAnsi(p_strAddress).c_str()),
                          win::inet_addr(kAddedMask), l_nIndex, &l_nContext, &l_nInstance);
    if (l_dwErr == win::ERROR_DUP_DOMAINNAME) {
        l_dwErr = win::ERROR_SUCCESS; // the PC has the address already
        l_nContext = 0;
    }
    QV_LOG_VALUE(3, l_dwErr);
    if (l_dwErr != win::ERROR_SUCCESS) return false;
    if (p_pnContext) *p_pnContext = l_nContext;

    // Windows makes sure no other host has the address before it answers on it.
    net::IcmpPing::Reply l_reply;
    for (int l_nAttempt = 0; l_nAttempt < kPingAttempts; ++l_nAttempt) {
        if (l_nAttempt > 0) {
            win::Sleep(kPingPauseMs);
            PumpMessages();
        }
        if (net::IcmpPing::Ping(p_strAddress, l_reply, kPingTimeoutMs, kPingDataSize)) break;
    }
    return true;
}
