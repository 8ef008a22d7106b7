// select over our sockets: host descriptors are polled in real time, the emulated sockets (raw
// ICMP, a connect that a dropping peer never answers) are looked at on the machine clock.

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/net/HostSocket.h"
#include "win/net/SocketObject.h"
#include "win/net/Winsock.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace win {

namespace {

using net::SocketObject;

// One socket, with what the caller asked for and what the last look found. A socket in several
// sets shares one entry, so it is looked up once and polled once per look.
struct Entry {
    SOCKET s = INVALID_SOCKET;
    std::shared_ptr<SocketObject> pSocket;
    bool bRead = false, bWrite = false, bExcept = false;
    bool bReadyRead = false, bReadyWrite = false, bReadyExcept = false;
    int nPoll = -1; // index of the host poll item, -1 for none
};

// How often a wait over host descriptors looks at the emulated sockets as well.
constexpr int kMixedSliceMs = 10;

// Merges one set into the entries; p_pWant names the flag to raise. A null set adds nothing. The
// count is checked first because it comes from the caller and bounds the walk over fd_array. A
// socket in the read and the write set ends as one entry with both flags.
bool AddSet(std::vector<Entry>& p_entries, const fd_set* p_pSet, bool Entry::*p_pWant) {
    if (!p_pSet) return true;
    if (p_pSet->fd_count > static_cast<UINT>(kFdSetSize)) return false;
    for (UINT l_i = 0; l_i < p_pSet->fd_count; ++l_i) {
        SOCKET l_s = p_pSet->fd_array[l_i];
        auto l_it = std::find_if(p_entries.begin(), p_entries.end(),
                                 [&](const Entry& p_e) { return p_e.s == l_s; });
        if (l_it == p_entries.end()) {
            p_entries.push_back(Entry());
            l_it = std::prev(p_entries.end());
            l_it->s = l_s;
        }
        (*l_it).*p_pWant = true;
    }
    return true;
}

// Rewrites the caller's set to hold just the sockets whose flag is raised; a null set is skipped.
void WriteSet(fd_set* p_pSet, const std::vector<Entry>& p_entries, bool Entry::*p_pReady) {
    if (!p_pSet) return;
    FdZero(p_pSet);
    for (const auto& l_e : p_entries)
        if (l_e.*p_pReady) FdSet(l_e.s, p_pSet);
}

// Looks at every socket once (host descriptors polled for p_nPollMs); the number of ready ones.
int Look(std::vector<Entry>& p_entries, int p_nPollMs, DWORD& p_dwError) {
    std::vector<net::host::PollItem> l_items;
    for (auto& l_e : p_entries) {
        l_e.nPoll = -1;
        if (l_e.pSocket->m_kind != SocketObject::Kind::Stream) continue;
        std::lock_guard<std::mutex> l_lock(l_e.pSocket->m_mutex);
        auto l_state = l_e.pSocket->m_state;
        // An idle, dropped or failed stream has nothing to poll. It keeps nPoll at -1, and so is
        // found neither readable nor writable below.
        if (l_state != SocketObject::State::Connected && l_state != SocketObject::State::Connecting)
            continue;
        net::host::PollItem l_item;
        l_item.fd = l_e.pSocket->m_fd;
        l_item.bWantRead = l_e.bRead && l_state == SocketObject::State::Connected;
        // A connect in progress shows its end by becoming writable, so that is polled even when
        // the caller asked for something else.
        l_item.bWantWrite = l_e.bWrite || l_state == SocketObject::State::Connecting;
        l_e.nPoll = static_cast<int>(l_items.size());
        l_items.push_back(l_item);
    }
    if (!l_items.empty() && net::host::Poll(l_items, p_nPollMs, p_dwError) < 0) return -1;

    int l_nReady = 0;
    // Read after the poll, so a datagram that fell due during the poll's wait counts in this look.
    const ULONGLONG l_nNow = GetTickCount64();
    for (auto& l_e : p_entries) {
        SocketObject& l_socket = *l_e.pSocket;
        if (l_socket.m_kind == SocketObject::Kind::RawIcmp) {
            std::lock_guard<std::mutex> l_lock(net::ArrivalMutex());
            l_e.bReadyRead =
                l_e.bRead && !l_socket.m_queue.empty() && l_socket.m_queue.front().nDueMs <= l_nNow;
            l_e.bReadyWrite = l_e.bWrite;
        } else {
            std::lock_guard<std::mutex> l_lock(l_socket.m_mutex);
            // Settled before the state is read, so a connect that this poll found finished is
            // reported at once.
            if (l_e.nPoll >= 0 && l_items[l_e.nPoll].bWritable) net::SettleConnect(l_socket);
            const bool l_bConnected = l_socket.m_state == SocketObject::State::Connected;
            l_e.bReadyRead =
                l_e.bRead && l_bConnected && l_e.nPoll >= 0 && l_items[l_e.nPoll].bReadable;
            l_e.bReadyWrite =
                l_e.bWrite && l_bConnected && l_e.nPoll >= 0 && l_items[l_e.nPoll].bWritable;
            // Windows reports a failed non-blocking connect here, not as writable.
            l_e.bReadyExcept = l_e.bExcept && l_socket.m_state == SocketObject::State::Failed;
        }
        // Counted per set, not per socket: one that is both readable and writable adds 2.
        l_nReady += l_e.bReadyRead + l_e.bReadyWrite + l_e.bReadyExcept;
    }
    return l_nReady;
}

} // namespace

// Repeats Look until something is ready or the time is up. The first argument is ignored. The
// caller's sets are rewritten on a result or a time-out, but left alone on an error.
int select(int, fd_set* p_pRead, fd_set* p_pWrite, fd_set* p_pExcept, const timeval* p_pTimeout) {
    if (!net::CheckStarted()) return SOCKET_ERROR;
    std::vector<Entry> l_entries;
    // Three null or empty sets are an error, so this select cannot serve as a plain sleep.
    if (!AddSet(l_entries, p_pRead, &Entry::bRead) ||
        !AddSet(l_entries, p_pWrite, &Entry::bWrite) ||
        !AddSet(l_entries, p_pExcept, &Entry::bExcept) || l_entries.empty())
        return Fail(WSAEINVAL, SOCKET_ERROR);
    if (p_pTimeout && (p_pTimeout->tv_sec < 0 || p_pTimeout->tv_usec < 0))
        return Fail(WSAEINVAL, SOCKET_ERROR);
    bool l_bHost = false, l_bRaw = false;
    for (auto& l_e : l_entries) {
        l_e.pSocket = net::SocketOf(l_e.s);
        if (!l_e.pSocket) return Fail(WSAENOTSOCK, SOCKET_ERROR);
        if (l_e.pSocket->m_kind == SocketObject::Kind::RawIcmp) {
            l_bRaw = true;
            continue;
        }
        std::lock_guard<std::mutex> l_lock(l_e.pSocket->m_mutex);
        l_bHost |= l_e.pSocket->m_state == SocketObject::State::Connected ||
                   l_e.pSocket->m_state == SocketObject::State::Connecting;
    }
    const bool l_bForever = !p_pTimeout;
    // Microseconds are rounded up, so a tiny time-out does not become zero: 1 s and 500 us give
    // 1000 + (500 + 999) / 1000 = 1001 ms.
    const long long l_nTimeoutMs = l_bForever ? 0
                                              : static_cast<long long>(p_pTimeout->tv_sec) * 1000 +
                                                    (p_pTimeout->tv_usec + 999) / 1000;
    // Real peers are waited for in real time; emulated ones only on the machine clock.
    const auto l_realDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(l_nTimeoutMs);
    const ULONGLONG l_nClockDeadline = GetTickCount64() + static_cast<ULONGLONG>(l_nTimeoutMs);

    // The first look does not wait, so a time-out of zero still gets one look before the loop
    // ends.
    int l_nPollMs = 0;
    for (;;) {
        DWORD l_dwError = 0;
        int l_nReady = Look(l_entries, l_nPollMs, l_dwError);
        if (l_nReady < 0) return Fail(l_dwError, SOCKET_ERROR);
        if (l_nReady > 0) {
            WriteSet(p_pRead, l_entries, &Entry::bReadyRead);
            WriteSet(p_pWrite, l_entries, &Entry::bReadyWrite);
            WriteSet(p_pExcept, l_entries, &Entry::bReadyExcept);
            SetLastError(ERROR_SUCCESS);
            return l_nReady;
        }
        long long l_nLeftMs = -1;
        if (!l_bForever) {
            // One connected or connecting stream among the sockets is enough to put the whole wait
            // on real time.
            l_nLeftMs = l_bHost ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                      l_realDeadline - std::chrono::steady_clock::now())
                                      .count()
                                : static_cast<long long>(l_nClockDeadline) -
                                      static_cast<long long>(GetTickCount64());
            if (l_nLeftMs <= 0) break;
        }
        if (l_bHost) {
            // The next look polls the descriptors for the wait itself.
            long long l_nSlice = l_bRaw ? kMixedSliceMs : l_nLeftMs;
            // With raw sockets in the mix and 25 ms left, the slices are about 10, 10 and 5. With
            // neither a time-out nor a raw socket the slice stays -1.
            if (l_nLeftMs >= 0 && l_nLeftMs < l_nSlice) l_nSlice = l_nLeftMs;
            l_nPollMs = static_cast<int>(std::min<long long>(l_nSlice, 1 << 30));
            continue;
        }
        // Only emulated sockets: wait for the next datagram due, or the time-out.
        long long l_nNextDue = -1;
        {
            std::lock_guard<std::mutex> l_lock(net::ArrivalMutex());
            for (const auto& l_e : l_entries)
                if (l_e.bRead && !l_e.pSocket->m_queue.empty()) {
                    // Signed, because an overdue datagram gives a negative distance: due at 1000
                    // and now 1020 gives -20, taken as 0.
                    long long l_n = static_cast<long long>(l_e.pSocket->m_queue.front().nDueMs) -
                                    static_cast<long long>(GetTickCount64());
                    if (l_nNextDue < 0 || l_n < l_nNextDue) l_nNextDue = l_n < 0 ? 0 : l_n;
                }
        }
        if (l_nNextDue < 0 && l_bForever) {
            std::unique_lock<std::mutex> l_lock(net::ArrivalMutex());
            // The lock was released after the scan, so the notify for a datagram queued in between
            // is missed; the bound of 100 ms makes the loop look again.
            net::Arrivals().wait_for(l_lock, std::chrono::milliseconds(kMixedSliceMs * 10));
            continue;
        }
        long long l_nWait = l_nNextDue < 0  ? l_nLeftMs
                            : l_nLeftMs < 0 ? l_nNextDue
                                            : std::min(l_nNextDue, l_nLeftMs);
        // At least 1 ms, so that a datagram due right now does not make the loop spin.
        Sleep(static_cast<DWORD>(std::max<long long>(l_nWait, 1)));
    }
    // The last look found nothing ready, so this empties the sets.
    WriteSet(p_pRead, l_entries, &Entry::bReadyRead);
    WriteSet(p_pWrite, l_entries, &Entry::bReadyWrite);
    WriteSet(p_pExcept, l_entries, &Entry::bReadyExcept);
    SetLastError(ERROR_SUCCESS);
    return 0;
}

} // namespace win
