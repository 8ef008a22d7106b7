#pragma once
// A scripted TCP peer for a test, on 127.0.0.1 at a free port: it takes connections one after
// another and plays the same script on each (send bytes, read bytes, pause, close). After the
// script it reads until the other side closes. The test maps an emulated address to it through
// machine.ini [Network] (NetworkIni).

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

class LoopbackPeer {
public:
    struct Step {
        enum class Kind { Send, Read, Pause, Close };
        Kind kind = Kind::Send;
        std::string strBytes; // Send
        size_t nBytes = 0;    // Read: this many, or up to the other side's end
        int nMs = 0;          // Pause, real time
    };
    static Step Send(const std::string& p_strBytes) { return {Step::Kind::Send, p_strBytes, 0, 0}; }
    static Step Read(size_t p_nBytes) { return {Step::Kind::Read, "", p_nBytes, 0}; }
    static Step Pause(int p_nMs) { return {Step::Kind::Pause, "", 0, p_nMs}; }
    static Step Close() { return {Step::Kind::Close, "", 0, 0}; }

    explicit LoopbackPeer(std::vector<Step> p_script);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    unsigned short Port() const { return m_nPort; }
    // "[Network]\n<address:port>=127.0.0.1:<port>\n"
    std::string NetworkIni(const std::string& p_strAddressPort) const;
    // Everything read so far, over all connections, and the number of connections taken.
    std::string Received() const;
    int Connections() const { return m_nConnections.load(); }

private:
    void Serve();
    void Play(int p_fd);

    std::vector<Step> m_script;
    int m_listenFd = -1;
    unsigned short m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    mutable std::mutex m_mutex;
    std::string m_strReceived;
    std::thread m_thread;
};

} // namespace qvtest
