#pragma once
// One logon to a share of a server with the share's own user and password: it first checks
// with an ICMP echo that the server answers, then adds a network use for the share, so that the
// share's files are reachable by their UNC path. The profile sections use the process-wide five
// (g_ServerConnections); the cell-controller client holds one of its own.
//
//   Wiren::QVServerConnection l_connection;
//   l_connection.SetServer(L"10.10.10.20");      // with or without leading backslashes
//   l_connection.SetPath(L"backup\\m1");
//   l_connection.SetUsername(L"backup");
//   l_connection.SetPassword(l_strPassword);     // kept in memory only, never logged
//   if (l_connection.Connect()) l_strRoot = l_connection.GetRemoteName(); //
//   \\10.10.10.20\backup\m1
//
// Only a use this object added is removed (Disconnect, the destructor, a second Connect), so a
// failed logon never ends another's connection nor closes its files. Used on the user-interface
// thread only.

#include <string>

namespace Wiren {

class QVServerConnection {
public:
    QVServerConnection() = default;
    // Disconnect.
    ~QVServerConnection();
    QVServerConnection(const QVServerConnection&) = delete;
    QVServerConnection& operator=(const QVServerConnection&) = delete;

    void SetServer(const std::wstring& p_strServer) { m_strServer = p_strServer; }
    void SetPath(const std::wstring& p_strPath) { m_strSharePath = p_strPath; }
    void SetUsername(const std::wstring& p_strUsername) { m_strUsername = p_strUsername; }
    void SetPassword(const std::wstring& p_strPassword) { m_strPassword = p_strPassword; }

    // Pings the server (5000 ms, 32 bytes); when it answers, builds the remote name and adds
    // the use. True when the logon succeeded; a server that does not answer is not tried.
    bool Connect();
    // The UNC name that the last Connect built.
    const std::wstring& GetRemoteName() const { return m_strRemoteName; }
    // Removes the use this object added (at the strongest force, which closes files still open
    // on it); true when one was removed.
    bool Disconnect();
    bool IsConnected() const { return m_bConnected; }

    // The server with backslashes put in front until it begins with two, a backslash and the
    // path, without trailing backslashes: "srv" and "backup\m1" give "\\srv\backup\m1".
    static std::wstring BuildRemoteName(const std::wstring& p_strServer,
                                        const std::wstring& p_strPath);

private:
    std::wstring m_strPassword;
    std::wstring m_strServer;
    std::wstring m_strUsername;
    std::wstring m_strSharePath;
    std::wstring m_strRemoteName;
    bool m_bConnected = false;
    std::wstring m_strAdded; // the remote name of the use this object holds; empty: none
};

constexpr int kServerConnectionSlots = 5;
// The process-wide five of the profile sections; each disconnects at process exit.
extern QVServerConnection g_ServerConnections[kServerConnectionSlots];

} // namespace Wiren
