// Connections to shares: NetUseAdd's answers, UNC paths reachable only while connected, open
// files against the end of a connection, and a boot.

#include "win/net/NetUse.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/machine/Boot.h"
#include "win/net/NetworkState.h"

#include <gtest/gtest.h>

#include <string>

using namespace win;

namespace {

// Both shares with a logon sit on one server, so a test can run into the rule of one user per
// server. The fixture also writes to \\FILESRV\Open, which has no section here, and its file is
// reachable without a connection.
const char* const kShares = "[Share \\\\FILESRV\\Backup]\n"
                            "User=backup\n"
                            "Password=s3cret\n"
                            "[Share \\\\FILESRV\\Other]\n"
                            "User=other\n"
                            "Password=pw2\n";

class NetUseTest : public ::testing::Test {
protected:
    NetUseTest() : m_machine(kShares) {
        // The files are written through the machine while no use exists, so setting up needs no
        // connection and leaves none behind.
        m_machine.WriteFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", "backup");
        m_machine.WriteFile(L"\\\\FILESRV\\Other\\o.txt", "other");
        m_machine.WriteFile(L"\\\\FILESRV\\Open\\b.txt", "open");
    }

    // Fills a level 2 structure and returns NetUseAdd's answer. With p_nLevel 1 the same structure
    // is passed, so such a case tests the level number alone.
    static DWORD Use(const std::wstring& p_strRemote, const wchar_t* p_pszUser,
                     const wchar_t* p_pszPassword, DWORD p_nLevel = 2,
                     DWORD* p_pParmErr = nullptr) {
        // The zeroed structure leaves the local device null, which asks for a connection without a
        // drive letter.
        USE_INFO_2 l_info{};
        l_info.ui2_remote = const_cast<wchar_t*>(p_strRemote.c_str());
        l_info.ui2_username = const_cast<wchar_t*>(p_pszUser);
        l_info.ui2_password = const_cast<wchar_t*>(p_pszPassword);
        l_info.ui2_usecount = 1;
        return NetUseAdd(nullptr, p_nLevel, reinterpret_cast<BYTE*>(&l_info), p_pParmErr);
    }

    // Makes no call after GetFileAttributes, so a test can read GetLastError for the reason right
    // after a false answer.
    static bool Reachable(const wchar_t* p_pszPath) {
        return GetFileAttributes(p_pszPath) != INVALID_FILE_ATTRIBUTES;
    }

    qvtest::TestMachine m_machine;
};

} // namespace

TEST_F(NetUseTest, AnswersAsWindowsDoes) {
    struct Case {
        std::wstring remote;
        const wchar_t* user;
        const wchar_t* password;
        DWORD level;
        DWORD result;
    };
    // The rows run in order on one machine. The failed rows before the first success leave no
    // connection; that success, as user backup, then makes the right logon for Other a conflict,
    // while Open passes under the same user. The success row also shows that case is ignored in
    // the share and the user, the domain is dropped and a final backslash is cut, whereas the
    // password S3CRET fails on case. The name with 300 x's has 317 characters and fails as a bad
    // parameter, not as a missing folder like m2.
    const Case l_cases[] = {
        {L"\\\\FILESRV\\Backup", L"backup", L"s3cret", 1, ERROR_INVALID_LEVEL},
        {L"", L"backup", L"s3cret", 2, ERROR_INVALID_PARAMETER},
        {L"\\\\FILESRV\\Backup\\" + std::wstring(300, L'x'), L"backup", L"s3cret", 2,
         ERROR_INVALID_PARAMETER},
        // Names that are no share, or not there.
        {L"\\\\NOSRV\\Backup", L"backup", L"s3cret", 2, ERROR_BAD_NETPATH},
        {L"\\\\FILESRV\\Nope", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        {L"\\\\FILESRV", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        {L"\\\\FILESRV\\\\Backup", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        {L"\\\\FILESRV\\Backup\\..\\Other", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        {L"C:\\Temp", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        {L"\\\\FILESRV\\Backup\\m2", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        {L"\\\\FILESRV\\Backup\\m1\\a.txt", L"backup", L"s3cret", 2, ERROR_BAD_NET_NAME},
        // The share's logon.
        {L"\\\\FILESRV\\Backup", L"backup", L"S3CRET", 2, ERROR_LOGON_FAILURE},
        {L"\\\\FILESRV\\Backup", L"guest", L"s3cret", 2, ERROR_LOGON_FAILURE},
        {L"\\\\FILESRV\\Backup", nullptr, nullptr, 2, ERROR_LOGON_FAILURE}, // the logged-on user
        {L"\\\\filesrv\\backup\\M1\\", L"PLANT\\Backup", L"s3cret", 2, ERROR_SUCCESS},
        // One user per server for the session.
        {L"\\\\FILESRV\\Other", L"other", L"pw2", 2, ERROR_SESSION_CREDENTIAL_CONFLICT},
        {L"\\\\FILESRV\\Open", L"backup", L"", 2, ERROR_SUCCESS},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(Use(c.remote, c.user, c.password, c.level), c.result)
            << text::WideToUtf8(c.remote.substr(0, 40));
    // The last argument reports which member was wrong, here the remote name.
    DWORD l_nParmErr = 0;
    EXPECT_EQ(Use(L"", L"backup", L"s3cret", 2, &l_nParmErr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(l_nParmErr, USE_REMOTE_PARMNUM);

    auto l_connections = net::ShareConnections();
    // Two rows succeeded, so two entries stand in the order they were made. The check stops the
    // test here because the next lines index the list.
    ASSERT_EQ(l_connections.size(), 2u);
    // The list keeps the case the caller gave but not the final backslash, and the user without
    // PLANT.
    EXPECT_EQ(l_connections[0].strRemote, L"\\\\filesrv\\backup\\M1");
    EXPECT_EQ(l_connections[0].strUser, L"Backup");
    EXPECT_EQ(l_connections[1].strRemote, L"\\\\FILESRV\\Open");
}

TEST_F(NetUseTest, APathIsReachableOnlyWhileAUseHoldsItsShare) {
    EXPECT_FALSE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
    // The share's file exists, yet the answer is a refusal and not a missing path.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Reachable(L"\\\\FILESRV\\Open\\b.txt")); // an open share needs no connection

    // A use of a folder below the share connects the share; two uses need two removals.
    ASSERT_EQ(Use(L"\\\\FILESRV\\Backup\\m1", L"backup", L"s3cret"), ERROR_SUCCESS);
    // The repeated use is no error; it raises the count for this name to two.
    ASSERT_EQ(Use(L"\\\\FILESRV\\Backup\\m1", L"backup", L"s3cret"), ERROR_SUCCESS);
    EXPECT_TRUE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
    EXPECT_FALSE(Reachable(L"\\\\FILESRV\\Other\\o.txt"));
    // Removal goes by the name that was connected. The use is of the folder m1, so the share's own
    // name finds nothing, although the share is reachable through it.
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup", USE_NOFORCE), NERR_UseNotFound);
    // The name matches despite its case and final backslash. The count falls from two to one, so
    // the file stays reachable until the second removal.
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\filesrv\\backup\\M1\\", USE_NOFORCE), NERR_Success);
    EXPECT_TRUE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup\\m1", USE_NOFORCE), NERR_Success);
    EXPECT_FALSE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup\\m1", USE_NOFORCE), NERR_UseNotFound);
    EXPECT_EQ(NetUseDel(nullptr, L"", USE_NOFORCE), NERR_UseNotFound);
    // No use of m1 is left, yet the answer is not NERR_UseNotFound: a force level above
    // USE_LOTS_OF_FORCE (2) is refused before the name is looked up.
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup\\m1", 3), ERROR_INVALID_PARAMETER);

    // With the server free again, the other user may connect.
    EXPECT_EQ(Use(L"\\\\FILESRV\\Other", L"other", L"pw2"), ERROR_SUCCESS);
    EXPECT_TRUE(Reachable(L"\\\\FILESRV\\Other\\o.txt"));
}

// Walks one open handle through the three force levels: the first two leave the connection and the
// handle intact, the last ends both.
TEST_F(NetUseTest, OpenFilesHoldTheConnectionUntilItIsForced) {
    ASSERT_EQ(Use(L"\\\\FILESRV\\Backup", L"backup", L"s3cret"), ERROR_SUCCESS);
    HANDLE l_h = CreateFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup", USE_NOFORCE), ERROR_OPEN_FILES);
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup", USE_FORCE), ERROR_OPEN_FILES);
    char l_buf[16] = {};
    DWORD l_nRead = 0;
    // The handle must still read after two refused removals; three bytes of "backup" give "bac".
    EXPECT_TRUE(ReadFile(l_h, l_buf, 3, &l_nRead, nullptr));
    EXPECT_EQ(std::string(l_buf, l_nRead), "bac");

    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup", USE_LOTS_OF_FORCE), NERR_Success);
    // The handle is now cut off from its file but still has to be closed, which succeeds further
    // down.
    EXPECT_FALSE(ReadFile(l_h, l_buf, 3, &l_nRead, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NETNAME_DELETED);
    // A new connection does not bring the old handle back.
    ASSERT_EQ(Use(L"\\\\FILESRV\\Backup", L"backup", L"s3cret"), ERROR_SUCCESS);
    EXPECT_FALSE(ReadFile(l_h, l_buf, 3, &l_nRead, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NETNAME_DELETED);
    EXPECT_TRUE(CloseHandle(l_h));
    // Without files open, the use ends without force.
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup", USE_NOFORCE), NERR_Success);
}

TEST_F(NetUseTest, ABootEndsEveryConnectionAndTheAddedAddresses) {
    ASSERT_EQ(Use(L"\\\\FILESRV\\Backup", L"backup", L"s3cret"), ERROR_SUCCESS);
    net::LiveAddress l_live;
    l_live.strAddress = L"172.16.17.200";
    l_live.strMask = L"255.255.255.0";
    // Returns 0 and fills nContext, the value by which RemoveLiveAddress finds the address again.
    // The second add of the same address fails and leaves the list at one entry.
    ASSERT_EQ(net::AddLiveAddress(l_live), 0u);
    EXPECT_NE(l_live.nContext, 0u);
    EXPECT_EQ(net::AddLiveAddress(l_live), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(net::LiveAddresses().size(), 1u);

    EXPECT_EQ(machine::Boot(), 0u);
    EXPECT_TRUE(net::ShareConnections().empty());
    EXPECT_TRUE(net::LiveAddresses().empty());
    EXPECT_FALSE(Reachable(L"\\\\FILESRV\\Backup\\m1\\a.txt"));
    // The context was valid before the boot; with the address gone it names nothing.
    EXPECT_EQ(net::RemoveLiveAddress(l_live.nContext), ERROR_INVALID_PARAMETER);
}
