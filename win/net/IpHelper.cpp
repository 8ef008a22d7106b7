/*
 * Emulates the IP Helper calls that list the machine's adapters and add or remove addresses. The
 * two listing calls take the configured adapters and write them into one caller-supplied block,
 * after a first call with too small a buffer has told the size needed. GetAdaptersInfo also joins
 * in the live addresses and adapter states by adapter index. AddIPAddress and DeleteIPAddress
 * change those live addresses, so a later GetAdaptersInfo shows the result.
 */
#include "win/net/IpHelper.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/net/Adapters.h"
#include "win/net/AddressMap.h"
#include "win/net/NetworkState.h"
#include "win/net/Winsock.h"
#include "win/security/Token.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>

namespace win {

namespace {

constexpr DWORD kLoopbackIndex = 1;
constexpr const char* kLoopbackDescription = "MS TCP Loopback interface";

// Cuts the text to N - 1 bytes so that the terminator always fits.
template <size_t N> void CopyAnsi(char (&p_field)[N], const std::string& p_str) {
    const size_t l_n = std::min(p_str.size(), N - 1);
    std::memcpy(p_field, p_str.data(), l_n);
    p_field[l_n] = '\0';
}

// Converts first, so the limit counts ANSI bytes and not wide characters.
template <size_t N> void CopyAnsi(char (&p_field)[N], const std::wstring& p_str) {
    CopyAnsi(p_field, text::WideToAnsi(p_str));
}

void FillAddress(IP_ADDR_STRING& p_entry, const std::wstring& p_strAddress,
                 const std::wstring& p_strMask, DWORD p_nContext) {
    p_entry.Next = nullptr;
    CopyAnsi(p_entry.IpAddress.String, p_strAddress);
    CopyAnsi(p_entry.IpMask.String, p_strMask);
    p_entry.Context = p_nContext;
}

// Points into the vectors GetAdaptersInfo holds; they must outlive the records and not change
// meanwhile.
struct AdapterRecord {
    const net::MachineAdapter* pAdapter;
    std::vector<const net::LiveAddress*> addresses;
    // Null when no state exists for the adapter; the configured DHCP flag is then used and no
    // gateway is listed.
    const net::AdapterState* pState = nullptr;
};

// The entries of a list beyond the record's own first one.
size_t ExtraEntries(size_t p_nCount) {
    // Three addresses need two extra entries. None and one both need no extra, as the record's own
    // entry is there in either case.
    return p_nCount > 1 ? p_nCount - 1 : 0;
}

// [Network] AddressSettleMs: whole milliseconds up to an hour; anything else is 0.
ULONGLONG SettleMs() {
    if (!machine::IsAttached()) return 0;
    DWORD l_n = 0;
    if (!text::ReadPositiveNumber(machine::Ini().Get(L"Network", L"AddressSettleMs", L""), 7, l_n))
        return 0;
    // A larger number that reads is capped, not rejected: 5000000 gives 3600000.
    return std::min<ULONGLONG>(l_n, 3600000);
}

} // namespace

// Works in two passes: the first gathers a record for each adapter and counts the extra list
// entries, the second writes. The block holds the array of adapters, followed by the spare address
// entries that the lists link to.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* p_pAdapterInfo, ULONG* p_pulSize) {
    if (!p_pulSize) return ERROR_INVALID_PARAMETER;
    if (net::IsAdapterListUnsupported()) return ERROR_NOT_SUPPORTED;
    const auto l_adapters = net::MachineAdapters();
    if (l_adapters.empty()) return ERROR_NO_DATA;
    const auto l_live = net::LiveAddresses();
    const auto l_states = net::AdapterStates();

    std::vector<AdapterRecord> l_records;
    size_t l_nExtra = 0;
    for (const auto& l_adapter : l_adapters) {
        AdapterRecord l_r{&l_adapter, {}, nullptr};
        for (const auto& l_a : l_live)
            if (l_a.nAdapterIndex == l_adapter.nIndex) l_r.addresses.push_back(&l_a);
        for (const auto& l_s : l_states)
            if (l_s.nAdapterIndex == l_adapter.nIndex) l_r.pState = &l_s;
        // This count must agree with what l_fillList takes below. Any list added to one must be
        // added to the other, or the spares run past the checked size.
        l_nExtra += ExtraEntries(l_r.addresses.size());
        if (l_r.pState) l_nExtra += ExtraEntries(l_r.pState->gateways.size());
        l_records.push_back(l_r);
    }
    // Two adapters, one with three addresses and one with a single address, and one gateway each,
    // need two adapter records and two spare entries.
    const size_t l_nNeeded =
        l_records.size() * sizeof(IP_ADAPTER_INFO) + l_nExtra * sizeof(IP_ADDR_STRING);
    // A null buffer is handled as a size query, whatever size was passed.
    if (!p_pAdapterInfo || *p_pulSize < l_nNeeded) {
        *p_pulSize = static_cast<ULONG>(l_nNeeded);
        return ERROR_BUFFER_OVERFLOW;
    }

    std::memset(p_pAdapterInfo, 0, l_nNeeded);
    // The spares start right behind the last adapter record.
    auto* l_pSpare = reinterpret_cast<IP_ADDR_STRING*>(p_pAdapterInfo + l_records.size());
    // The first entry of a list is the record's own; each further one takes a spare.
    auto l_fillList = [&](IP_ADDR_STRING& p_head, size_t p_nCount, auto p_entry) {
        FillAddress(p_head, L"0.0.0.0", L"0.0.0.0", 0);
        IP_ADDR_STRING* l_pLast = nullptr;
        for (size_t l_i = 0; l_i < p_nCount; ++l_i) {
            IP_ADDR_STRING* l_p = l_i == 0 ? &p_head : l_pSpare++;
            // The entry is filled before it is linked on: FillAddress clears Next, so calling it
            // on an entry already linked to a successor would cut the list.
            p_entry(l_i, *l_p);
            if (l_pLast) l_pLast->Next = l_p;
            l_pLast = l_p;
        }
    };
    for (size_t l_i = 0; l_i < l_records.size(); ++l_i) {
        const AdapterRecord& l_r = l_records[l_i];
        const net::MachineAdapter& l_a = *l_r.pAdapter;
        IP_ADAPTER_INFO& l_info = p_pAdapterInfo[l_i];
        // The records lie side by side, but callers follow Next, and null marks the last.
        l_info.Next = l_i + 1 < l_records.size() ? &p_pAdapterInfo[l_i + 1] : nullptr;
        l_info.ComboIndex = l_a.nIndex;
        CopyAnsi(l_info.AdapterName, l_a.strName);
        CopyAnsi(l_info.Description, l_a.strDescription);
        l_info.AddressLength = 6;
        std::memcpy(l_info.Address, l_a.mac, 6);
        l_info.Index = l_a.nIndex;
        l_info.Type = l_a.nType;
        // The live state takes precedence over the adapter's configured flag.
        l_info.DhcpEnabled = (l_r.pState ? l_r.pState->bDhcp : l_a.bDhcp) ? 1 : 0;
        l_fillList(l_info.IpAddressList, l_r.addresses.size(),
                   [&](size_t p_n, IP_ADDR_STRING& p_entry) {
                       const net::LiveAddress& l_live = *l_r.addresses[p_n];
                       FillAddress(p_entry, l_live.strAddress, l_live.strMask, l_live.nContext);
                   });
        const size_t l_nGateways = l_r.pState ? l_r.pState->gateways.size() : 0;
        l_fillList(l_info.GatewayList, l_nGateways, [&](size_t p_n, IP_ADDR_STRING& p_entry) {
            FillAddress(p_entry, l_r.pState->gateways[p_n], L"255.255.255.255", 0);
        });
        l_info.CurrentIpAddress = nullptr;
        FillAddress(l_info.DhcpServer, L"", L"", 0);
        FillAddress(l_info.PrimaryWinsServer, L"0.0.0.0", L"0.0.0.0", 0);
        FillAddress(l_info.SecondaryWinsServer, L"0.0.0.0", L"0.0.0.0", 0);
    }
    return ERROR_SUCCESS;
}

// Row 0 is a loopback interface, which the adapter list does not contain; the adapters follow. The
// table is therefore never empty, even on a machine without adapters.
DWORD GetIfTable(MIB_IFTABLE* p_pIfTable, ULONG* p_pdwSize, BOOL p_bOrder) {
    if (!p_pdwSize) return ERROR_INVALID_PARAMETER;
    const auto l_adapters = net::MachineAdapters();
    const size_t l_nRows = 1 + l_adapters.size();
    // Counts from where the rows begin, because the structure's own size already includes room for
    // rows.
    const size_t l_nNeeded = offsetof(MIB_IFTABLE, table) + l_nRows * sizeof(MIB_IFROW);
    if (!p_pIfTable || *p_pdwSize < l_nNeeded) {
        *p_pdwSize = static_cast<ULONG>(l_nNeeded);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memset(p_pIfTable, 0, l_nNeeded);
    p_pIfTable->dwNumEntries = static_cast<DWORD>(l_nRows);
    auto l_fill = [](MIB_IFROW& p_row, DWORD p_nIndex, DWORD p_nType, const std::string& p_strDescr,
                     const std::wstring& p_strName) {
        // Copies at most one less than the field holds; the memset above supplies the terminator.
        std::wcsncpy(p_row.wszName, p_strName.c_str(), MAX_INTERFACE_NAME_LEN - 1);
        p_row.dwIndex = p_nIndex;
        p_row.dwType = p_nType;
        p_row.dwAdminStatus = MIB_IF_ADMIN_STATUS_UP;
        p_row.dwOperStatus = MIB_IF_OPER_STATUS_OPERATIONAL;
        const size_t l_n = std::min(p_strDescr.size(), static_cast<size_t>(MAXLEN_IFDESCR - 1));
        std::memcpy(p_row.bDescr, p_strDescr.data(), l_n);
        // The length includes the terminator: the 25 characters of the loopback description give
        // 26.
        p_row.dwDescrLen = static_cast<DWORD>(l_n + 1);
    };
    MIB_IFROW* l_pRow = p_pIfTable->table;
    l_fill(*l_pRow, kLoopbackIndex, MIB_IF_TYPE_LOOPBACK, kLoopbackDescription, L"");
    l_pRow->dwMtu = 1520;
    l_pRow->dwSpeed = 10000000;
    for (const auto& l_a : l_adapters) {
        ++l_pRow;
        l_fill(*l_pRow, l_a.nIndex, l_a.nType,
               text::WideToAnsi(l_a.strDescription + l_a.strIfSuffix),
               L"\\DEVICE\\TCPIP_" + l_a.strName);
        l_pRow->dwMtu = 1500;
        l_pRow->dwSpeed = 100000000;
        l_pRow->dwPhysAddrLen = 6;
        std::memcpy(l_pRow->bPhysAddr, l_a.mac, 6);
    }
    // Without the flag, the rows stay as written, loopback first.
    if (p_bOrder)
        std::stable_sort(
            p_pIfTable->table, p_pIfTable->table + l_nRows,
            [](const MIB_IFROW& p_a, const MIB_IFROW& p_b) { return p_a.dwIndex < p_b.dwIndex; });
    return ERROR_SUCCESS;
}

DWORD AddIPAddress(IPAddr p_address, IPMask p_mask, DWORD p_nIfIndex, ULONG* p_pNteContext,
                   ULONG* p_pNteInstance) {
    if (!p_pNteContext || !p_pNteInstance) return ERROR_INVALID_PARAMETER;
    // The caller passes network byte order, while the checks and FormatIpv4 work on host order:
    // the bytes 0A 00 00 05 become 0x0A000005. The mask below is turned in the same way.
    const net::Ipv4 l_address = ntohl(p_address);
    if (l_address == 0 || l_address == 0xFFFFFFFF) return ERROR_INVALID_PARAMETER;
    // Windows changes an adapter's addresses only for an administrator's token.
    if (!token::IsAdministrator()) return ERROR_INVALID_HANDLE;
    const auto l_adapters = net::MachineAdapters();
    if (std::none_of(l_adapters.begin(), l_adapters.end(),
                     [&](const net::MachineAdapter& p_a) { return p_a.nIndex == p_nIfIndex; }))
        return ERROR_DEV_NOT_EXIST;
    net::LiveAddress l_live;
    l_live.strAddress = net::FormatIpv4(l_address);
    l_live.strMask = net::FormatIpv4(ntohl(p_mask));
    l_live.nAdapterIndex = p_nIfIndex;
    l_live.bAdded = true;
    // The address exists at once but answers only from this time on: at clock 10000 with a settle
    // time of 1500, from 11500.
    l_live.nAnswersFromMs = net::AddressClockMs() + SettleMs();
    const DWORD l_dw = net::AddLiveAddress(l_live);
    // An address that already exists gets its own code; other failures pass through unchanged. The
    // output values are written only after success.
    if (l_dw == ERROR_ALREADY_EXISTS) return ERROR_DUP_DOMAINNAME;
    if (l_dw) return l_dw;
    *p_pNteContext = l_live.nContext;
    *p_pNteInstance = l_live.nContext;
    return ERROR_SUCCESS;
}

// Takes the context that AddIPAddress handed out, which GetAdaptersInfo also shows in each address
// entry.
DWORD DeleteIPAddress(ULONG p_nNteContext) {
    return net::RemoveLiveAddress(p_nNteContext);
}

} // namespace win
