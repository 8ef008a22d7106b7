#pragma once
// A blocking IPv4 TCP socket whose every wait is bounded by a time-out in whole seconds, and
// whose every failure is thrown as a new CBlockingSocketException naming the operation (the
// catcher deletes it). One object holds at most one socket; its users create and connect one
// per exchange, close it after the exchange and use the object again:
//
//   net::SocketAddress l_address;
//   l_socket.Create();
//   net::CBlockingSocket::GetHostByName(l_address, "10.10.10.20", 2003);
//   l_socket.Connect(l_address);          // no time-out of its own (Windows' 21 s)
//   l_socket.Write(l_pRequest, l_nLength, 10);
//   int l_n = l_socket.Receive(l_buffer, sizeof l_buffer, 10);
//   l_socket.Close();
//
// Used by one thread at a time. Every connect goes through the machine's address map.

#include "network/sockets/SocketAddress.h"
#include "win/net/Winsock.h"

namespace net {

class CBlockingSocket {
public:
    static constexpr const wchar_t* kRuntimeClassName = L"CBlockingSocket";

    CBlockingSocket() = default;
    // Closes an open socket; a failure is swallowed.
    virtual ~CBlockingSocket();
    CBlockingSocket(const CBlockingSocket&) = delete;
    CBlockingSocket& operator=(const CBlockingSocket&) = delete;

    virtual const wchar_t* GetRuntimeClassName() const { return kRuntimeClassName; }

    // Starts Winsock 2.2 at every call (a failure prints "Error at WSAStartup()\n" on standard
    // output and goes on), then makes the socket; a socket still open is closed first.
    // Throws "Create".
    void Create(int p_nType = win::SOCK_STREAM);
    // Throws "Connect".
    void Connect(const SocketAddress& p_address);
    // One send once the socket is writable: the bytes sent. Throws "Send timeout", "Send".
    int Send(const char* p_pBuffer, int p_nLength, int p_nSeconds);
    // Sends until every byte is out, each send with the time-out; returns the length.
    int Write(const char* p_pBuffer, int p_nLength, int p_nSeconds);
    // One receive once the socket is readable: the bytes received, 0 when the peer closed.
    // Throws "Receive timeout", "Receive".
    int Receive(char* p_pBuffer, int p_nLength, int p_nSeconds);
    // Closes an open socket; throws "Close" and keeps it when that fails.
    void Close();
    // Close, swallowing its exception.
    void Cleanup();
    // The host's first address with the port. Throws "GetHostByName".
    static void GetHostByName(SocketAddress& p_address, const char* p_pszHost,
                              unsigned short p_nPort);

    win::SOCKET GetSocket() const { return m_hSocket; }

protected:
    win::SOCKET m_hSocket = 0; // 0: no socket
};

} // namespace net
