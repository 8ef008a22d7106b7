/*
 * Listens on a free loopback port and plays a fixed script on each connection from one background
 * thread, one connection at a time. Waits for input and pauses are cut into short slices that look
 * at m_bStop again, so the destructor can join the thread soon. The test's thread reads the
 * received bytes under m_mutex and the connection count as an atomic.
 */
#include "tests/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qvtest {

namespace {

// Waits up to 50 ms for the descriptor to become readable, so the stop flag is seen soon.
bool Readable(int p_fd) {
    // A hangup or an error also counts as readable, and the accept or recv that follows then
    // reports it.
    pollfd l_p{p_fd, POLLIN, 0};
    return ::poll(&l_p, 1, 50) > 0;
}

} // namespace

LoopbackPeer::LoopbackPeer(std::vector<Step> p_script) : m_script(std::move(p_script)) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 here, which lets the kernel choose a free one; getsockname below puts the
    // chosen port into the same structure.
    sockaddr_in l_addr{};
    l_addr.sin_family = AF_INET;
    l_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l_nLen = sizeof l_addr;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&l_addr), l_nLen) != 0 ||
        ::listen(m_listenFd, 8) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&l_addr), &l_nLen) != 0)
        throw std::runtime_error("loopback peer: cannot listen on 127.0.0.1");
    m_nPort = ntohs(l_addr.sin_port);
    // Started last, when the socket already listens and the port is known.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackPeer::~LoopbackPeer() {
    // The flag must be set before the join, or Serve would not end. The descriptor is closed after
    // it, as the thread polls it until then.
    m_bStop = true;
    m_thread.join();
    ::close(m_listenFd);
}

std::string LoopbackPeer::NetworkIni(const std::string& p_strAddressPort) const {
    return "[Network]\n" + p_strAddressPort + "=127.0.0.1:" + std::to_string(m_nPort) + "\n";
}

std::string LoopbackPeer::Received() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strReceived;
}

void LoopbackPeer::Serve() {
    while (!m_bStop) {
        if (!Readable(m_listenFd)) continue;
        int l_fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (l_fd < 0) continue;
        ++m_nConnections;
        Play(l_fd);
        ::close(l_fd);
    }
}

void LoopbackPeer::Play(int p_fd) {
    // True only when all the wanted bytes came; false when the other side closes, on an error or
    // on a stop.
    auto l_read = [&](size_t p_nWanted) {
        size_t l_nGot = 0;
        char l_buf[4096];
        while (!m_bStop && l_nGot < p_nWanted) {
            if (!Readable(p_fd)) continue;
            // Asking for no more than is still wanted leaves later bytes in the socket for the
            // next Read step: of 5000 wanted, after 4096 it asks for 904.
            size_t l_nAsk = std::min(sizeof l_buf, p_nWanted - l_nGot);
            ssize_t l_n = ::recv(p_fd, l_buf, l_nAsk, 0);
            if (l_n <= 0) return false;
            std::lock_guard<std::mutex> l_lock(m_mutex);
            m_strReceived.append(l_buf, static_cast<size_t>(l_n));
            l_nGot += static_cast<size_t>(l_n);
        }
        return !m_bStop;
    };
    for (const auto& l_step : m_script) {
        switch (l_step.kind) {
        case Step::Kind::Send:
            // Without MSG_NOSIGNAL, sending to a side that has closed could raise SIGPIPE and end
            // the whole test process.
            if (::send(p_fd, l_step.strBytes.data(), l_step.strBytes.size(), MSG_NOSIGNAL) < 0)
                return;
            break;
        case Step::Kind::Read:
            if (!l_read(l_step.nBytes)) return;
            break;
        case Step::Kind::Pause: {
            auto l_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(l_step.nMs);
            while (!m_bStop && std::chrono::steady_clock::now() < l_end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        }
        case Step::Kind::Close:
            return;
        }
    }
    // The largest size_t stands for no limit. A Close step returns before this.
    l_read(static_cast<size_t>(-1));
}

} // namespace qvtest
