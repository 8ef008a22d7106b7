#pragma once
// The IP Helper calls over the machine's adapters (Adapters.h) and its live addresses
// (NetworkState.h), with Windows' records and answers:
//
//   ULONG l_n = 0;
//   if (win::GetAdaptersInfo(nullptr, &l_n) == win::ERROR_BUFFER_OVERFLOW) {
//       std::vector<win::BYTE> l_buf(l_n);
//       auto* l_p = reinterpret_cast<win::IP_ADAPTER_INFO*>(l_buf.data());
//       win::GetAdaptersInfo(l_p, &l_n);   // then l_p, l_p->Next, ... until null
//   }
//
// Texts are ANSI (Windows-1252), cut to the size of their fields.

#include "win/core/Types.h"

namespace win {

constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;
constexpr int MAX_INTERFACE_NAME_LEN = 256;
constexpr int MAXLEN_PHYSADDR = 8;
constexpr int MAXLEN_IFDESCR = 256;

constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;
constexpr DWORD MIB_IF_ADMIN_STATUS_UP = 1;
constexpr DWORD MIB_IF_OPER_STATUS_OPERATIONAL = 5;

using IPAddr = ULONG; // network byte order, as inet_addr gives it
using IPMask = ULONG;

struct IP_ADDRESS_STRING {
    char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

// One address of a list; an empty list is one entry of "0.0.0.0".
struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context; // the address's NTE context (DeleteIPAddress)
};

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4]; // the service name
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    LONGLONG LeaseObtained;
    LONGLONG LeaseExpires;
};

struct MIB_IFROW {
    wchar_t wszName[MAX_INTERFACE_NAME_LEN];
    DWORD dwIndex;
    DWORD dwType;
    DWORD dwMtu;
    DWORD dwSpeed;
    DWORD dwPhysAddrLen;
    BYTE bPhysAddr[MAXLEN_PHYSADDR];
    DWORD dwAdminStatus;
    DWORD dwOperStatus;
    DWORD dwLastChange;
    DWORD dwInOctets;
    DWORD dwInUcastPkts;
    DWORD dwInNUcastPkts;
    DWORD dwInDiscards;
    DWORD dwInErrors;
    DWORD dwInUnknownProtos;
    DWORD dwOutOctets;
    DWORD dwOutUcastPkts;
    DWORD dwOutNUcastPkts;
    DWORD dwOutDiscards;
    DWORD dwOutErrors;
    DWORD dwOutQLen;
    DWORD dwDescrLen; // with the terminating NUL
    BYTE bDescr[MAXLEN_IFDESCR];
};

struct MIB_IFTABLE {
    DWORD dwNumEntries;
    MIB_IFROW table[1]; // dwNumEntries rows
};

// The adapters in machine.ini's order, chained in one buffer. ERROR_INVALID_PARAMETER for a
// null size; ERROR_NOT_SUPPORTED where [Network] AdaptersInfo=unsupported; ERROR_NO_DATA when
// the machine has no adapter; ERROR_BUFFER_OVERFLOW with *p_pulSize the size needed when the
// buffer is null or short.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* p_pAdapterInfo, ULONG* p_pulSize);

// The loopback interface (index 1), then one row per adapter: its description followed by its
// IfSuffix. Sorted by index when p_bOrder is set. ERROR_INVALID_PARAMETER for a null size,
// ERROR_INSUFFICIENT_BUFFER with *p_pdwSize the size needed.
DWORD GetIfTable(MIB_IFTABLE* p_pIfTable, ULONG* p_pdwSize, BOOL p_bOrder);

// Adds an address to the adapter of that interface index until the next boot; it answers after
// [Network] AddressSettleMs (default 0), while Windows makes sure no other host has it.
// ERROR_INVALID_HANDLE without an administrator's token (as Windows answers such a caller),
// ERROR_DUP_DOMAINNAME when the machine has the address already, ERROR_DEV_NOT_EXIST for an
// index no adapter has, ERROR_INVALID_PARAMETER for a null out pointer or an address of 0 or
// 255.255.255.255. The instance is the context.
DWORD AddIPAddress(IPAddr p_address, IPMask p_mask, DWORD p_nIfIndex, ULONG* p_pNteContext,
                   ULONG* p_pNteInstance);
// ERROR_INVALID_PARAMETER for a context that names no address.
DWORD DeleteIPAddress(ULONG p_nNteContext);

} // namespace win
