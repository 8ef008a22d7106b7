/*
 * Wraps the blocking Winsock calls so that each send and receive first waits in select for a
 * bounded time, and turns failures into thrown exception pointers. An exchange runs through
 * Create, Connect, Write, Receive and Close. The handle in m_hSocket is the only state they share;
 * because 0 means no socket, Close, Cleanup and Create can be called again at any point.
 */
#include "network/sockets/CBlockingSocket.h"

#include "network/sockets/CBlockingSocketException.h"

#include <cstdio>
#include <cstring>

namespace net {

namespace {

// Waits until the socket can be written (or read); false when the time ran out. Throws the
// operation's name when select itself fails.
bool WaitUntilReady(win::SOCKET p_s, bool p_bWrite, int p_nSeconds, const char* p_pszOperation) {
    win::fd_set l_set;
    win::FdZero(&l_set);
    win::FdSet(p_s, &l_set);
    // A negative time-out counts as 0, which makes select look once and return without waiting.
    win::timeval l_timeout{p_nSeconds < 0 ? 0 : p_nSeconds, 0};
    // Winsock ignores the first argument. The socket is in just one of the two sets, so a result
    // other than 0 means that it is ready for the wanted direction.
    int l_n = win::select(0, p_bWrite ? nullptr : &l_set, p_bWrite ? &l_set : nullptr, nullptr,
                          &l_timeout);
    if (l_n == win::SOCKET_ERROR) throw new CBlockingSocketException(p_pszOperation);
    return l_n != 0;
}

} // namespace

CBlockingSocket::~CBlockingSocket() {
    Cleanup();
}

void CBlockingSocket::Create(int p_nType) {
    // A second Create would otherwise leave the first socket open for the rest of the run.
    Cleanup();
    win::WSADATA l_data;
    if (win::WSAStartup(win::MAKEWORD(2, 2), &l_data) != 0) std::printf("Error at WSAStartup()\n");
    win::SOCKET l_s = win::socket(win::AF_INET, p_nType, 0);
    // The check comes before the member is set, so INVALID_SOCKET never reaches m_hSocket, where
    // Close would take it for an open socket.
    if (l_s == win::INVALID_SOCKET) throw new CBlockingSocketException("Create");
    m_hSocket = l_s;
}

void CBlockingSocket::Connect(const SocketAddress& p_address) {
    if (win::connect(m_hSocket, p_address.Generic(), sizeof(SocketAddress)) == win::SOCKET_ERROR)
        throw new CBlockingSocketException("Connect");
}

int CBlockingSocket::Send(const char* p_pBuffer, int p_nLength, int p_nSeconds) {
    if (!WaitUntilReady(m_hSocket, true, p_nSeconds, "Send"))
        throw new CBlockingSocketException("Send timeout");
    int l_n = win::send(m_hSocket, p_pBuffer, p_nLength, 0);
    if (l_n == win::SOCKET_ERROR) throw new CBlockingSocketException("Send");
    return l_n;
}

int CBlockingSocket::Write(const char* p_pBuffer, int p_nLength, int p_nSeconds) {
    int l_nSent = 0;
    // One send may take only part of the data: if 600 of 1000 bytes go out, the next pass sends
    // the remaining 400. The time-out starts anew for each pass, so the whole Write can last
    // longer than p_nSeconds.
    while (l_nSent < p_nLength)
        l_nSent += Send(p_pBuffer + l_nSent, p_nLength - l_nSent, p_nSeconds);
    return p_nLength;
}

int CBlockingSocket::Receive(char* p_pBuffer, int p_nLength, int p_nSeconds) {
    if (!WaitUntilReady(m_hSocket, false, p_nSeconds, "Receive"))
        throw new CBlockingSocketException("Receive timeout");
    // A peer that closes also makes the socket readable, so this case returns 0 at once instead of
    // ending as a time-out.
    int l_n = win::recv(m_hSocket, p_pBuffer, p_nLength, 0);
    if (l_n == win::SOCKET_ERROR) throw new CBlockingSocketException("Receive");
    return l_n;
}

void CBlockingSocket::Close() {
    if (!m_hSocket) return;
    if (win::closesocket(m_hSocket) == win::SOCKET_ERROR)
        throw new CBlockingSocketException("Close");
    m_hSocket = 0;
}

void CBlockingSocket::Cleanup() {
    // The destructor relies on this catch, as an exception must not leave it. The exception object
    // was made on the heap and has to be deleted here.
    try {
        Close();
    } catch (CBlockingSocketException* p_pEx) {
        p_pEx->Delete();
    }
}

void CBlockingSocket::GetHostByName(SocketAddress& p_address, const char* p_pszHost,
                                    unsigned short p_nPort) {
    win::hostent* l_pHost = win::gethostbyname(p_pszHost);
    // The length check matches the four bytes copied below into the IPv4 address field.
    if (!l_pHost || !l_pHost->h_addr_list[0] || l_pHost->h_length != 4)
        throw new CBlockingSocketException("GetHostByName");
    p_address = SocketAddress();
    // The port has to be in network byte order: 2003 is 0x07D3 and must lie in memory as 07 D3.
    // The host's address already comes in that order and is copied as it is.
    p_address.sin_port = win::htons(p_nPort);
    std::memcpy(&p_address.sin_addr, l_pHost->h_addr_list[0], 4);
}

} // namespace net
