/*
 * Attaches a server share under its UNC name and detaches it again. Connect pings the host, builds
 * the name and adds the network use; on success it notes the name in m_strAdded. Disconnect works
 * from that note alone, so without a successful logon it removes nothing.
 */
#include "network/shares/QVServerConnection.h"

#include "foundation/log/Log.h"
#include "network/sockets/IcmpPing.h"
#include "win/core/Errors.h"
#include "win/net/NetUse.h"

#include <algorithm>

namespace Wiren {

QVServerConnection g_ServerConnections[kServerConnectionSlots];

namespace {
constexpr win::DWORD kPingTimeoutMs = 5000;
constexpr win::BYTE kPingDataSize = 32;
} // namespace

QVServerConnection::~QVServerConnection() {
    Disconnect();
}

std::wstring QVServerConnection::BuildRemoteName(const std::wstring& p_strServer,
                                                 const std::wstring& p_strPath) {
    // A server "srv" gets two backslashes, "\srv" one and "\\srv" none. Since the text then holds
    // at least two characters, the back() below has something to read.
    std::wstring l_str = p_strServer;
    while (l_str.compare(0, 2, L"\\\\") != 0) l_str.insert(0, 1, L'\\');
    if (l_str.back() != L'\\') l_str += L'\\';
    l_str += p_strPath;
    while (!l_str.empty() && l_str.back() == L'\\') l_str.pop_back();
    return l_str;
}

bool QVServerConnection::Connect() {
    // A second Connect gives up the use the first one made, which would be left behind.
    if (!m_strAdded.empty()) Disconnect();
    // The server may be given as "\\srv"; the echo goes to the host itself.
    const std::wstring l_strHost =
        m_strServer.substr(std::min(m_strServer.find_first_not_of(L'\\'), m_strServer.size()));
    net::IcmpPing::Reply l_reply;
    const bool l_bAnswered = net::IcmpPing::Ping(l_strHost, l_reply, kPingTimeoutMs, kPingDataSize);
    QV_LOG_NAMED_VALUE(5, L"m_strServer", m_strServer);
    QV_LOG_NAMED_VALUE(5, L"m_strUsername", m_strUsername);
    // After an unanswered ping this stays the result, so GetRemoteName then gives the server as it
    // was set, without the share path.
    m_strRemoteName = m_strServer;
    bool l_bConnected = false;
    if (l_bAnswered) {
        try {
            m_strRemoteName = BuildRemoteName(m_strServer, m_strSharePath);
            // The zeroed structure leaves the local device name null, so the use gets no drive
            // letter and is reached by its UNC path only. The text fields want writable pointers,
            // hence the &str[0] form; the strings are members and outlive the call.
            win::USE_INFO_2 l_info{};
            l_info.ui2_remote = &m_strRemoteName[0];
            l_info.ui2_password = &m_strPassword[0];
            l_info.ui2_asg_type = win::USE_DISKDEV;
            l_info.ui2_usecount = 1;
            l_info.ui2_username = &m_strUsername[0];
            win::DWORD l_nParmErr = 0;
            l_bConnected = win::NetUseAdd(nullptr, 2, reinterpret_cast<win::BYTE*>(&l_info),
                                          &l_nParmErr) == win::NERR_Success;
            if (l_bConnected) m_strAdded = m_strRemoteName;
        } catch (...) {
            QV_LOG_ERROR(L"Failure");
            Disconnect();
            l_bConnected = false;
        }
    }
    m_bConnected = l_bConnected;
    return l_bConnected;
}

bool QVServerConnection::Disconnect() {
    bool l_bRemoved = false;
    if (!m_strAdded.empty()) {
        try {
            win::DWORD l_dw = win::NetUseDel(nullptr, m_strAdded.c_str(), win::USE_LOTS_OF_FORCE);
            // Any other error keeps m_strAdded, so that a later Disconnect or the destructor tries
            // the removal again, although IsConnected already answers false.
            l_bRemoved = l_dw == win::NERR_Success;
            // Gone either way: a boot may have ended it.
            if (l_bRemoved || l_dw == win::NERR_UseNotFound) m_strAdded.clear();
        } catch (...) {
            l_bRemoved = false;
        }
    }
    m_bConnected = false;
    return l_bRemoved;
}

} // namespace Wiren
