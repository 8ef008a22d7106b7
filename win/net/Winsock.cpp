/*
 * Implements the Winsock calls of the emulated Windows. Calls on an existing socket find its
 * SocketObject through CallSocket, check the arguments and then go one of two ways: streams work
 * on a host descriptor through net::host, raw ICMP sockets on a queue of replies that RawSend
 * fills and RawReceive drains. A socket's own mutex guards its state and mode, while ArrivalMutex
 * guards the queues and Arrivals wakes their readers. Long waits run without these locks, so other
 * threads can still use the socket.
 */
#include "win/net/Winsock.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/net/Echo.h"
#include "win/net/HostSocket.h"
#include "win/net/SocketObject.h"
#include "win/security/Token.h"
#include "win/time/Clock.h"

#include <atomic>
#include <cstring>
#include <iterator>

namespace win {

namespace net {

namespace {

std::atomic<int> g_nStarted{0};

// Windows gives up on a TCP connect after its SYN retries, about 21 s.
constexpr DWORD kConnectTimeoutMs = 21000;
constexpr int kMaxDatagram = 65507;

// Windows opens raw sockets only for an administrator's token.
bool MayOpenRawSocket() {
    return token::IsAdministrator();
}

// The socket for a call, after the library check; null with the last error set.
std::shared_ptr<SocketObject> CallSocket(SOCKET p_s) {
    if (!CheckStarted()) return nullptr;
    auto l_pSocket = SocketOf(p_s);
    if (!l_pSocket) SetLastError(WSAENOTSOCK);
    return l_pSocket;
}

// Copies the address with memcpy, since the caller's buffer need not be aligned for sockaddr_in,
// and turns address and port into host order: port bytes 0x00 0x50 give 80. On failure only
// p_dwError is written.
bool ReadAddress(const sockaddr* p_pName, int p_nLength, Ipv4& p_address, WORD& p_nPort,
                 DWORD& p_dwError) {
    if (!p_pName || p_nLength < static_cast<int>(sizeof(sockaddr_in))) {
        p_dwError = WSAEFAULT;
        return false;
    }
    sockaddr_in l_in;
    std::memcpy(&l_in, p_pName, sizeof l_in);
    if (l_in.sin_family != AF_INET) {
        p_dwError = WSAEAFNOSUPPORT;
        return false;
    }
    p_address = ntohl(l_in.sin_addr.S_un.S_addr);
    p_nPort = ntohs(l_in.sin_port);
    return true;
}

// Waits (real time) until the descriptor can be read or written; false with the code.
bool WaitFor(int p_fd, bool p_bWrite, int p_nTimeoutMs, DWORD& p_dwError) {
    std::vector<host::PollItem> l_items(1);
    l_items[0].fd = p_fd;
    l_items[0].bWantRead = !p_bWrite;
    l_items[0].bWantWrite = p_bWrite;
    int l_n = host::Poll(l_items, p_nTimeoutMs, p_dwError);
    if (l_n < 0) return false;
    if (l_n == 0) {
        p_dwError = WSAETIMEDOUT;
        return false;
    }
    return true;
}

// The descriptor and mode of a connected stream socket; false with WSAENOTCONN set.
bool ConnectedStream(SocketObject& p_socket, int& p_fd, bool& p_bNonBlocking) {
    // The descriptor is used after this lock is released. That works because the caller's
    // shared_ptr keeps the object alive, and its destructor is what closes the descriptor.
    std::lock_guard<std::mutex> l_lock(p_socket.m_mutex);
    if (p_socket.m_state != SocketObject::State::Connected) return Fail(WSAENOTCONN, false);
    p_fd = p_socket.m_fd;
    p_bNonBlocking = p_socket.m_bNonBlocking;
    return true;
}

// Non-blocking mode makes one successful Send and returns its count, which may be less than
// p_nLength. Blocking mode goes on from l_nDone and waits whenever the host would block: of 1000
// bytes, a first Send of 600 leaves 400 for the next pass. An error after a partial send returns
// SOCKET_ERROR, so the caller does not learn how much went out.
int StreamSend(SocketObject& p_socket, const char* p_pBuffer, int p_nLength) {
    int l_fd = -1;
    bool l_bNonBlocking = false;
    if (!ConnectedStream(p_socket, l_fd, l_bNonBlocking)) return SOCKET_ERROR;
    int l_nDone = 0;
    // A blocking send returns once every byte is handed to the stack, as on Windows.
    while (l_nDone < p_nLength) {
        DWORD l_dwError = 0;
        long l_n = host::Send(l_fd, p_pBuffer + l_nDone, static_cast<size_t>(p_nLength - l_nDone),
                              l_dwError);
        if (l_n >= 0) {
            l_nDone += static_cast<int>(l_n);
            if (l_bNonBlocking) break;
            continue;
        }
        if (l_dwError != WSAEWOULDBLOCK) return Fail(l_dwError, SOCKET_ERROR);
        if (l_bNonBlocking) {
            if (l_nDone > 0) break;
            return Fail(WSAEWOULDBLOCK, SOCKET_ERROR);
        }
        if (!WaitFor(l_fd, true, -1, l_dwError)) return Fail(l_dwError, SOCKET_ERROR);
    }
    SetLastError(ERROR_SUCCESS);
    return l_nDone;
}

// Returns after the first Receive that succeeds, so it may give fewer bytes than asked for.
// Waiting and then trying again, instead of trusting the wait, copes with another thread that took
// the data first.
int StreamReceive(SocketObject& p_socket, char* p_pBuffer, int p_nLength) {
    int l_fd = -1;
    bool l_bNonBlocking = false;
    if (!ConnectedStream(p_socket, l_fd, l_bNonBlocking)) return SOCKET_ERROR;
    if (p_nLength == 0) return 0;
    for (;;) {
        DWORD l_dwError = 0;
        long l_n = host::Receive(l_fd, p_pBuffer, static_cast<size_t>(p_nLength), l_dwError);
        if (l_n >= 0) {
            SetLastError(ERROR_SUCCESS);
            return static_cast<int>(l_n);
        }
        if (l_dwError != WSAEWOULDBLOCK || l_bNonBlocking) return Fail(l_dwError, SOCKET_ERROR);
        if (!WaitFor(l_fd, false, -1, l_dwError)) return Fail(l_dwError, SOCKET_ERROR);
    }
}

// Hands out the front datagram once the machine clock has reached its due time. RawSend keeps the
// queue sorted, so looking at the front is enough.
int RawReceive(SocketObject& p_socket, char* p_pBuffer, int p_nLength, sockaddr* p_pFrom,
               int* p_pnFromLen) {
    if (p_pFrom && (!p_pnFromLen || *p_pnFromLen < static_cast<int>(sizeof(sockaddr_in))))
        return Fail(WSAEFAULT, SOCKET_ERROR);
    bool l_bNonBlocking = false;
    {
        std::lock_guard<std::mutex> l_lock(p_socket.m_mutex);
        l_bNonBlocking = p_socket.m_bNonBlocking;
    }
    std::unique_lock<std::mutex> l_lock(ArrivalMutex());
    for (;;) {
        if (p_socket.m_bClosed) return Fail(WSAENOTSOCK, SOCKET_ERROR);
        const ULONGLONG l_nNow = GetTickCount64();
        if (!p_socket.m_queue.empty() && p_socket.m_queue.front().nDueMs <= l_nNow) break;
        if (l_bNonBlocking) return Fail(WSAEWOULDBLOCK, SOCKET_ERROR);
        if (p_socket.m_queue.empty()) {
            // Releases the mutex while it waits, which lets RawSend queue a reply and closesocket
            // set m_bClosed. A spurious wake-up only costs one more pass.
            Arrivals().wait(l_lock);
            continue;
        }
        const ULONGLONG l_nWait = p_socket.m_queue.front().nDueMs - l_nNow;
        // Slept without the lock, or senders and other receivers would stand still meanwhile. The
        // queue may have changed afterwards, so the loop checks it from the start.
        l_lock.unlock();
        Sleep(static_cast<DWORD>(l_nWait));
        l_lock.lock();
    }
    QueuedDatagram l_datagram = std::move(p_socket.m_queue.front());
    p_socket.m_queue.pop_front();
    l_lock.unlock();

    const int l_nSize = static_cast<int>(l_datagram.strBytes.size());
    // The smaller of buffer and datagram, with a negative length taken as 0. A 60-byte datagram in
    // a 40-byte buffer copies 40 and ends in WSAEMSGSIZE; the other 20 are lost, since the
    // datagram is already off the queue.
    const int l_nCopy = p_nLength < l_nSize ? (p_nLength < 0 ? 0 : p_nLength) : l_nSize;
    if (l_nCopy > 0) std::memcpy(p_pBuffer, l_datagram.strBytes.data(), l_nCopy);
    if (p_pFrom) {
        sockaddr_in l_from{};
        l_from.sin_family = AF_INET;
        l_from.sin_addr.S_un.S_addr = htonl(l_datagram.from);
        std::memcpy(p_pFrom, &l_from, sizeof l_from);
        *p_pnFromLen = sizeof l_from;
    }
    if (l_nCopy < l_nSize) return Fail(WSAEMSGSIZE, SOCKET_ERROR);
    SetLastError(ERROR_SUCCESS);
    return l_nSize;
}

// Hands the packet to PlayEcho and puts the replies into this same socket's queue, each due at now
// plus its delay. The send succeeds even when there is no reply. The port in the address is not
// used.
int RawSend(SocketObject& p_socket, const char* p_pBuffer, int p_nLength, const sockaddr* p_pTo,
            int p_nToLen) {
    Ipv4 l_destination = 0;
    WORD l_nPort = 0;
    DWORD l_dwError = 0;
    if (!ReadAddress(p_pTo, p_nToLen, l_destination, l_nPort, l_dwError))
        return Fail(l_dwError, SOCKET_ERROR);
    if (p_nLength > kMaxDatagram) return Fail(WSAEMSGSIZE, SOCKET_ERROR);
    auto l_datagrams =
        PlayEcho(reinterpret_cast<const BYTE*>(p_pBuffer), static_cast<size_t>(p_nLength),
                 SourceAddressFor(l_destination), l_destination);
    const ULONGLONG l_nNow = GetTickCount64();
    {
        std::lock_guard<std::mutex> l_lock(ArrivalMutex());
        for (auto& l_d : l_datagrams) {
            QueuedDatagram l_q{l_nNow + l_d.nDelayMs, l_d.from, std::move(l_d.strBytes)};
            // Searching from the back keeps the queue in order of due time, and equal times in
            // order of arrival. With 100 and 300 queued, a reply due at 200 steps over 300 and
            // lands between them.
            auto l_it = p_socket.m_queue.end();
            while (l_it != p_socket.m_queue.begin() && std::prev(l_it)->nDueMs > l_q.nDueMs) --l_it;
            p_socket.m_queue.insert(l_it, std::move(l_q));
        }
    }
    // Waiters of different raw sockets share this condition variable, so notify_one might wake the
    // wrong one.
    Arrivals().notify_all();
    SetLastError(ERROR_SUCCESS);
    return p_nLength;
}

} // namespace

// Polls with a time-out of 0, so it does not wait while the caller holds the lock. If the connect
// has not ended, or the poll fails, the state stays Connecting for a later call.
void SettleConnect(SocketObject& p_socket) {
    if (p_socket.m_state != SocketObject::State::Connecting) return;
    std::vector<host::PollItem> l_items(1);
    l_items[0].fd = p_socket.m_fd;
    l_items[0].bWantWrite = true;
    DWORD l_dwPoll = 0;
    if (host::Poll(l_items, 0, l_dwPoll) <= 0) return;
    DWORD l_dw = host::ConnectOutcome(p_socket.m_fd);
    p_socket.m_state = l_dw ? SocketObject::State::Failed : SocketObject::State::Connected;
    p_socket.m_dwSoError = l_dw;
}

bool CheckStarted() {
    if (g_nStarted.load() > 0) return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

SocketObject::~SocketObject() {
    // Runs when the last shared_ptr goes, so a thread still inside a call does not have its
    // descriptor closed and the number reused.
    host::Close(m_fd);
}

std::shared_ptr<SocketObject> SocketOf(SOCKET p_s) {
    return LookupHandleAs<SocketObject>(reinterpret_cast<HANDLE>(p_s));
}

std::mutex& ArrivalMutex() {
    // Never deleted, so that threads still running at process exit can use it.
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}

std::condition_variable& Arrivals() {
    static std::condition_variable* s_p = new std::condition_variable;
    return *s_p;
}

} // namespace net

using net::SocketObject;

// The low byte of the version is the major number: 0x0202 is 2.2 and 0x0101 is 1.1. A request
// above 2.2 is answered with 2.2, one from 1.1 up to 2.2 is given back as asked, and a lower one
// fails. Errors are the return value, not the last error, and a refused start is not counted.
int WSAStartup(WORD p_wVersionRequested, WSADATA* p_pData) {
    const BYTE l_nMajor = static_cast<BYTE>(p_wVersionRequested & 0xFF);
    const BYTE l_nMinor = static_cast<BYTE>(p_wVersionRequested >> 8);
    if (!p_pData) return static_cast<int>(WSAEFAULT);
    std::memset(p_pData, 0, sizeof *p_pData);
    p_pData->wHighVersion = MAKEWORD(2, 2);
    const bool l_bAbove = l_nMajor > 2 || (l_nMajor == 2 && l_nMinor > 2);
    p_pData->wVersion = l_bAbove ? MAKEWORD(2, 2) : p_wVersionRequested;
    std::strcpy(p_pData->szDescription, "WinSock 2.0");
    std::strcpy(p_pData->szSystemStatus, "Running");
    if (l_nMajor < 1 || (l_nMajor == 1 && l_nMinor < 1))
        return static_cast<int>(WSAVERNOTSUPPORTED);
    ++net::g_nStarted;
    return 0;
}

int WSACleanup() {
    int l_n = net::g_nStarted.load();
    // A failed exchange loads the present count into l_n, and the loop tries again with it. A
    // plain decrement could take the count below zero when two threads clean up at once.
    while (l_n > 0 && !net::g_nStarted.compare_exchange_weak(l_n, l_n - 1)) {
    }
    if (l_n <= 0) return Fail(WSANOTINITIALISED, SOCKET_ERROR);
    return 0;
}

// Winsock and Win32 share one last error here, so a call to either can overwrite the other's.
int WSAGetLastError() {
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int p_nError) {
    SetLastError(static_cast<DWORD>(p_nError));
}

SOCKET socket(int p_nAf, int p_nType, int p_nProtocol) {
    return WSASocket(p_nAf, p_nType, p_nProtocol, nullptr, 0, 0);
}

// The last three arguments are ignored. A stream gets its host descriptor here and not at connect,
// so a failure to open one shows at creation; a raw socket keeps m_fd at -1.
SOCKET WSASocket(int p_nAf, int p_nType, int p_nProtocol, void*, UINT, DWORD) {
    if (!net::CheckStarted()) return INVALID_SOCKET;
    if (p_nAf != AF_INET) return Fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
    std::shared_ptr<SocketObject> l_pSocket;
    if (p_nType == SOCK_STREAM) {
        if (p_nProtocol != 0 && p_nProtocol != IPPROTO_TCP)
            return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
        DWORD l_dwError = 0;
        int l_fd = net::host::OpenStream(l_dwError);
        if (l_fd < 0) return Fail(l_dwError, INVALID_SOCKET);
        l_pSocket = std::make_shared<SocketObject>(SocketObject::Kind::Stream);
        l_pSocket->m_fd = l_fd;
    } else if (p_nType == SOCK_RAW) {
        if (p_nProtocol != IPPROTO_ICMP) return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
        if (!net::MayOpenRawSocket()) return Fail(WSAEACCES, INVALID_SOCKET);
        l_pSocket = std::make_shared<SocketObject>(SocketObject::Kind::RawIcmp);
    } else {
        return Fail(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<SOCKET>(RegisterHandle(l_pSocket));
}

int closesocket(SOCKET p_s) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket || !ReleaseHandle(reinterpret_cast<HANDLE>(p_s)))
        return Fail(WSAENOTSOCK, SOCKET_ERROR);
    {
        std::lock_guard<std::mutex> l_lock(net::ArrivalMutex());
        // Set under ArrivalMutex, so a receiver cannot test the flag, miss the change and then
        // sleep through the notify.
        l_pSocket->m_bClosed = true;
    }
    net::Arrivals().notify_all();
    // A thread still waiting on the socket wakes to its end.
    {
        std::lock_guard<std::mutex> l_lock(l_pSocket->m_mutex);
        // Shut down and not closed: another thread may still be using the descriptor, and a closed
        // number could be given to a new socket. The destructor closes it.
        net::host::Shutdown(l_pSocket->m_fd);
    }
    SetLastError(ERROR_SUCCESS);
    return 0;
}

// Takes a stream from Idle to Connected, Connecting, Dropped or Failed; in the other states a
// further connect is refused. ResolveEndpoint turns the address into the endpoint to connect to,
// and its WSAETIMEDOUT stands for a peer that never answers.
int connect(SOCKET p_s, const sockaddr* p_pName, int p_nNameLen) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket) return SOCKET_ERROR;
    net::Ipv4 l_address = 0;
    WORD l_nPort = 0;
    DWORD l_dwError = 0;
    if (!net::ReadAddress(p_pName, p_nNameLen, l_address, l_nPort, l_dwError))
        return Fail(l_dwError, SOCKET_ERROR);
    if (l_pSocket->m_kind != SocketObject::Kind::Stream) return Fail(WSAEOPNOTSUPP, SOCKET_ERROR);

    std::unique_lock<std::mutex> l_lock(l_pSocket->m_mutex);
    switch (l_pSocket->m_state) {
    case SocketObject::State::Connected:
        return Fail(WSAEISCONN, SOCKET_ERROR);
    case SocketObject::State::Connecting:
    case SocketObject::State::Dropped:
        return Fail(WSAEALREADY, SOCKET_ERROR);
    case SocketObject::State::Failed:
        return Fail(WSAEINVAL, SOCKET_ERROR);
    case SocketObject::State::Idle:
        break;
    }
    const bool l_bNonBlocking = l_pSocket->m_bNonBlocking;
    net::Endpoint l_endpoint;
    l_dwError = net::ResolveEndpoint(l_address, l_nPort, l_endpoint);
    if (l_dwError == WSAETIMEDOUT) {
        // A peer that drops everything: nothing ever comes back.
        if (l_bNonBlocking) {
            // To the program this is a connect that goes on without end: select finds a Dropped
            // socket neither ready nor failed.
            l_pSocket->m_state = SocketObject::State::Dropped;
            return Fail(WSAEWOULDBLOCK, SOCKET_ERROR);
        }
        l_pSocket->m_state = SocketObject::State::Dropped; // no descriptor to poll meanwhile
        // Released for the 21 s, so other calls on the socket do not hang. Dropped makes a second
        // connect fail with WSAEALREADY meanwhile, and Idle afterwards allows a new try.
        l_lock.unlock();
        Sleep(net::kConnectTimeoutMs);
        l_lock.lock();
        l_pSocket->m_state = SocketObject::State::Idle;
        return Fail(WSAETIMEDOUT, SOCKET_ERROR);
    }
    if (l_dwError) return Fail(l_dwError, SOCKET_ERROR);

    l_dwError = net::host::StartConnect(l_pSocket->m_fd, l_endpoint);
    if (l_dwError == ERROR_SUCCESS) {
        l_pSocket->m_state = SocketObject::State::Connected;
        // Windows answers every non-blocking connect so; select then finds it writable.
        if (l_bNonBlocking) return Fail(WSAEWOULDBLOCK, SOCKET_ERROR);
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    // An attempt that fails at once leaves the state Idle and may be repeated, unlike one that
    // fails later and ends as Failed.
    if (l_dwError != WSAEWOULDBLOCK) return Fail(l_dwError, SOCKET_ERROR);
    l_pSocket->m_state = SocketObject::State::Connecting;
    if (l_bNonBlocking) return Fail(WSAEWOULDBLOCK, SOCKET_ERROR);
    const int l_fd = l_pSocket->m_fd;
    l_lock.unlock();
    bool l_bDone = net::WaitFor(l_fd, true, static_cast<int>(net::kConnectTimeoutMs), l_dwError);
    // Writable only means that the attempt has ended; the outcome tells success from failure. When
    // WaitFor fails, l_dwError already holds its code.
    if (l_bDone) l_dwError = net::host::ConnectOutcome(l_fd);
    l_lock.lock();
    l_pSocket->m_state = l_dwError ? SocketObject::State::Failed : SocketObject::State::Connected;
    if (l_dwError) return Fail(l_dwError, SOCKET_ERROR);
    SetLastError(ERROR_SUCCESS);
    return 0;
}

int send(SOCKET p_s, const char* p_pBuffer, int p_nLength, int) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket) return SOCKET_ERROR;
    if (p_nLength < 0) return Fail(WSAEINVAL, SOCKET_ERROR);
    if (!p_pBuffer && p_nLength > 0) return Fail(WSAEFAULT, SOCKET_ERROR);
    if (l_pSocket->m_kind != SocketObject::Kind::Stream)
        return Fail(WSAENOTCONN, SOCKET_ERROR); // a raw socket has no destination
    return net::StreamSend(*l_pSocket, p_pBuffer, p_nLength);
}

int recv(SOCKET p_s, char* p_pBuffer, int p_nLength, int) {
    return recvfrom(p_s, p_pBuffer, p_nLength, 0, nullptr, nullptr);
}

int sendto(SOCKET p_s, const char* p_pBuffer, int p_nLength, int p_nFlags, const sockaddr* p_pTo,
           int p_nToLen) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket) return SOCKET_ERROR;
    if (l_pSocket->m_kind == SocketObject::Kind::Stream)
        return send(p_s, p_pBuffer, p_nLength, p_nFlags); // a connected stream ignores the address
    if (p_nLength < 0) return Fail(WSAEINVAL, SOCKET_ERROR);
    if (!p_pBuffer && p_nLength > 0) return Fail(WSAEFAULT, SOCKET_ERROR);
    return net::RawSend(*l_pSocket, p_pBuffer, p_nLength, p_pTo, p_nToLen);
}

// For a stream the address arguments are left untouched; RawReceive is what fills them.
int recvfrom(SOCKET p_s, char* p_pBuffer, int p_nLength, int, sockaddr* p_pFrom, int* p_pnFromLen) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket) return SOCKET_ERROR;
    if (p_nLength < 0) return Fail(WSAEINVAL, SOCKET_ERROR);
    if (!p_pBuffer && p_nLength > 0) return Fail(WSAEFAULT, SOCKET_ERROR);
    if (l_pSocket->m_kind == SocketObject::Kind::Stream)
        return net::StreamReceive(*l_pSocket, p_pBuffer, p_nLength);
    return net::RawReceive(*l_pSocket, p_pBuffer, p_nLength, p_pFrom, p_pnFromLen);
}

// FIONBIO only stores the mode for the calls in this layer. A call already waiting keeps the mode
// it read at its start, so the change takes effect from the next call.
int ioctlsocket(SOCKET p_s, long p_nCommand, ULONG* p_pArgument) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket) return SOCKET_ERROR;
    if (!p_pArgument) return Fail(WSAEFAULT, SOCKET_ERROR);
    if (p_nCommand == FIONBIO) {
        std::lock_guard<std::mutex> l_lock(l_pSocket->m_mutex);
        l_pSocket->m_bNonBlocking = *p_pArgument != 0;
    } else if (p_nCommand == FIONREAD) {
        if (l_pSocket->m_kind == SocketObject::Kind::Stream) {
            std::lock_guard<std::mutex> l_lock(l_pSocket->m_mutex);
            *p_pArgument = l_pSocket->m_state == SocketObject::State::Connected
                               ? static_cast<ULONG>(net::host::Available(l_pSocket->m_fd))
                               : 0;
        } else {
            // Gives the size of the front datagram, not the sum of the queue, and 0 until it is
            // due, in step with what RawReceive would hand out.
            std::lock_guard<std::mutex> l_lock(net::ArrivalMutex());
            const auto& l_queue = l_pSocket->m_queue;
            *p_pArgument = !l_queue.empty() && l_queue.front().nDueMs <= GetTickCount64()
                               ? static_cast<ULONG>(l_queue.front().strBytes.size())
                               : 0;
        }
    } else {
        return Fail(WSAEINVAL, SOCKET_ERROR);
    }
    SetLastError(ERROR_SUCCESS);
    return 0;
}

int getsockopt(SOCKET p_s, int p_nLevel, int p_nName, char* p_pValue, int* p_pnLength) {
    auto l_pSocket = net::CallSocket(p_s);
    if (!l_pSocket) return SOCKET_ERROR;
    if (!p_pValue || !p_pnLength) return Fail(WSAEFAULT, SOCKET_ERROR);
    if (p_nLevel != SOL_SOCKET || p_nName != SO_ERROR) return Fail(WSAENOPROTOOPT, SOCKET_ERROR);
    if (*p_pnLength < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT, SOCKET_ERROR);
    int l_nError = 0;
    {
        std::lock_guard<std::mutex> l_lock(l_pSocket->m_mutex);
        // Settled first, so a program that asks for SO_ERROR without calling select also learns
        // how its connect ended.
        net::SettleConnect(*l_pSocket);
        l_nError = static_cast<int>(l_pSocket->m_dwSoError);
        // Reading clears the code, so a second call gives 0, while a failed socket stays Failed.
        l_pSocket->m_dwSoError = 0;
    }
    std::memcpy(p_pValue, &l_nError, sizeof l_nError);
    *p_pnLength = sizeof l_nError;
    SetLastError(ERROR_SUCCESS);
    return 0;
}

} // namespace win
