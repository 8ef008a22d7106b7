#pragma once
// The devices of the machine's component network, one machine.ini section each, in the order
// of n:
//
//   [Device 1]
//   MAC=00-01-05-1A-2B-3C         required: six hex bytes separated by "-" or ":"
//   Manufacturer=Beckhoff
//   Address=172.16.17.200         its own address, until a boot gives it a lease (optional)
//   Mask=255.255.255.0            its subnet's mask; default 255.255.255.0
//   Functionality=VPX             the role it reports to a scan; empty: it does not know it
//   Profile=VPX Camera            the profile it names for itself
//   RegularAddress=172.16.17.5    the address it should be given
//   Profile.PATH_FTP=/data        Profile.<key>: a key of the profile section it describes
//
//   [Functionality ELAU_FTP]      what a device reports once the user gave it that role
//   Profile=ELAU Drive
//   RegularAddress=172.16.17.30
//   Profile.USE_FTP=ELAU
//
// At a boot the PC's DHCP server gives a device whose MAC has a section in the server's file
// ("%DHCPSVR_INI%", else "c:\Program Files\DHCP\DhcpSrv.ini") that section's IPADDR; a device
// without one keeps its own Address. The lease holds until the next boot (network.db).
//
// A device is reached (seen by a scan, answering a probe, a ping, a connect) only while one of
// the PC's answering addresses, added ones too, lies in its subnet. Its [Network] ports and its
// [Ping] answer are the entries at its machine.ini Address and move with it to a lease; at that
// Address nothing answers once it has moved.

#include "win/core/Types.h"
#include "win/net/AddressMap.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win::net {

// What a device reports of its role.
struct DeviceRole {
    std::wstring strFunctionality;
    std::wstring strProfile;
    std::wstring strRegularAddress;
    std::vector<std::pair<std::wstring, std::wstring>> profileKeys; // in file order
};

struct Device {
    DWORD nNumber = 0; // n of [Device n]
    BYTE mac[6] = {};
    std::wstring strMac; // "00-01-05-1A-2B-3C", whatever machine.ini's spelling
    std::wstring strManufacturer;
    Ipv4 ownAddress = 0; // machine.ini Address; 0: none
    Ipv4 mask = 0xFFFFFF00;
    Ipv4 address = 0; // where it is now: its lease, else its own address; 0: nowhere
    bool bLeased = false;
    DeviceRole role;
};

// The devices of machine.ini with their addresses now; sections without a number or a MAC
// that reads, and addresses or masks that are no dotted IPv4 address, are left out.
std::vector<Device> MachineDevices();
// [Functionality <name>], when machine.ini has that section.
std::optional<DeviceRole> FunctionalityRole(const std::wstring& p_strName);

// Whether one of the PC's answering addresses lies in the device's subnet.
bool IsDeviceReachable(const Device& p_device);
// The devices a scan of the component network sees now: those reachable at an address.
std::vector<Device> DiscoverDevices();
// The reachable device at the address, if any.
std::optional<Device> QueryDevice(Ipv4 p_address);

// How long devices take to answer a scan, in machine-clock ms: machine.ini [Network]
// DeviceScanMs, default 2000; none for "never", a scan that never ends.
std::optional<DWORD> DeviceScanMs();

// The DHCP server's file as the machine's environment names it.
std::wstring DhcpServerFilePath();
// The IPADDR the server's file holds for the MAC, as written; empty when none.
std::wstring DhcpFileAddress(const std::wstring& p_strMac);

// A boot's step: every device takes the lease the DHCP server's file gives its MAC, or its own
// address. An IPADDR that is no dotted address, 0.0.0.0, or one an earlier device took is not
// given. Returns a Win32 code.
DWORD LeaseDeviceAddresses();

// Whose [Network] and [Ping] entries serve a destination: a device's are at its own address,
// wherever it is now; the PC's own address is its own.
struct MapTarget {
    Ipv4 key = 0;            // the address of the entries
    bool bDevice = false;    // a device is at the destination
    bool bReachable = true;  // false: a device out of every subnet of the PC
    bool bMovedAway = false; // a device's own address after it took a lease elsewhere
};
MapTarget MapTargetOf(Ipv4 p_destination);

} // namespace win::net
