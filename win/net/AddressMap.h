#pragma once
// The machine's network peers: machine.ini [Network] maps an emulated address and port to a
// loopback endpoint on the host, one key per peer, or to `drop`, a peer that never answers:
//
//   [Network]
//   10.10.10.1:21=127.0.0.1:40021
//   10.10.10.9:2003=drop
//
// Every socket the program opens is first resolved here. An address the map does not name is
// unreachable at once, and a value that is neither a loopback endpoint nor `drop` is ignored,
// so the program never reaches past the host's loopback interface. The PC's own addresses
// (127/8 and its live addresses) are mapped like any other: a port the map does not name is
// refused. The entries of a device of the component network (Devices.h) serve it where it is
// now, and only while the PC has an address in its subnet.

#include "win/core/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win::net {

// An IPv4 address in host order: 10.0.0.1 is 0x0A000001.
using Ipv4 = std::uint32_t;

// A host endpoint: a dotted IPv4 address on loopback and a port.
struct Endpoint {
    std::string strAddress; // "127.0.0.1"
    unsigned short nPort = 0;
};

// Finds the loopback endpoint of the emulated address and port. Returns ERROR_SUCCESS, or
// WSAETIMEDOUT for a peer mapped to `drop` (the caller's own wait runs out first),
// WSAECONNREFUSED for a port the map does not name on a host that is there (IsHostPresent),
// WSAEHOSTUNREACH for any other address (or no machine attached), WSAEINVAL for a text that is
// no dotted IPv4 address.
DWORD ResolveEndpoint(const std::wstring& p_strAddress, unsigned short p_nPort, Endpoint& p_out);
DWORD ResolveEndpoint(Ipv4 p_address, unsigned short p_nPort, Endpoint& p_out);

// Whether any port of the emulated address is mapped to a loopback endpoint.
bool IsAddressMapped(const std::wstring& p_strAddress);
bool IsAddressMapped(Ipv4 p_address);

// Whether a host is there at the address: the PC itself or a device.
bool IsHostPresent(Ipv4 p_address);
// Whether a device other than the PC is there: a host with a mapped port (`drop` too), or one
// that machine.ini [Ping] names other than `unreachable`.
bool IsDevicePresent(Ipv4 p_address);

// 127/8.
inline bool IsLoopback(Ipv4 p_address) {
    return (p_address >> 24) == 127;
}
// The PC's own: loopback or one of its live addresses (NetworkState.h) that answers. An added
// address answers once it has settled, and never while a device holds it.
bool IsOwnAddress(Ipv4 p_address);
// The live addresses that answer now, in the order they were taken.
std::vector<Ipv4> AnsweringAddresses();
// The address the PC sends from towards the destination: the destination itself when it is
// the PC's own, else its first live address, else 127.0.0.1.
Ipv4 SourceAddressFor(Ipv4 p_destination);

// Parses a dotted IPv4 address ("10.10.10.1"): four numbers of 0 to 255, nothing else.
bool ParseIpv4(const std::wstring& p_strAddress, unsigned char p_octets[4]);
bool ParseIpv4(const std::wstring& p_strAddress, Ipv4& p_address);
std::wstring FormatIpv4(Ipv4 p_address);

// One [Network] entry as the map reads it, for listings.
struct MapEntry {
    Ipv4 address = 0;
    unsigned short nPort = 0;
    bool bDrop = false;
    Endpoint endpoint; // when not dropped
};
// The entries the map uses, in file order; malformed and non-loopback ones are left out.
std::vector<MapEntry> MapEntries();

} // namespace win::net
