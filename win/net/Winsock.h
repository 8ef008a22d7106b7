#pragma once
// Windows Sockets over host sockets. A SOCKET is a handle of ours, never a host descriptor;
// every connect goes through the address map (AddressMap.h), so only the loopback peers that
// machine.ini [Network] names are ever reached. A raw ICMP socket is emulated (Echo.h): what it
// sends is answered as machine.ini [Ping] and the map describe the hosts.
//
// Every call but WSAStartup needs a started library (WSAStartup counted against WSACleanup)
// and fails with WSANOTINITIALISED otherwise. Failures set the thread's last error, which
// WSAGetLastError reads, as on Windows.
//
// Waits on real peers (select, blocking send, recv and connect of a mapped port) run in real
// time; waits that only emulated hosts can end (a raw socket's replies, a peer that drops
// everything) run on the machine clock (win/time/Clock.h).
//
// Include this header only where no host socket header is included: Windows' constant names
// (AF_INET, SOCK_STREAM, ...) are the host's macros there.

#include "win/core/Types.h"

namespace win {

using SOCKET = UINT_PTR;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SOCK_RAW = 3;
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_ICMP = 1;
constexpr int IPPROTO_TCP = 6;
constexpr ULONG INADDR_ANY = 0;
constexpr ULONG INADDR_NONE = 0xFFFFFFFF;

constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_ERROR = 0x1007;
constexpr long FIONBIO = static_cast<long>(0x8004667E);
constexpr long FIONREAD = 0x4004667F;

// Windows' FD_SETSIZE; the host's <sys/select.h>, which standard headers pull in, owns the name.
constexpr int kFdSetSize = 64;
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

inline WORD MAKEWORD(BYTE p_low, BYTE p_high) {
    return static_cast<WORD>(p_low | (static_cast<WORD>(p_high) << 8));
}

struct in_addr {
    union {
        struct {
            BYTE s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            WORD s_w1, s_w2;
        } S_un_w;
        ULONG S_addr; // network byte order
    } S_un;
};

struct sockaddr {
    WORD sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    WORD sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16, "sockaddr_in has Windows' 16 bytes");

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

struct timeval {
    long tv_sec;
    long tv_usec;
};

struct fd_set {
    UINT fd_count;
    SOCKET fd_array[kFdSetSize];
};

// Windows spells these as macros FD_ZERO, FD_SET, FD_CLR and FD_ISSET; those names are the
// host's too, so they are functions here.
inline void FdZero(fd_set* p_pSet) {
    p_pSet->fd_count = 0;
}
inline void FdSet(SOCKET p_s, fd_set* p_pSet) {
    for (UINT l_i = 0; l_i < p_pSet->fd_count; ++l_i)
        if (p_pSet->fd_array[l_i] == p_s) return;
    if (p_pSet->fd_count < static_cast<UINT>(kFdSetSize))
        p_pSet->fd_array[p_pSet->fd_count++] = p_s;
}
inline void FdClr(SOCKET p_s, fd_set* p_pSet) {
    for (UINT l_i = 0; l_i < p_pSet->fd_count; ++l_i)
        if (p_pSet->fd_array[l_i] == p_s) {
            p_pSet->fd_array[l_i] = p_pSet->fd_array[--p_pSet->fd_count];
            return;
        }
}
inline bool FdIsSet(SOCKET p_s, const fd_set* p_pSet) {
    for (UINT l_i = 0; l_i < p_pSet->fd_count; ++l_i)
        if (p_pSet->fd_array[l_i] == p_s) return true;
    return false;
}

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

inline WORD htons(WORD p_n) {
    return static_cast<WORD>((p_n >> 8) | (p_n << 8));
}
inline WORD ntohs(WORD p_n) {
    return htons(p_n);
}
inline ULONG htonl(ULONG p_n) {
    return ((p_n & 0xFF) << 24) | ((p_n & 0xFF00) << 8) | ((p_n >> 8) & 0xFF00) | (p_n >> 24);
}
inline ULONG ntohl(ULONG p_n) {
    return htonl(p_n);
}

// Versions 1.1 to 2.2; a lower one gives WSAVERNOTSUPPORTED. Returns the error, as Windows does.
int WSAStartup(WORD p_wVersionRequested, WSADATA* p_pData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int p_nError);

// Stream sockets (TCP) and raw ICMP sockets of family AF_INET. A raw socket needs an
// administrator's token (WSAEACCES).
SOCKET socket(int p_nAf, int p_nType, int p_nProtocol);
SOCKET WSASocket(int p_nAf, int p_nType, int p_nProtocol, void* p_pProtocolInfo, UINT p_nGroup,
                 DWORD p_dwFlags);
int closesocket(SOCKET p_s);

// An unmapped address fails at once (WSAEHOSTUNREACH), an unmapped port of a host that is
// there with WSAECONNREFUSED; a peer mapped to `drop` never answers: a blocking connect fails
// after Windows' 21 s with WSAETIMEDOUT, a non-blocking one never gets writable.
int connect(SOCKET p_s, const sockaddr* p_pName, int p_nNameLen);
// Never raises a signal: a peer that went away gives WSAECONNRESET.
int send(SOCKET p_s, const char* p_pBuffer, int p_nLength, int p_nFlags);
int recv(SOCKET p_s, char* p_pBuffer, int p_nLength, int p_nFlags);
int sendto(SOCKET p_s, const char* p_pBuffer, int p_nLength, int p_nFlags, const sockaddr* p_pTo,
           int p_nToLen);
int recvfrom(SOCKET p_s, char* p_pBuffer, int p_nLength, int p_nFlags, sockaddr* p_pFrom,
             int* p_pnFromLen);
// The sets hold at most 64 sockets each; on return they hold the ready ones. A null time-out
// waits for ever.
int select(int p_nIgnored, fd_set* p_pRead, fd_set* p_pWrite, fd_set* p_pExcept,
           const timeval* p_pTimeout);
int ioctlsocket(SOCKET p_s, long p_nCommand, ULONG* p_pArgument);
int getsockopt(SOCKET p_s, int p_nLevel, int p_nName, char* p_pValue, int* p_pnLength);

// Names: machine.ini [Hosts] (case-blind), the computer's own name, "localhost", dotted texts;
// else WSAHOST_NOT_FOUND. The entry is the calling thread's until its next call.
hostent* gethostbyname(const char* p_pszName);
// "a.b.c.d" and the shorter forms Windows takes, in decimal, octal or hex; INADDR_NONE when
// the text is no address.
ULONG inet_addr(const char* p_pszText);

} // namespace win
