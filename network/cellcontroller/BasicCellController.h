#pragma once
// The call engine of the cell-controller client: one XML-RPC call at a time over plain TCP.
// Each call runs in a worker thread (connect, send the request, read the reply up to its
// closing tag, close) while the caller polls its two flags once a second, without pumping
// messages, up to the call's limit:
//
//   Wiren::BasicCellController l_controller;
//   l_controller.SetHost(L"10.10.10.20");
//   l_controller.SetPort(2003);
//   if (l_controller.StartPrg(L"ArchiveQVNData.vbs", L"00042", 300))
//       while (l_controller.GetPrgStatus() == 1) win::Sleep(5000);
//
// Threads: the caller (every public call) and one worker per call. A call guard marks the call
// in progress: the caller takes it before it starts the worker, the worker releases it as its
// last act. A worker that outlives its caller's limit is so never overlapped by the next call
// (which waits for it), nor has the socket closed under it by the destructor (which waits as
// well). The worker's own budget is the call's limit in real time, as its socket waits are: a
// peer that dribbles lines cannot hold it longer.
//
// Failures: a socket error (resolve, connect, send, receive, its time-out), the peer closing
// before the closing tag, a reply over 1 MiB, the limit passed or any other exception end the
// call failed, logged. The reply holds the share password: it is never logged.

#include "foundation/process/GWorkerThreadAddOn.h"
#include "network/cellcontroller/CallGuard.h"
#include "network/sockets/CBlockingSocket.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace Wiren {

class BasicCellController : public GWorkerThreadAddOn<BasicCellController> {
public:
    // The limit of each call its methods make, and of each send and receive, in seconds.
    static constexpr int kCallSeconds = 60;
    static constexpr int kSocketSeconds = 10;

    // The values of a reply.
    static constexpr const wchar_t* kResultString1 = L"methodResponse;params;param<1>;value;string";
    static constexpr const wchar_t* kResultString2 = L"methodResponse;params;param<2>;value;string";
    static constexpr const wchar_t* kResultString3 = L"methodResponse;params;param<3>;value;string";
    static constexpr const wchar_t* kResultInt1 = L"methodResponse;params;param<1>;value;i4";
    static constexpr const wchar_t* kFaultString = L"methodResponse;fault;param<1>;value;string";

    BasicCellController() = default;
    // Waits until no call is in progress, 100 ms more, then closes the socket.
    ~BasicCellController() override;

    // Dotted IPv4 text or a host name.
    void SetHost(const std::wstring& p_strHost) { m_strHost = p_strHost; }
    void SetPort(unsigned short p_nPort) { m_nPort = p_nPort; }
    const std::wstring& GetHost() const { return m_strHost; }
    unsigned short GetPort() const { return m_nPort; }
    // Shortens the waits (tests): the limit of the methods' calls and of each socket wait, in
    // seconds; at least one each.
    void SetTimeouts(int p_nCallSeconds, int p_nSocketSeconds);

    // An ICMP echo to the host (5000 ms, 32 bytes); true when it was answered. False without
    // a host.
    bool IsAvailable() const;

    // Runs one call: waits for the previous call's worker, starts the worker and polls once a
    // second, at most p_nMaxSeconds times, until the reply came whole or the call failed.
    void Call(const std::wstring& p_strRequest, int p_nMaxSeconds);
    // The last call's reply came whole; it failed (socket, peer, limit).
    bool IsComplete() const { return m_bComplete.load(std::memory_order_acquire); }
    bool IsFailed() const { return m_bFailed.load(std::memory_order_acquire); }
    // The last call's reply; empty until it came whole.
    std::wstring GetResponse() const;

    // Starts a script on the controller: true when it answered "Started", and then its second
    // result is the handle that the two calls below ask about.
    bool StartPrg(const std::wstring& p_strScript, const std::wstring& p_strArgument,
                  int p_nTimeoutSeconds);
    // 1 running, 2 time-out, 3 finished (or whatever number it answered); -1 without a whole
    // reply.
    int GetPrgStatus();
    // Asks for the script's result: true when the reply came whole (GetResponse holds it).
    bool GetPrgResponse();

protected:
    void Callback() override;
    int CallSeconds() const { return m_nCallSeconds; }

private:
    // Steps 1 to 4 of a call; throws socket exceptions.
    void Exchange();
    // A call of the method with the program handle as its one parameter.
    void CallAboutProgram(const wchar_t* p_pszMethod);
    // The seconds the worker's next socket wait may take: the socket's, within the call's limit.
    int WaitSeconds() const;
    // "host:port" of the call in progress, for the log.
    std::wstring CallPeer() const;

    std::wstring m_strRequest;
    std::wstring m_strProgramHandle;
    std::wstring m_strHost;
    unsigned short m_nPort = 0;
    std::atomic<bool> m_bComplete{false};
    std::atomic<bool> m_bFailed{false};
    net::CBlockingSocket m_socket; // the worker's while a call runs
    mutable std::mutex m_responseMutex;
    std::wstring m_strResponse; // guarded by m_responseMutex
    CallGuard m_guard;

    int m_nCallSeconds = kCallSeconds;
    int m_nSocketSeconds = kSocketSeconds;
    // What the worker of the call in progress uses, set before it starts: the caller may
    // change host, port and waits while an earlier worker still runs.
    std::wstring m_strCallHost;
    unsigned short m_nCallPort = 0;
    int m_nCallSocketSeconds = kSocketSeconds;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace Wiren
