#pragma once
// The machine's network peers: machine.ini [Network] maps an emulated address and port to a
// loopback endpoint on the host, one key per peer:
//
//   [Network]
//   10.10.10.1:21=127.0.0.1:40021
//
// Every socket the program opens is first resolved here. An address the map does not name is
// unreachable at once, and a value that is not a loopback endpoint is ignored, so the program
// never reaches past the host's loopback interface.

#include "win/core/Types.h"

#include <string>

namespace win::net {

// A host endpoint: a dotted IPv4 address on loopback and a port.
struct Endpoint {
    std::string strAddress; // "127.0.0.1"
    unsigned short nPort = 0;
};

// Finds the loopback endpoint of the emulated address and port. Returns ERROR_SUCCESS, or
// WSAEHOSTUNREACH for an address that is not mapped (or no machine attached), WSAEINVAL for a
// text that is no dotted IPv4 address.
DWORD ResolveEndpoint(const std::wstring& p_strAddress, unsigned short p_nPort, Endpoint& p_out);

// Whether any port of the emulated address is mapped: the peer exists and answers.
bool IsAddressMapped(const std::wstring& p_strAddress);

// Parses a dotted IPv4 address ("10.10.10.1"): four numbers of 0 to 255, nothing else.
bool ParseIpv4(const std::wstring& p_strAddress, unsigned char p_octets[4]);

} // namespace win::net
