/*
 * Sends one ICMP echo request on a raw socket and waits for its answer. Ping resolves the host,
 * BuildRequest lays out the packet, and ReadDatagram sorts each datagram that arrives, because a
 * raw ICMP socket also receives traffic meant for others. The wait ends with the matching reply,
 * an unreachable report about this very request, or the time-out. Winsock and the counter
 * frequency are set up once and kept in g_instance for later calls. Once the socket is open, a
 * false result leaves its reason in the Winsock last error.
 */
#include "network/sockets/IcmpPing.h"

#include "win/core/Errors.h"
#include "win/net/Echo.h"
#include "win/net/Winsock.h"
#include "win/process/Threads.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace net {

namespace {

constexpr win::BYTE kEchoReply = 0;
constexpr win::BYTE kUnreachable = 3;
constexpr win::BYTE kEchoRequest = 8;
constexpr int kIcmpHeader = 8;
constexpr int kReceiveBuffer = 1024;

IcmpPing g_instance;
std::once_flag g_startOnce;

win::LONGLONG Counter() {
    win::LARGE_INTEGER l_n;
    win::QueryPerformanceCounter(&l_n);
    return l_n.QuadPart;
}

} // namespace

std::vector<char> IcmpPing::BuildRequest(win::BYTE p_nDataSize) {
    // The packet is the 8-byte ICMP header, a 4-byte tick count and p_nDataSize filler bytes, so a
    // size of 32 gives 44 bytes.
    std::vector<char> l_packet(static_cast<size_t>(p_nDataSize) + 12, 0);
    l_packet[0] = static_cast<char>(kEchoRequest);
    // The identifier field has 16 bits, so only the low half of the process id fits: 0x12345
    // becomes 0x2345. ReadDatagram later compares it, together with the sequence, to recognise the
    // answer.
    const win::WORD l_nId = static_cast<win::WORD>(win::GetCurrentProcessId() & 0xFFFF);
    std::memcpy(&l_packet[4], &l_nId, 2); // sequence 0 follows
    const win::DWORD l_nTick = win::GetTickCount();
    std::memcpy(&l_packet[8], &l_nTick, 4);
    std::memset(&l_packet[12], 0x45, p_nDataSize);
    // The sum must be taken over the finished packet while its own field is still zero, so this
    // step comes last and the result is stored afterwards.
    const win::WORD l_nSum = win::net::InternetChecksum(l_packet.data(), l_packet.size());
    std::memcpy(&l_packet[2], &l_nSum, 2);
    return l_packet;
}

IcmpPing::Datagram IcmpPing::ReadDatagram(const unsigned char* p_p, int p_nLength,
                                          win::ULONG p_nFrom, win::ULONG p_nTarget,
                                          const std::vector<char>& p_request) {
    if (p_nLength < 1 || p_request.size() < static_cast<size_t>(kIcmpHeader))
        return Datagram::Other;
    // A raw IPv4 socket delivers the IP header too. Its low four bits count 4-byte words: a first
    // byte of 0x45 means 5 * 4 = 20 bytes, the smallest valid header. The ICMP part starts behind
    // it, and options can make the header longer.
    const int l_nHeader = (p_p[0] & 0x0F) * 4;
    if (l_nHeader < 20 || p_nLength < l_nHeader + kIcmpHeader) return Datagram::Other;
    const unsigned char* l_pIcmp = p_p + l_nHeader;
    // A reply counts only when it comes from the pinged address and repeats the four bytes of
    // identifier and sequence; otherwise it answers someone else's ping.
    if (l_pIcmp[0] == kEchoReply)
        return p_nFrom == p_nTarget && std::memcmp(l_pIcmp + 4, &p_request[4], 4) == 0
                   ? Datagram::Reply
                   : Datagram::Other;
    if (l_pIcmp[0] != kUnreachable) return Datagram::Other;
    // The original datagram follows: its IPv4 header, then the request's first 8 bytes.
    const unsigned char* l_pInner = l_pIcmp + kIcmpHeader;
    // Each length is checked before the bytes it covers are read. A 56-byte report with a 20-byte
    // header leaves 28 here, just enough for an inner header of 20 and the 8 quoted bytes.
    const int l_nLeft = p_nLength - l_nHeader - kIcmpHeader;
    if (l_nLeft < 20) return Datagram::Other;
    const int l_nInnerHeader = (l_pInner[0] & 0x0F) * 4;
    if (l_nInnerHeader < 20 || l_nLeft < l_nInnerHeader + kIcmpHeader) return Datagram::Other;
    // An unreachable report may come from a router on the way, so its sender proves nothing. What
    // is compared is the destination of the quoted datagram, at offset 16 of its IPv4 header.
    win::ULONG l_nInnerTarget = 0;
    std::memcpy(&l_nInnerTarget, l_pInner + 16, 4);
    const unsigned char* l_pOriginal = l_pInner + l_nInnerHeader;
    if (l_nInnerTarget != p_nTarget || l_pOriginal[0] != kEchoRequest ||
        std::memcmp(l_pOriginal + 4, &p_request[4], 4) != 0)
        return Datagram::Other;
    return Datagram::Unreachable;
}

IcmpPing::~IcmpPing() {
    win::WSACleanup();
}

bool IcmpPing::Ping(const std::wstring& p_strHost, Reply& p_reply, win::DWORD p_nTimeoutMs,
                    win::BYTE p_nDataSize) {
    // Too small a size is refused before Winsock is started or a socket opened.
    if (p_nDataSize < 8) {
        win::WSASetLastError(static_cast<int>(win::WSAENOBUFS));
        return false;
    }
    IcmpPing& l_state = g_instance;
    // Threads that arrive during the first call wait here until the setup is done. The lambda
    // returns normally even when the start fails, so it is not tried again and later calls return
    // false at the check below.
    std::call_once(g_startOnce, [&] {
        l_state.m_bTried = true;
        win::WSADATA l_data;
        int l_nError = win::WSAStartup(win::MAKEWORD(2, 1), &l_data);
        win::LARGE_INTEGER l_frequency;
        l_state.m_bReady = l_nError == 0 && win::QueryPerformanceFrequency(&l_frequency);
        if (l_state.m_bReady) l_state.m_nFrequency = l_frequency.QuadPart;
        if (l_nError) win::WSASetLastError(l_nError);
    });
    if (!l_state.m_bReady) return false;

    const std::string l_strHost = win::text::WideToAnsi(p_strHost);
    win::sockaddr_in l_target{};
    l_target.sin_family = win::AF_INET;
    l_target.sin_addr.S_un.S_addr = win::inet_addr(l_strHost.c_str());
    // INADDR_NONE means that the text is no dotted address, so it is looked up as a host name.
    if (l_target.sin_addr.S_un.S_addr == win::INADDR_NONE) {
        win::hostent* l_pHost = win::gethostbyname(l_strHost.c_str());
        if (!l_pHost || !l_pHost->h_addr_list[0]) return false;
        l_target.sin_family = l_pHost->h_addrtype;
        std::memcpy(&l_target.sin_addr, l_pHost->h_addr_list[0],
                    l_pHost->h_length < 4 ? static_cast<size_t>(l_pHost->h_length) : 4);
    }
    const win::ULONG l_nTarget = l_target.sin_addr.S_un.S_addr;

    win::SOCKET l_s = win::WSASocket(win::AF_INET, win::SOCK_RAW, win::IPPROTO_ICMP, nullptr, 0, 0);
    if (l_s == win::INVALID_SOCKET) return false;
    // closesocket can change the last error, so the code is saved before and put back after it,
    // for the caller to read.
    auto l_close = [&](bool p_bResult) {
        int l_nError = win::WSAGetLastError();
        win::closesocket(l_s);
        win::WSASetLastError(l_nError);
        return p_bResult;
    };

    const std::vector<char> l_request = BuildRequest(p_nDataSize);
    const win::LONGLONG l_nStart = Counter();
    if (win::sendto(l_s, l_request.data(), static_cast<int>(l_request.size()), 0,
                    reinterpret_cast<const win::sockaddr*>(&l_target),
                    sizeof l_target) == win::SOCKET_ERROR)
        return l_close(false);

    std::vector<unsigned char> l_buffer(kReceiveBuffer);
    for (;;) {
        // The time left is worked out anew from the moment of sending, so a stream of foreign
        // datagrams cannot prolong the wait. With a time-out of 5000 ms and 1200 ms gone, 3800
        // remain, and select gets 3 s and 800000 microseconds.
        const win::LONGLONG l_nElapsedMs = (Counter() - l_nStart) * 1000 / l_state.m_nFrequency;
        const win::LONGLONG l_nLeftMs = static_cast<win::LONGLONG>(p_nTimeoutMs) - l_nElapsedMs;
        if (l_nLeftMs <= 0) {
            win::WSASetLastError(static_cast<int>(win::WSAETIMEDOUT));
            return l_close(false);
        }
        win::fd_set l_set;
        win::FdZero(&l_set);
        win::FdSet(l_s, &l_set);
        win::timeval l_wait{static_cast<long>(l_nLeftMs / 1000),
                            static_cast<long>(l_nLeftMs % 1000) * 1000};
        int l_nReady = win::select(0, &l_set, nullptr, nullptr, &l_wait);
        if (l_nReady == win::SOCKET_ERROR) return l_close(false);
        if (l_nReady == 0) {
            win::WSASetLastError(static_cast<int>(win::WSAETIMEDOUT));
            return l_close(false);
        }
        win::sockaddr_in l_from{};
        int l_nFromLength = sizeof l_from;
        int l_n = win::recvfrom(l_s, reinterpret_cast<char*>(l_buffer.data()), kReceiveBuffer, 0,
                                reinterpret_cast<win::sockaddr*>(&l_from), &l_nFromLength);
        if (l_n == win::SOCKET_ERROR) return l_close(false);
        // Taken right after the receive, so that sorting the datagram does not count towards the
        // round trip.
        const win::LONGLONG l_nEnd = Counter();
        switch (
            ReadDatagram(l_buffer.data(), l_n, l_from.sin_addr.S_un.S_addr, l_nTarget, l_request)) {
        case Datagram::Reply:
            p_reply.nAddress = l_from.sin_addr.S_un.S_addr;
            p_reply.nRoundTripMs =
                static_cast<win::ULONG>((l_nEnd - l_nStart) * 1000 / l_state.m_nFrequency);
            win::WSASetLastError(0);
            return l_close(true);
        // A report about this request ends the wait early, without using up the time-out.
        case Datagram::Unreachable:
            win::WSASetLastError(static_cast<int>(win::ERROR_UNEXP_NET_ERR));
            return l_close(false);
        // A foreign datagram is dropped, and the loop goes on with the time still left.
        case Datagram::Other:
            break;
        }
    }
}

} // namespace net
