#pragma once
// The PC's network adapters as machine.ini lists them, one section each, in the order of n:
//
//   [Adapter 1]
//   Name={2D5E4C1A-7B3F-4E2A-9C1D-0A1B2C3D4E01}   the service name (required)
//   Description=Intel(R) PRO/1000 MT Network Connection
//   MAC=00-0C-29-3A-11-01
//   Index=2                  interface index; default n + 1 (the loopback interface is 1)
//   Type=6                   interface type; default 6, Ethernet
//   IfSuffix=" - Packet Scheduler Miniport"   what the interface table adds to the description
//   Dhcp=1                   DHCP on (default 0) ...
//   DhcpAddress=10.3.0.17    ... and the lease the DHCP server hands out (mask 255.255.255.0)
//   Address=150.150.98.12    first static settings: address, mask (default 255.255.255.0),
//   Mask=255.255.0.0         gateways (separated by blanks or commas) and connection name
//   Gateway=150.150.98.254
//   Connection=Local Area Connection
//
// The registry gets an adapter's settings the first time a process opens the machine's registry
// without the adapter's service key (SeedKeys.h), as a Windows set-up writes them; from then on
// the registry holds them, and a boot takes the addresses from there (NetworkState.h).

#include "win/core/Types.h"

#include <string>
#include <vector>

namespace win::net {

struct MachineAdapter {
    DWORD nNumber = 0;    // n of [Adapter n]; the adapter's card number in the older list
    std::wstring strName; // service name
    std::wstring strDescription;
    BYTE mac[6] = {};
    DWORD nIndex = 0;
    DWORD nType = 6;
    bool bDhcp = false;
    std::wstring strDhcpAddress;
    std::wstring strIfSuffix;
    std::wstring strAddress;
    std::wstring strMask;
    std::vector<std::wstring> gateways;
    std::wstring strConnection;
};

// The adapters of the attached machine, by n; sections without a number or a name that can be
// a key name are left out.
std::vector<MachineAdapter> MachineAdapters();
// Whether [Network] AdaptersInfo=unsupported: the adapter list of GetAdaptersInfo is missing,
// as on Windows NT 4.0, where programs read the older card list of the registry.
bool IsAdapterListUnsupported();
// "00-0C-29-3A-11-01".
std::wstring FormatMac(const BYTE p_mac[6]);
// Six hex bytes separated by "-" or ":"; false leaves the bytes alone.
bool ParseMac(const std::wstring& p_str, BYTE p_mac[6]);

// Where Windows keeps an adapter's settings, below HKEY_LOCAL_MACHINE.
std::wstring AdapterTcpipKey(const std::wstring& p_strService); // Services\<svc>\Parameters\Tcpip
std::wstring InterfaceKey(const std::wstring& p_strService);    // Tcpip\Parameters\Interfaces\<svc>
std::wstring
ConnectionKey(const std::wstring& p_strService); // Control\Network\{...}\<svc>\Connection
std::wstring NetworkCardKey(DWORD p_nCard);      // NetworkCards\<n>
std::wstring AdapterServiceKey(const std::wstring& p_strService); // Services\<svc>

// What a boot takes from the registry for one adapter: its interface key's settings, or with
// DHCP on the lease. Addresses that are no dotted IPv4 address, 0.0.0.0, or lack a mask that is
// one are left out, as Windows leaves them unbound.
struct BootSettings {
    bool bDhcp = false;
    std::vector<std::pair<std::wstring, std::wstring>> addresses; // address, mask
    std::vector<std::wstring> gateways;
};
BootSettings ReadBootSettings(const MachineAdapter& p_adapter);

} // namespace win::net
