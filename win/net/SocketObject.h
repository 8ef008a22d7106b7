#pragma once
// Inside the sockets: what stands behind a SOCKET handle. A stream socket holds a host
// descriptor once it connects to a mapped peer; a raw ICMP socket holds the datagrams that the
// emulated hosts sent back, each due at a time on the machine clock.

#include "win/core/Handles.h"
#include "win/core/Types.h"
#include "win/net/AddressMap.h"
#include "win/net/Winsock.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace win::net {

struct QueuedDatagram {
    ULONGLONG nDueMs = 0; // machine clock tick
    Ipv4 from = 0;
    std::string strBytes;
};

class SocketObject : public HandleObject {
public:
    enum class Kind { Stream, RawIcmp };
    enum class State {
        Idle,       // not connected
        Connecting, // a non-blocking connect goes on
        Connected,
        Dropped, // a connect to a peer that never answers
        Failed,  // a non-blocking connect failed; SO_ERROR tells why
    };

    explicit SocketObject(Kind p_kind) : m_kind(p_kind) {}
    ~SocketObject() override;

    const Kind m_kind;
    std::mutex m_mutex; // guards the fields below
    int m_fd = -1;
    State m_state = State::Idle;
    bool m_bNonBlocking = false;
    DWORD m_dwSoError = 0;
    std::deque<QueuedDatagram> m_queue; // raw sockets; guarded by ArrivalMutex()
    bool m_bClosed = false;             // guarded by ArrivalMutex()
};

std::shared_ptr<SocketObject> SocketOf(SOCKET p_s);

// The raw sockets' queues, and the wake-up of a wait for their next datagram.
std::mutex& ArrivalMutex();
std::condition_variable& Arrivals();

// With the socket's lock held: a non-blocking connect that has ended becomes Connected, or
// Failed with its code kept for SO_ERROR.
void SettleConnect(SocketObject& p_socket);

// Whether WSAStartup has been called more often than WSACleanup; sets WSANOTINITIALISED when
// not.
bool CheckStarted();

} // namespace win::net
