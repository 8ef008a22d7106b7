/*
 * Fetches the plate's data over one TCP connection, split between the calling thread, which joins
 * any earlier worker, resets the flags and connects, and a worker, which sends, receives and
 * publishes. The worker enters at Callback, which passes Exchange's optional result to Finish and
 * then cleans up the socket. An empty optional stands for failure of whatever kind, so errors need
 * no second path. Two atomic flags carry the outcome back, and the getters touch the plain members
 * only behind the valid flag.
 */
#include "network/typeplate/InstTypePlate.h"

#include "foundation/log/Log.h"
#include "network/sockets/CBlockingSocketException.h"
#include "network/sockets/IcmpPing.h"
#include "win/ini/AppProfile.h"
#include "win/text/Encoding.h"

#include <chrono>
#include <cwchar>
#include <exception>

namespace Wiren {

namespace {

constexpr const wchar_t* kProfileSection = L"Electronic Type Plate";

// Whole seconds left until the deadline, rounded up; 0 once it has passed.
int SecondsLeft(std::chrono::steady_clock::time_point p_deadline) {
    const auto l_left = p_deadline - std::chrono::steady_clock::now();
    if (l_left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounding up matters because Exchange takes 0 as a time-out: 0.3 s left gives 1, not 0. The
    // last receive may therefore run past the deadline by less than a second.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(l_left).count());
}

} // namespace

InstTypePlate::~InstTypePlate() {
    // The worker uses this object's members, so it is joined here, while they still exist; a base
    // class destructor would run after they are gone.
    StopAndJoinThreads();
    m_socket.Cleanup();
}

bool InstTypePlate::Ping() const {
    net::IcmpPing::Reply l_reply;
    return net::IcmpPing::Ping(m_strAddress, l_reply, 5000, 32);
}

bool InstTypePlate::Start() {
    // An earlier worker may still write the flags, the values and the socket, so none of them is
    // touched before it has ended. Valid is cleared before connecting, so that a failed connection
    // cannot leave the previous result showing.
    JoinThreads();
    m_bValid.store(false, std::memory_order_release);
    if (!Connect()) {
        QV_LOG_ERROR(L"Type plate " + m_strAddress + L":" + std::to_wstring(m_nPort) +
                     L" cannot be connected");
        m_bFinished.store(true, std::memory_order_release);
        return false;
    }
    // Cleared before the worker exists: done afterwards, it could overwrite the true of a worker
    // that finished quickly, and the caller would poll to its limit.
    m_bFinished.store(false, std::memory_order_release);
    try {
        StartThread();
    } catch (const std::exception& p_ex) {
        // No worker: the exchange is over before it began.
        QV_LOG_ERROR(L"Type plate's worker cannot start: " + win::text::AnsiToWide(p_ex.what()));
        m_socket.Cleanup();
        m_bFinished.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

bool InstTypePlate::Connect() {
    try {
        net::SocketAddress l_address;
        m_socket.Create();
        const std::string l_strHost = win::text::WideToAnsi(m_strAddress);
        net::CBlockingSocket::GetHostByName(l_address, l_strHost.c_str(), m_nPort);
        m_socket.Connect(l_address);
        return true;
    } catch (net::CBlockingSocketException* p_pEx) {
        // The exception arrives as a pointer and is released through its own Delete.
        p_pEx->Delete();
    } catch (...) {
    }
    // Both handlers fall through to here, so a socket created before the lookup or the connection
    // failed is not left over for the next Start.
    m_socket.Cleanup();
    return false;
}

// No exception leaves the worker's body: one thrown by Exchange leaves l_data empty, which Finish
// turns into finished and not valid.
void InstTypePlate::Callback() {
    std::optional<TypePlateData> l_data;
    try {
        l_data = Exchange();
    } catch (net::CBlockingSocketException* p_pEx) {
        p_pEx->Delete();
    } catch (...) {
    }
    Finish(l_data);
    // This runs after finished was set, so a caller that sees finished may still find the worker
    // busy with the socket. Start's join covers that gap.
    m_socket.Cleanup();
}

std::optional<TypePlateData> InstTypePlate::Exchange() {
    // Read once, so that the send and the receive deadline use the same value even if SetTimeout
    // is called meanwhile.
    const int l_nTimeout = m_nTimeout;
    m_socket.Write(kTypePlateRequest.data(), static_cast<int>(kTypePlateRequest.size()),
                   l_nTimeout);

    // One receive may bring only part of the reply: it is read until its announced end.
    const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(l_nTimeout);
    TypePlateReply l_reply;
    char l_buffer[TypePlateReply::kReplySize];
    while (l_reply.GetState() == TypePlateReply::State::Incomplete) {
        // Each receive gets only what is left of the one deadline. With 10 s and a first piece
        // after 4 s, the next receive waits at most 6 s, so a reply that trickles in cannot
        // stretch the wait.
        const int l_nLeft = SecondsLeft(l_deadline);
        if (l_nLeft == 0) throw new net::CBlockingSocketException("Receive timeout");
        // Missing is 9 at first and at most 20 after the head, so the 29-byte buffer is never
        // overrun.
        const int l_n = m_socket.Receive(l_buffer, static_cast<int>(l_reply.Missing()), l_nLeft);
        if (l_n == 0) {
            QV_LOG_ERROR(L"Type plate " + m_strAddress + L" closed the connection after " +
                         std::to_wstring(l_reply.Received()) + L" bytes of its reply");
            return std::nullopt;
        }
        l_reply.Add(l_buffer, static_cast<size_t>(l_n));
    }
    if (l_reply.GetState() == TypePlateReply::State::Refused)
        QV_LOG_ERROR(L"Type plate " + m_strAddress + L" reply refused: " + l_reply.RefusedWhy());
    return l_reply.GetData();
}

void InstTypePlate::Finish(const std::optional<TypePlateData>& p_data) {
    if (p_data) {
        m_octets = p_data->octets;
        m_nKomission = p_data->nKomission;
        const bool l_bValid = p_data->nKomission != 0;
        m_bValid.store(l_bValid, std::memory_order_release);
        const std::wstring l_strAddress = FormatAddress(p_data->octets);
        const std::wstring l_strKomission = l_bValid ? FormatKomission(m_nKomission) : L"00000";
        QV_LOG_MESSAGE(1, L"Type plate " + m_strAddress + L": address " + l_strAddress +
                              L", commission " + l_strKomission);
        // Written before finished, so that a caller that saw it finds the profile current.
        win::AppProfile l_profile;
        l_profile.WriteProfileString(kProfileSection, L"IpAddress", l_strAddress.c_str());
        l_profile.WriteProfileString(kProfileSection, L"Komission", l_strKomission.c_str());
    } else {
        m_bValid.store(false, std::memory_order_release);
    }
    m_bFinished.store(true, std::memory_order_release);
}

std::wstring InstTypePlate::GetIpAddress() const {
    if (!IsValid()) return std::wstring();
    return FormatAddress(m_octets);
}

std::wstring InstTypePlate::GetKomission() const {
    if (!IsValid()) return L"00000";
    return FormatKomission(m_nKomission);
}

std::wstring InstTypePlate::FormatAddress(const std::array<unsigned char, 4>& p_octets) {
    wchar_t l_sz[16];
    std::swprintf(l_sz, 16, L"%u.%u.%u.%u", p_octets[0], p_octets[1], p_octets[2], p_octets[3]);
    return l_sz;
}

std::wstring InstTypePlate::FormatKomission(unsigned short p_nKomission) {
    // The largest value, 65535, needs five digits and a NUL; 42 becomes "00042".
    wchar_t l_sz[8];
    std::swprintf(l_sz, 8, L"%05u", static_cast<unsigned>(p_nKomission));
    return l_sz;
}

} // namespace Wiren
