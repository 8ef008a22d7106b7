/*
 * Wraps the host's non-blocking TCP sockets and turns errno values into Winsock codes. A
 * connection goes from OpenStream to StartConnect; while that reports WSAEWOULDBLOCK, the caller
 * waits with Poll for writability and then asks ConnectOutcome. Send and Receive move what they
 * can without waiting, and Close ends the descriptor's life. No state is kept here beyond the
 * descriptors, which belong to the caller.
 */
#include "win/net/HostSocket.h"

#include "win/core/Errors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace win::net::host {

namespace {

// errno must be passed before another library call can change it.
DWORD WinsockFromErrno(int p_nErrno) {
    switch (p_nErrno) {
    case EAGAIN:
    // A connect under way and a transfer that would wait share one code, as in Winsock.
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ECONNRESET:
    // Sending to a peer that has gone gives EPIPE here, since the signal is suppressed; it is
    // reported as a reset.
    case EPIPE:
        return WSAECONNRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return WSAEHOSTUNREACH;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    default:
        return WSAEINVAL;
    }
}

} // namespace

int OpenStream(DWORD& p_dwError) {
    // Setting both flags at creation leaves no moment in which another thread's exec could inherit
    // the descriptor.
    int l_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    p_dwError = l_fd < 0 ? WinsockFromErrno(errno) : ERROR_SUCCESS;
    return l_fd;
}

void Close(int p_fd) {
    // The -1 of a failed OpenStream may be passed in and is ignored.
    if (p_fd >= 0) ::close(p_fd);
}

void Shutdown(int p_fd) {
    // The descriptor stays open and still needs Close.
    if (p_fd >= 0) ::shutdown(p_fd, SHUT_RDWR);
}

DWORD StartConnect(int p_fd, const Endpoint& p_endpoint) {
    sockaddr_in l_addr{};
    l_addr.sin_family = AF_INET;
    l_addr.sin_port = htons(p_endpoint.nPort);
    // Takes only a dotted IPv4 address; host names are not resolved and give WSAEINVAL.
    if (::inet_pton(AF_INET, p_endpoint.strAddress.c_str(), &l_addr.sin_addr) != 1)
        return WSAEINVAL;
    if (::connect(p_fd, reinterpret_cast<const sockaddr*>(&l_addr), sizeof l_addr) == 0)
        return ERROR_SUCCESS;
    return WinsockFromErrno(errno);
}

// Ask only once Poll has reported the socket: while the connect is still going on, SO_ERROR is
// also 0. Reading it clears it, so a failure is reported just once.
DWORD ConnectOutcome(int p_fd) {
    int l_nError = 0;
    socklen_t l_nLen = sizeof l_nError;
    if (::getsockopt(p_fd, SOL_SOCKET, SO_ERROR, &l_nError, &l_nLen) != 0)
        return WinsockFromErrno(errno);
    return l_nError ? WinsockFromErrno(l_nError) : ERROR_SUCCESS;
}

// May send fewer bytes than asked; the caller goes on from the returned count. An interrupted call
// is repeated and never shows as an error.
long Send(int p_fd, const char* p_pBuffer, size_t p_nLength, DWORD& p_dwError) {
    for (;;) {
        ssize_t l_n = ::send(p_fd, p_pBuffer, p_nLength, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (l_n < 0 && errno == EINTR) continue;
        p_dwError = l_n < 0 ? WinsockFromErrno(errno) : ERROR_SUCCESS;
        return static_cast<long>(l_n);
    }
}

long Receive(int p_fd, char* p_pBuffer, size_t p_nLength, DWORD& p_dwError) {
    for (;;) {
        ssize_t l_n = ::recv(p_fd, p_pBuffer, p_nLength, MSG_DONTWAIT);
        if (l_n < 0 && errno == EINTR) continue;
        p_dwError = l_n < 0 ? WinsockFromErrno(errno) : ERROR_SUCCESS;
        return static_cast<long>(l_n);
    }
}

long Available(int p_fd) {
    int l_n = 0;
    // A failed query gives 0, the same as no data.
    return ::ioctl(p_fd, FIONREAD, &l_n) == 0 ? l_n : 0;
}

int Poll(std::vector<PollItem>& p_items, int p_nTimeoutMs, DWORD& p_dwError) {
    std::vector<pollfd> l_fds;
    // Both lists keep the same order, so results are matched by index. A negative descriptor is
    // ignored by poll and never becomes ready.
    for (const auto& l_item : p_items)
        l_fds.push_back({l_item.fd,
                         static_cast<short>((l_item.bWantRead ? POLLIN : 0) |
                                            (l_item.bWantWrite ? POLLOUT : 0)),
                         0});
    int l_n = 0;
    do {
        l_n = ::poll(l_fds.data(), l_fds.size(), p_nTimeoutMs);
    } while (l_n < 0 && errno == EINTR);
    if (l_n < 0) {
        p_dwError = WinsockFromErrno(errno);
        return -1;
    }
    p_dwError = ERROR_SUCCESS;
    int l_nReady = 0;
    for (size_t l_i = 0; l_i < p_items.size(); ++l_i) {
        short l_ev = l_fds[l_i].revents;
        PollItem& l_item = p_items[l_i];
        // poll reports these three even when neither reading nor writing was asked for.
        l_item.bFailed = (l_ev & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        // A hang-up counts as readable so that the caller receives and finds the end; an error
        // counts as both readable and writable, which wakes either kind of wait.
        l_item.bReadable = (l_ev & (POLLIN | POLLHUP | POLLERR)) != 0;
        l_item.bWritable = (l_ev & (POLLOUT | POLLERR)) != 0;
        if (l_ev) ++l_nReady;
    }
    return l_nReady;
}

} // namespace win::net::host
