/*
 * Runs one request and reply at a time against the controller and builds the script calls (start,
 * status, result) on that exchange. Call() copies host, port and waits, sets a deadline and starts
 * a worker; Callback() runs Exchange() there and turns what it throws into the failed flag. The
 * outcome comes back through two atomic flags and a response text under its own mutex. StartPrg()
 * has to succeed first, because the status and result calls send the handle it stored.
 */
#include "network/cellcontroller/BasicCellController.h"

#include "foundation/log/Log.h"
#include "network/cellcontroller/CellControllerReply.h"
#include "network/cellcontroller/GetXmlData.h"
#include "network/cellcontroller/RPCXmlCall.h"
#include "network/sockets/CBlockingSocketException.h"
#include "network/sockets/IcmpPing.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <exception>

namespace Wiren {

BasicCellController::~BasicCellController() {
    // The worker gives the guard back before its thread has returned, so holding the guard does
    // not yet prove the thread gone; the join below covers that rest. This cannot be left to the
    // base class: the worker uses members of this object, and they are destroyed before the base
    // destructor runs.
    m_guard.Take();
    win::Sleep(100);
    StopAndJoinThreads();
    m_socket.Cleanup();
}

void BasicCellController::SetTimeouts(int p_nCallSeconds, int p_nSocketSeconds) {
    // WaitSeconds() uses 0 for "deadline passed", so a socket wait of 0 would fail each call
    // before it sends. SetTimeouts(0, 0) therefore gives 1 and 1.
    m_nCallSeconds = std::max(p_nCallSeconds, 1);
    m_nSocketSeconds = std::max(p_nSocketSeconds, 1);
}

bool BasicCellController::IsAvailable() const {
    // An empty name resolves to this PC, which answers: no controller found is none available.
    if (m_strHost.empty()) return false;
    net::IcmpPing::Reply l_reply;
    return net::IcmpPing::Ping(m_strHost, l_reply, 5000, 32);
}

void BasicCellController::Call(const std::wstring& p_strRequest, int p_nMaxSeconds) {
    // This wait is not part of p_nMaxSeconds: the deadline is set only once the guard is held.
    m_guard.Take();
    m_strRequest = p_strRequest;
    // Reset only under the guard, since a worker that outlived its caller could otherwise still
    // set a flag and have it taken for this call's.
    m_bComplete.store(false, std::memory_order_release);
    m_bFailed.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> l_lock(m_responseMutex);
        m_strResponse.clear();
    }
    m_strCallHost = m_strHost;
    m_nCallPort = m_nPort;
    m_nCallSocketSeconds = m_nSocketSeconds;
    m_deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(p_nMaxSeconds, 0));
    try {
        StartThread();
    } catch (const std::exception& p_ex) {
        QV_LOG_ERROR(L"Cell controller call cannot start its worker: " +
                     win::text::AnsiToWide(p_ex.what()));
        m_bFailed.store(true, std::memory_order_release);
        // Without a worker nobody else would release the guard, and the next Call() or the
        // destructor would wait forever.
        m_guard.Release();
        return;
    }
    // The flags are looked at before each sleep, so a reply that takes 50 ms usually costs the
    // caller a full second. The loop can also end with neither flag set while the worker goes on;
    // for that reason the methods below test IsComplete() and not IsFailed().
    for (int l_n = 0; l_n < p_nMaxSeconds && !IsComplete() && !IsFailed(); ++l_n) win::Sleep(1000);
}

std::wstring BasicCellController::GetResponse() const {
    std::lock_guard<std::mutex> l_lock(m_responseMutex);
    return m_strResponse;
}

std::wstring BasicCellController::CallPeer() const {
    return m_strCallHost + L":" + std::to_wstring(m_nCallPort);
}

void BasicCellController::Callback() {
    // An exception that got past these handlers would skip the release at the end and block the
    // next call for good.
    try {
        Exchange();
    } catch (net::CBlockingSocketException* p_pEx) {
        // The exception has logged its operation and code.
        m_socket.Cleanup();
        m_bFailed.store(true, std::memory_order_release);
        // Exchange() throws these with new, so the handler has to dispose of the object itself.
        p_pEx->Delete();
    } catch (const std::exception& p_ex) {
        QV_LOG_ERROR(L"Cell controller " + CallPeer() + L": call ended by an error: " +
                     win::text::AnsiToWide(p_ex.what()));
        m_socket.Cleanup();
        m_bFailed.store(true, std::memory_order_release);
    } catch (...) {
        QV_LOG_ERROR(L"Cell controller " + CallPeer() + L": call ended by an unknown error");
        m_socket.Cleanup();
        m_bFailed.store(true, std::memory_order_release);
    }
    // Nothing may follow this: a waiting Call() can overwrite the request and the copied fields at
    // once.
    m_guard.Release();
}

int BasicCellController::WaitSeconds() const {
    const auto l_left = m_deadline - std::chrono::steady_clock::now();
    if (l_left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounded up so that a remainder under a second is not taken for 0. With a socket limit of 10,
    // 2.3 s left gives 3, 45 s left gives 10 and 0.2 s left gives 1.
    const int l_nLeft = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(l_left).count());
    return std::min(l_nLeft, m_nCallSocketSeconds);
}

void BasicCellController::Exchange() {
    net::SocketAddress l_address;
    m_socket.Create();
    const std::string l_strHost = win::text::WideToAnsi(m_strCallHost);
    net::CBlockingSocket::GetHostByName(l_address, l_strHost.c_str(), m_nCallPort);
    m_socket.Connect(l_address);

    const std::string l_strRequest = win::text::WideToAnsi(m_strRequest);
    const int l_nSendSeconds = WaitSeconds();
    if (l_nSendSeconds == 0) throw new net::CBlockingSocketException("Send timeout");
    m_socket.Write(l_strRequest.data(), static_cast<int>(l_strRequest.size()), l_nSendSeconds);

    CellControllerReply l_reply;
    char l_buffer[4096];
    while (l_reply.GetState() == CellControllerReply::State::Incomplete) {
        // Worked out anew for each receive, so the pieces of a slow reply all draw on the same
        // deadline.
        const int l_nSeconds = WaitSeconds();
        if (l_nSeconds == 0) {
            QV_LOG_ERROR(L"Cell controller " + CallPeer() + L": no whole reply within the call's " +
                         L"limit, " + std::to_wstring(l_reply.Received()) + L" bytes came");
            throw new net::CBlockingSocketException("Receive timeout");
        }
        const int l_n = m_socket.Receive(l_buffer, static_cast<int>(sizeof l_buffer), l_nSeconds);
        if (l_n == 0) {
            // The closed connection is no error when the tag is already there and only its line
            // feed is missing.
            if (l_reply.PeerClosed() == CellControllerReply::State::Complete) break;
            QV_LOG_ERROR(L"Cell controller " + CallPeer() + L" closed the connection after " +
                         std::to_wstring(l_reply.Received()) +
                         L" bytes, before the reply's closing tag");
            throw new net::CBlockingSocketException("ReadHeaderLine");
        }
        l_reply.Add(l_buffer, static_cast<size_t>(l_n));
    }
    // The loop is left only with a complete or a refused reply; an incomplete one has thrown.
    if (l_reply.GetState() == CellControllerReply::State::TooLong) {
        QV_LOG_ERROR(L"Cell controller " + CallPeer() + L": reply refused, longer than " +
                     std::to_wstring(CellControllerReply::kMaxBytes) + L" bytes");
        throw new net::CBlockingSocketException("ReadHeaderLine");
    }
    {
        std::lock_guard<std::mutex> l_lock(m_responseMutex);
        m_strResponse = l_reply.GetText();
    }
    // Set after the text is stored: a caller that sees the flag is sure to find the reply in
    // GetResponse().
    m_bComplete.store(true, std::memory_order_release);
    m_socket.Close();
}

bool BasicCellController::StartPrg(const std::wstring& p_strScript,
                                   const std::wstring& p_strArgument, int p_nTimeoutSeconds) {
    RPCXmlCall l_call;
    l_call.SetMethodName(L"StartPrg");
    l_call.SetParamString(0, p_strScript);
    // The time-out goes second in the request, although it is the last argument of this method.
    l_call.SetParamInt(1, p_nTimeoutSeconds);
    l_call.SetParamString(2, p_strArgument);
    Call(l_call.GetCallText(), m_nCallSeconds);
    if (!IsComplete()) {
        QV_LOG_ERROR(L"Cell controller: " + p_strScript + L" not started, no whole reply");
        return false;
    }
    const std::wstring l_strResponse = GetResponse();
    // A fault reply has no such element, so the answer is empty and the log line below shows the
    // fault text instead.
    const std::wstring l_strAnswer = GetXmlData(l_strResponse, kResultString1);
    if (l_strAnswer != L"Started") {
        QV_LOG_ERROR(L"Cell controller: " + p_strScript + L" not started: \"" + l_strAnswer +
                     L"\" " + GetXmlData(l_strResponse, kFaultString));
        return false;
    }
    // Replaced only after "Started"; a refused start leaves the earlier handle in place.
    m_strProgramHandle = GetXmlData(l_strResponse, kResultString2);
    QV_LOG_MESSAGE(1,
                   L"Cell controller: " + p_strScript + L" started, handle " + m_strProgramHandle);
    return true;
}

void BasicCellController::CallAboutProgram(const wchar_t* p_pszMethod) {
    RPCXmlCall l_call;
    l_call.SetMethodName(p_pszMethod);
    l_call.SetParamString(0, m_strProgramHandle);
    Call(l_call.GetCallText(), m_nCallSeconds);
}

int BasicCellController::GetPrgStatus() {
    CallAboutProgram(L"GetPrgStatus");
    if (!IsComplete()) return -1;
    // A whole reply without this number, such as a fault, gives 0, which keeps it apart from the
    // -1 above.
    const int l_nStatus = win::_wtoi(GetXmlData(GetResponse(), kResultInt1).c_str());
    QV_LOG_MESSAGE(3, L"Cell controller: status of " + m_strProgramHandle + L" " +
                          std::to_wstring(l_nStatus));
    return l_nStatus;
}

bool BasicCellController::GetPrgResponse() {
    CallAboutProgram(L"GetPrgResponse");
    // True says nothing about the content: a fault reply that came whole counts too.
    return IsComplete();
}

} // namespace Wiren
