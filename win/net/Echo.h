#pragma once
// The emulated ICMP echo: what comes back to a raw socket that sends a datagram. Hosts answer
// as machine.ini [Ping] says, one key per address:
//
//   [Ping]
//   10.10.10.30=answer 3     a reply after 3 ms (machine clock)
//   10.10.10.31=silent       a host that drops ICMP: nothing comes back
//   10.10.10.32=unreachable  the subnet's router sends destination unreachable (type 3)
//   10.10.10.33=noise        first a reply with another identifier, then the true one
//
// Without a key, the PC's own addresses answer at once and a device or a host with a mapped
// port after 1 ms; any other address stays silent. A device (Devices.h) answers by the key at
// its own address, and stays silent while the PC has no address in its subnet. A request to the PC itself is first seen by the
// sending socket, as a real raw socket sees its own loopback traffic.
//
// Only a well-formed echo request (type 8, RFC 1071 checksum right) is answered; anything else
// is dropped, as a host's stack drops it.

#include "win/core/Types.h"
#include "win/net/AddressMap.h"

#include <optional>
#include <string>
#include <vector>

namespace win::net {

enum class EchoKind { Answer, Silent, Unreachable, Noise };

struct EchoRule {
    EchoKind kind = EchoKind::Silent;
    DWORD nDelayMs = 0; // of the true reply
};

// The [Ping] entry of the address, when it has one that reads.
std::optional<EchoRule> ConfiguredEchoRule(Ipv4 p_address);
// What the host at the address does with an echo request.
EchoRule EchoRuleFor(Ipv4 p_address);
// "answer 3 ms", "silent", "unreachable", "noise, then answer 1 ms".
std::wstring DescribeEchoRule(const EchoRule& p_rule);

// One IPv4 datagram arriving at the sending socket after a delay.
struct EchoDatagram {
    DWORD nDelayMs = 0;
    Ipv4 from = 0;
    std::string strBytes; // 20-byte IPv4 header, then the ICMP message
};

// What comes back for p_nLength bytes of ICMP sent from p_source to p_destination, in order.
std::vector<EchoDatagram> PlayEcho(const BYTE* p_pIcmp, size_t p_nLength, Ipv4 p_source,
                                   Ipv4 p_destination);

// The Internet checksum of RFC 1071 over the bytes (an odd last byte padded with zero), in the
// byte order of the data: 0 over a message whose checksum field is right.
WORD InternetChecksum(const void* p_pData, size_t p_nLength);

} // namespace win::net
