#pragma once
// An IPv4 socket address in the layout of Windows' sockaddr_in (16 bytes: family, port in
// network byte order, address, 8 zero bytes). A new one is AF_INET, port 0, address 0; it is
// copied whole and handed to the socket functions as a generic address.

#include "win/net/Winsock.h"

namespace net {

struct SocketAddress : win::sockaddr_in {
    SocketAddress() : win::sockaddr_in{} { sin_family = win::AF_INET; }

    const win::sockaddr* Generic() const { return reinterpret_cast<const win::sockaddr*>(this); }
    // The port in host order.
    win::WORD Port() const { return win::ntohs(sin_port); }
};

static_assert(sizeof(SocketAddress) == 16, "a socket address keeps sockaddr_in's 16 bytes");

} // namespace net
