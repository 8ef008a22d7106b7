// The controller's side of the firmware check: the TCP connection on port 5000 and the
// queries of the controller's and the drives' versions.

#include "components/firmware/QVElauFirmware.h"

#include "components/QVComponentBasic.h"
#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "network/QVNetworkAdapters.h"
#include "network/QVSearchIpDevice.h"
#include "network/sockets/CBlockingSocketException.h"
#include "win/net/Winsock.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr std::uint32_t kControllerParam1 = 20;
constexpr std::uint32_t kControllerParam2 = 22;
constexpr std::uint32_t kDriveParam1 = 51;
constexpr std::uint32_t kDriveParam2 = 21;
constexpr win::DWORD kRetryWaitMs = 1000;

std::wstring SocketError(net::CBlockingSocketException* p_pEx) {
    wchar_t l_sz[256] = {};
    p_pEx->GetErrorMessage(l_sz, 256);
    return l_sz;
}

// Bytes the peer sent past the reply's 43: a reply of another length, whose rest would be
// read as the start of the next one.
bool MoreBytesWaiting(win::SOCKET p_s) {
    win::fd_set l_set;
    win::FdZero(&l_set);
    win::FdSet(p_s, &l_set);
    // A zero time makes select look once and return without waiting. Its first argument is ignored
    // by Winsock.
    win::timeval l_now{0, 0};
    if (win::select(0, &l_set, nullptr, nullptr, &l_now) != 1) return false;
    char l_c = 0;
    // A connection closed by the peer also counts as readable, but recv then returns 0, so it is
    // not taken for extra bytes. The byte read here is lost, which does no harm because the caller
    // discards the whole reply.
    return win::recv(p_s, &l_c, 1, 0) > 0;
}

} // namespace

std::uint16_t QVElauFirmware::ControllerObject(const std::wstring& p_strType) {
    static const struct {
        const wchar_t* pszType;
        std::uint16_t nObject;
    } kObjects[] = {{L"Max4", 0x8101}, {L"C200", 0xDC01}, {L"C400", 0xDF01}, {L"C600", 0xCE01}};
    // The type name comes from the ini file, so its case may vary: "max4" gives 0x8101 just as
    // "Max4" does.
    for (const auto& l_entry : kObjects)
        if (win::text::EqualNoCase(p_strType, l_entry.pszType)) return l_entry.nObject;
    return 0;
}

GVersionInfo QVElauFirmware::VersionOfText(std::wstring p_strText, wchar_t p_cDrop) {
    p_strText.erase(std::remove(p_strText.begin(), p_strText.end(), p_cDrop), p_strText.end());
    // "00.12.01.05 Build 3": the version ends at the blank; a text without one is all version.
    const size_t l_nBlank = p_strText.find(L' ');
    if (l_nBlank != std::wstring::npos) p_strText.erase(l_nBlank);
    return GVersionInfo(p_strText);
}

bool QVElauFirmware::Connect() {
    QV_LOG_MESSAGE(5, L"Start");
    PumpMessages();
    // The adapters are created and scanned on the first call and then reused by each reconnect.
    // The pool is handed over here, so SetRegistryPool has no effect on them after that.
    if (!m_pAdapters) {
        m_pAdapters = std::make_unique<QVNetworkAdapters>(&m_strComputerIni, *m_pPool);
        m_pAdapters->ScanRegistry();
    }
    // The flag tells only that a connection was opened, not that it still works. To replace a
    // broken one, Disconnect must come first, as in QueryWithRetries.
    if (m_bConnected) return true;

    Components::QVComponentBasic l_item;
    l_item.ReadItems(L"FTP");
    l_item.SetItemName(L"ELAU_FTP");
    QVSearchIpDevice l_search;
    l_search.SetAddress(l_item.GetValue(L"ADDR"));
    l_search.Search();
    if (!l_search.IsFound()) {
        QV_LOG_ERROR(L"The servo controller answers at none of its addresses");
        return false;
    }

    const std::wstring l_strHost = l_search.GetHost();
    try {
        net::SocketAddress l_address;
        m_socket.Create();
        net::CBlockingSocket::GetHostByName(l_address, win::text::WideToAnsi(l_strHost).c_str(),
                                            static_cast<unsigned short>(m_nPort));
        m_socket.Connect(l_address);
        // Set only after the socket's Connect has returned, so a failure in any of the steps above
        // leaves it false and becomes the return value.
        m_bConnected = true;
    } catch (net::CBlockingSocketException* p_pEx) {
        p_pEx->Delete();
        // Create may have succeeded before the failure, and the next attempt calls it again on the
        // same socket object.
        m_socket.Cleanup();
        QV_LOG_ERROR(L"Connect failed: " + l_strHost);
    }
    return m_bConnected;
}

void QVElauFirmware::Disconnect() {
    try {
        m_socket.Close();
    } catch (net::CBlockingSocketException* p_pEx) {
        // The exception arrives as a pointer, so its message is read before Delete.
        QV_LOG_ERROR(SocketError(p_pEx));
        p_pEx->Delete();
        SetError(kElauNetworkError);
    } catch (...) {
        QV_LOG_ERROR(L"Unknown exception!");
        SetError(kElauNetworkError);
    }
    // Cleared even when closing failed; otherwise the next Connect would return at once with the
    // old connection.
    m_bConnected = false;
}

ElauQueryReply QVElauFirmware::SendQuery(std::uint16_t p_nObject, std::uint32_t p_nParam1,
                                         std::uint32_t p_nParam2) {
    ElauQueryReply l_reply;
    // A fresh reply has received nothing and therefore reads as invalid, which is how each failure
    // in this method is reported.
    if (!m_socket.GetSocket()) return l_reply;
    // One time-out for the whole exchange, however the reply is cut into pieces.
    const auto l_deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(m_nQueryTimeoutSeconds);
    // The rest is rounded up, so 0 means that the deadline has passed: with 0.4 seconds left the
    // receive still gets 1. Rounding down would give up with almost a second to go; rounding up
    // can overrun the deadline by less than a second.
    const auto l_secondsLeft = [&]() {
        const auto l_left = l_deadline - std::chrono::steady_clock::now();
        return static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::seconds>(l_left).count()));
    };
    try {
        const ElauQueryRequest l_request(p_nObject, p_nParam1, p_nParam2);
        m_socket.Write(l_request.Bytes().data(), static_cast<int>(ElauQueryRequest::kSize),
                       m_nQueryTimeoutSeconds);
        char l_buffer[ElauQueryReply::kSize];
        while (l_reply.Missing() > 0) {
            const int l_nSeconds = l_secondsLeft();
            // Thrown as a pointer so that the handler below treats it like a time-out of the
            // socket itself.
            if (l_nSeconds == 0) throw new net::CBlockingSocketException("Receive timeout");
            // Asking for no more than Missing() keeps the bytes within l_buffer and leaves surplus
            // ones in the socket, where MoreBytesWaiting can find them.
            const int l_n =
                m_socket.Receive(l_buffer, static_cast<int>(l_reply.Missing()), l_nSeconds);
            if (l_n == 0) break;
            l_reply.Add(l_buffer, static_cast<size_t>(l_n));
        }
        if (l_reply.Missing() > 0) {
            QV_LOG_ERROR(L"The controller's reply ended after " +
                         std::to_wstring(l_reply.Received()) + L" bytes");
            return ElauQueryReply();
        }
        if (MoreBytesWaiting(m_socket.GetSocket())) {
            QV_LOG_ERROR(L"The controller's reply is longer than a reply");
            return ElauQueryReply();
        }
    } catch (net::CBlockingSocketException* p_pEx) {
        p_pEx->Delete();
        // A new reply is returned because l_reply may already hold part of the bytes.
        return ElauQueryReply();
    } catch (...) {
        QV_LOG_ERROR(L"Unknown exception!");
        return ElauQueryReply();
    }
    return l_reply;
}

// A true result does not promise a valid reply: after four queries without one it still returns
// true, and the caller has to ask IsValid. False means only that a reconnect failed and the error
// is set.
bool QVElauFirmware::QueryWithRetries(std::uint16_t p_nObject, std::uint32_t p_nParam1,
                                      std::uint32_t p_nParam2, std::uint32_t p_nFailure,
                                      ElauQueryReply& p_reply) {
    p_reply = SendQuery(p_nObject, p_nParam1, p_nParam2);
    for (int l_nTries = 1; !p_reply.IsValid() && l_nTries < kQueryTries; ++l_nTries) {
        win::Sleep(kRetryWaitMs);
        // A new connection is opened for each further try, so late or surplus bytes of the
        // previous reply cannot be read as the start of the next one.
        Disconnect();
        if (!Connect()) {
            SetError(p_nFailure);
            return false;
        }
        p_reply = SendQuery(p_nObject, p_nParam1, p_nParam2);
    }
    return true;
}

void QVElauFirmware::ReadCurrentFirmwareFromDrives() {
    if (!Connect()) {
        SetError(kElauNoConnection);
        return;
    }
    ElauQueryReply l_reply;
    if (!QueryWithRetries(ControllerObject(m_strControllerType), kControllerParam1,
                          kControllerParam2, kElauNoConnection, l_reply))
        return;
    if (!l_reply.IsValid()) {
        Disconnect();
        SetError(kElauControllerNoReply);
        return;
    }
    m_currentControllerVersion = VersionOfText(l_reply.GetText(), L'V');
    QV_LOG_NAMED_VALUE(1, L"CurrentControllerVersion", m_currentControllerVersion.ToString());

    std::uint32_t l_nCount = 0;
    // The counter is wider than the 16-bit object number and is narrowed only for the query.
    // Skipped drives use up an object but no place: if 0x8302 is virtual, 0x8301 and 0x8303 become
    // drives 0 and 1.
    for (std::uint32_t l_nObject = kFirstDriveObject;
         l_nCount < kMaxDrives && l_nObject <= kLastDriveObject; ++l_nObject) {
        if (!QueryWithRetries(static_cast<std::uint16_t>(l_nObject), kDriveParam1, kDriveParam2,
                              kElauDriveNoReply, l_reply))
            return;
        // No valid answer is the normal end of the list and sets no error. It is reached only
        // after all four queries, with a wait of a second before each of the last three.
        if (!l_reply.IsValid()) break;
        // Lower case lets the two words below be found in any spelling, and it is why the letter
        // dropped from the version is L'v' here.
        const std::wstring l_strText = win::text::ToLower(l_reply.GetText());
        if (l_strText.empty()) break;
        if (l_strText.find(L"virtual") != std::wstring::npos ||
            l_strText.find(L"disabled") != std::wstring::npos)
            continue;
        QV_LOG_NAMED_VALUE(1, (L"MC_FULL" + std::to_wstring(l_nCount)).c_str(), l_strText);
        m_driveVersions[l_nCount] = VersionOfText(l_strText, L'v');
        QV_LOG_NAMED_VALUE(1, (L"MC" + std::to_wstring(l_nCount)).c_str(),
                           m_driveVersions[l_nCount].ToString());
        ++l_nCount;
    }
    // Stored only once the loop has ended, so a failed reconnect leaves the earlier count; on a
    // first run that is kNotRead, which GetDriveCount reports as 0.
    m_nDriveCount = l_nCount;
    QV_LOG_NAMED_VALUE(1, L"CntMC", m_nDriveCount);
}
