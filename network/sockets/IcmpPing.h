#pragma once
// An ICMP echo (a ping) over a raw socket: whether a host answers at all, asked before anything
// else is tried with it. Every caller passes a time-out of 5000 ms and 32 data bytes.
//
//   net::IcmpPing::Reply l_reply;
//   if (!net::IcmpPing::Ping(L"10.10.10.20", l_reply, 5000, 32)) l_dw = win::GetLastError();
//
// The request: type 8, code 0, the RFC 1071 checksum, the low 16 bits of the process id as
// identifier, sequence 0, GetTickCount, then the data size in bytes of 0x45 ('E'). It waits up
// to the time-out (on the machine clock) for the echo reply from the pinged address with its
// identifier and sequence; other datagrams (its own request on loopback, replies to others)
// are passed over. On false the last error tells why: 10055 a data size below 8, 10060 no
// reply in time, 59 the router reported the host unreachable, else the failed Winsock call's.
//
// Winsock is started once per process, on first use; the one instance's destructor ends it at
// process exit.

#include "win/core/Types.h"

#include <string>
#include <vector>

namespace net {

class IcmpPing {
public:
    struct Reply {
        win::ULONG nAddress = 0; // the responder, in network byte order as received
        win::ULONG nRoundTripMs = 0;
    };

    static bool Ping(const std::wstring& p_strHost, Reply& p_reply, win::DWORD p_nTimeoutMs,
                     win::BYTE p_nDataSize);
    // The echo request Ping sends: data size + 12 bytes.
    static std::vector<char> BuildRequest(win::BYTE p_nDataSize);

    // What one datagram the raw socket took in (IPv4 header, then ICMP) from p_nFrom is to the
    // request (as BuildRequest made it) sent to p_nTarget: its echo reply, the router's report
    // that the target cannot be reached, or anything else. Nothing past p_nLength is read.
    enum class Datagram { Reply, Unreachable, Other };
    static Datagram ReadDatagram(const unsigned char* p_p, int p_nLength, win::ULONG p_nFrom,
                                 win::ULONG p_nTarget, const std::vector<char>& p_request);

    constexpr IcmpPing() = default;
    ~IcmpPing();
    IcmpPing(const IcmpPing&) = delete;
    IcmpPing& operator=(const IcmpPing&) = delete;

private:
    bool m_bTried = false;
    bool m_bReady = false;
    win::LONGLONG m_nFrequency = 0;
};

} // namespace net
