// Share logons: the remote name, the echo first, the use with the share's own user and
// password, and what Disconnect removes.

#include "network/shares/QVServerConnection.h"
#include "tests/network/NetworkMachine.h"
#include "win/Windows.h"
#include "win/net/NetUse.h"
#include "win/net/NetworkState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Logs on to shares of an emulated network whose hosts, echo answers and share credentials come
// from the ini text here. The fixture puts files on the shares, Fill hands a connection its four
// values, and only then do the tests call Connect and Disconnect. Outcomes are judged from the
// connection's own state and also from the machine's list of share connections, which counts the
// uses of each. The last test works in a forked child, because it needs a process that really
// ends.
const char* const kServer = "[Hosts]\n"
                            "FILESRV=10.10.10.30\n"
                            "[Ping]\n"
                            "10.10.10.30=answer 2\n"
                            "10.10.10.31=silent\n"
                            "[Share \\\\FILESRV\\Backup]\n"
                            "User=backup\n"
                            "Password=s3cret\n"
                            "[Share \\\\10.10.10.31\\Backup]\n"
                            "User=backup\n"
                            "Password=s3cret\n";

class ServerConnectionTest : public ::testing::Test, public qvtest::NetworkMachine {
protected:
    ServerConnectionTest() : qvtest::NetworkMachine(kServer) {
        m_machine.WriteFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", "backup");
        // This share exists and its credentials are right, so only the missing echo can explain a
        // failed Connect to it.
        m_machine.MakeDir(L"\\\\10.10.10.31\\Backup");
    }

    static void Fill(Wiren::QVServerConnection& p_c, const wchar_t* p_pszServer,
                     const wchar_t* p_pszPath, const wchar_t* p_pszUser,
                     const wchar_t* p_pszPassword) {
        p_c.SetServer(p_pszServer);
        p_c.SetPath(p_pszPath);
        p_c.SetUsername(p_pszUser);
        p_c.SetPassword(p_pszPassword);
    }

    // Asks the file system and not the connection object, so it shows what the process can really
    // open.
    static bool Reachable(const wchar_t* p_pszPath) {
        return win::GetFileAttributes(p_pszPath) != win::INVALID_FILE_ATTRIBUTES;
    }
};

} // namespace

TEST(QVServerConnection, BuildsTheRemoteNameAsWindowsNamesAShare) {
    struct Case {
        const wchar_t* server;
        const wchar_t* path;
        const wchar_t* remote;
    };
    // No, one or two leading backslashes on the server all end as two, and trailing ones on the
    // server or the path are dropped. An empty path adds no separator, so "srv" alone ends as
    // \\srv.
    const Case l_cases[] = {
        {L"srv", L"backup\\m1", L"\\\\srv\\backup\\m1"},
        {L"\\srv", L"", L"\\\\srv"},
        {L"\\\\srv", L"", L"\\\\srv"},
        {L"\\\\srv\\", L"backup", L"\\\\srv\\backup"},
        {L"srv", L"backup\\m1\\\\\\", L"\\\\srv\\backup\\m1"},
        {L"srv", L"\\backup", L"\\\\srv\\\\backup"}, // a leading backslash is kept
        {L"10.10.10.30", L"backup", L"\\\\10.10.10.30\\backup"},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(Wiren::QVServerConnection::BuildRemoteName(c.server, c.path), c.remote)
            << win::text::WideToUtf8(c.server) << " " << win::text::WideToUtf8(c.path);
}

TEST_F(ServerConnectionTest, LogsOnWithTheSharesCredentialsAndOffAgain) {
    // Both spellings of the server must lead to the same remote name, and the second pass starts
    // from what the first one's Disconnect left.
    for (const wchar_t* l_pszServer : {L"FILESRV", L"\\\\FILESRV"}) {
        Wiren::QVServerConnection l_c;
        Fill(l_c, l_pszServer, L"Backup\\m1", L"backup", L"s3cret");
        ASSERT_TRUE(l_c.Connect()) << win::text::WideToUtf8(l_pszServer);
        EXPECT_EQ(l_c.GetRemoteName(), L"\\\\FILESRV\\Backup\\m1");
        EXPECT_TRUE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
        // The strongest force: a file still open does not keep the connection.
        win::HANDLE l_h =
            win::CreateFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", win::GENERIC_READ,
                            win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING, 0, nullptr);
        // The file has to be open before Disconnect, or the failing read further down would prove
        // nothing.
        ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
        EXPECT_TRUE(l_c.Disconnect());
        EXPECT_FALSE(l_c.IsConnected());
        EXPECT_FALSE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
        char l_buf[4];
        win::DWORD l_n = 0;
        // The handle outlives the connection, but reading through it now fails with the error for
        // a deleted network name. It still has to be closed.
        EXPECT_FALSE(win::ReadFile(l_h, l_buf, 4, &l_n, nullptr));
        EXPECT_EQ(win::GetLastError(), win::ERROR_NETNAME_DELETED);
        win::CloseHandle(l_h);
        EXPECT_FALSE(l_c.Disconnect()); // nothing left to remove
    }
    EXPECT_TRUE(Logged("Wiren::QVServerConnection::Connect"));
    EXPECT_TRUE(Logged("m_strServer\t\tFILESRV"));
    EXPECT_TRUE(Logged("m_strUsername\t\tbackup"));
    // The right password was used in both passes, so this covers the log of two complete logons.
    EXPECT_FALSE(Logged("s3cret"));
}

TEST_F(ServerConnectionTest, ARefusedOrSilentServerIsNotConnected) {
    Wiren::QVServerConnection l_c;
    Fill(l_c, L"FILESRV", L"Backup", L"backup", L"wrong");
    EXPECT_FALSE(l_c.Connect()); // 1326
    EXPECT_FALSE(l_c.IsConnected());
    // A server that does not answer the echo is not logged on to, though the logon would do.
    Fill(l_c, L"10.10.10.31", L"Backup", L"backup", L"s3cret");
    // Read after the first attempt, so that the 5000 ms measured are the wait for the silent
    // host's echo alone.
    const win::ULONGLONG l_nStart = ClockMs();
    EXPECT_FALSE(l_c.Connect());
    EXPECT_EQ(ClockMs() - l_nStart, 5000u);
    // After a failed echo the remote name is the bare server, without the two backslashes and the
    // path that a logon's name carries.
    EXPECT_EQ(l_c.GetRemoteName(), L"10.10.10.31");
    EXPECT_TRUE(win::net::ShareConnections().empty());
    EXPECT_FALSE(Logged("wrong"));
}

TEST_F(ServerConnectionTest, OnlyItsOwnConnectionIsRemoved) {
    // Someone else holds the share, with a file open on it.
    win::USE_INFO_2 l_info{};
    l_info.ui2_remote = const_cast<wchar_t*>(L"\\\\FILESRV\\Backup");
    l_info.ui2_username = const_cast<wchar_t*>(L"backup");
    l_info.ui2_password = const_cast<wchar_t*>(L"s3cret");
    ASSERT_EQ(win::NetUseAdd(nullptr, 2, reinterpret_cast<win::BYTE*>(&l_info), nullptr), 0u);
    win::HANDLE l_h =
        win::CreateFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", win::GENERIC_READ, win::FILE_SHARE_READ,
                        nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
    {
        // The scope closes before the file is read, so the read also covers what the destructor
        // does after a failed Connect.
        Wiren::QVServerConnection l_c;
        Fill(l_c, L"FILESRV", L"Backup", L"service", L"x");
        EXPECT_FALSE(l_c.Connect()); // 1219: another user holds the server
        EXPECT_FALSE(l_c.Disconnect());
    }
    char l_buf[6];
    win::DWORD l_n = 0;
    // All six bytes of "backup" still arrive, so neither the failed logon nor the Disconnect
    // touched the other user's connection.
    EXPECT_TRUE(win::ReadFile(l_h, l_buf, 6, &l_n, nullptr));
    win::CloseHandle(l_h);
    ASSERT_EQ(win::net::ShareConnections().size(), 1u);

    // A second Connect gives up the first one's use instead of holding two.
    {
        Wiren::QVServerConnection l_c;
        Fill(l_c, L"FILESRV", L"Backup", L"backup", L"s3cret");
        ASSERT_TRUE(l_c.Connect());
        ASSERT_TRUE(l_c.Connect());
        auto l_connections = win::net::ShareConnections();
        ASSERT_EQ(l_connections.size(), 1u);
        // One use comes from NetUseAdd above and one from this object. Had the second Connect kept
        // the first one's use, the count would be 3.
        EXPECT_EQ(l_connections[0].nUses, 2u); // the other's and this one's
    }
    ASSERT_EQ(win::net::ShareConnections().size(), 1u);
    // Disconnect was not called, so it was the destructor that took the count from 2 back to 1,
    // leaving the other's use in place.
    EXPECT_EQ(win::net::ShareConnections()[0].nUses, 1u);
}

TEST_F(ServerConnectionTest, TheProcessWideFiveDisconnectWhenTheProgramEnds) {
    // A child connects through the first slot and leaves through the program's real teardown.
    pid_t l_pid = ::fork();
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        Wiren::QVServerConnection& l_slot = Wiren::g_ServerConnections[0];
        Fill(l_slot, L"FILESRV", L"Backup", L"backup", L"s3cret");
        // _exit skips static destructors and exit handlers, so a failed setup is reported as 3
        // without running the teardown under test.
        if (!l_slot.Connect() || win::net::ShareConnections().size() != 1) ::_exit(3);
        // std::exit runs the destructors of static objects, which is the teardown meant here. It
        // does not unwind the stack, so the fixture is not destroyed in the child.
        std::exit(0);
    }
    int l_nStatus = 0;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    // A crash during the teardown ends the child by a signal, which fails here before an exit code
    // is read.
    ASSERT_TRUE(WIFEXITED(l_nStatus));
    EXPECT_EQ(WEXITSTATUS(l_nStatus), 0);
    EXPECT_TRUE(win::net::ShareConnections().empty());
}
