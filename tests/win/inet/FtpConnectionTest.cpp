// The internet classes against a real FTP server behind the machine's address map: the remote
// folder kept across calls, the server's refusals with their replies, and a connection that the
// server drops staying dropped.

#include "tests/support/FtpPeer.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/inet/FtpFileFind.h"
#include "win/inet/InternetSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qvtest::FtpPeer;

// Reads a file directly on the host, past the machine. A missing file gives an empty string, so a
// comparison with expected contents fails without a separate check.
std::string ReadHost(const std::string& p_strPath) {
    std::ifstream l_in(p_strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(l_in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because a stream doesn't make them. The temporary stream
// closes at the end of the statement, so the bytes are in the file before the server is asked for
// it.
void WriteHost(const std::string& p_strPath, const std::string& p_strBytes) {
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary) << p_strBytes;
}

// Returns the server's last reply text, or an empty string when the call fails, for instance
// because the reply doesn't fit in 512 characters.
std::wstring LastResponse() {
    wchar_t l_sz[512];
    win::DWORD l_n = 512, l_dwError = 0;
    return win::InternetGetLastResponseInfo(&l_dwError, l_sz, &l_n) ? l_sz : L"";
}

// A device at 10.10.10.1 serving <temp>/site, its login folder /home/ftp.
class FtpConnectionTest : public ::testing::Test {
protected:
    // Sets up a server and the machine that reaches it, and must run before Connect. A test may
    // call it again: the old machine goes first, then the server is replaced, and the new machine
    // is built last because its settings come from the running server.
    void Start(FtpPeer::Options p_options = FtpPeer::Options()) {
        if (p_options.strLoginDir.empty()) p_options.strLoginDir = "/home/ftp";
        std::filesystem::create_directories(Site() + p_options.strLoginDir);
        m_pMachine.reset(); // one machine attached at a time
        m_pPeer = std::make_unique<FtpPeer>(Site(), "plc", "s3cret!", p_options);
        // The extra line maps a second address whose connections are dropped, which the timeout
        // case uses.
        m_pMachine = std::make_unique<qvtest::TestMachine>(m_pPeer->NetworkIni("10.10.10.1") +
                                                           "10.10.10.9:21=drop\n");
    }
    // Wraps the connection in a unique_ptr so that it is deleted when the test ends or resets it.
    // The last argument asks for passive mode. A failed connection doesn't return null but throws
    // a CInternetException pointer, which the catcher has to Delete.
    std::unique_ptr<win::CFtpConnection> Connect() {
        return std::unique_ptr<win::CFtpConnection>(
            m_session.GetFtpConnection(L"10.10.10.1", L"plc", L"s3cret!", 21, win::TRUE));
    }
    std::string Site() const { return m_dir.Path() + "/site"; }
    // Counts the commands that begin with the given text, so "CWD" also finds "CWD firmware".
    // Comparing rfind from position 0 with 0 tests the beginning only.
    int Count(const std::string& p_strCommandStart) const {
        const auto l_commands = m_pPeer->Commands();
        return static_cast<int>(
            std::count_if(l_commands.begin(), l_commands.end(), [&](const std::string& l_str) {
                return l_str.rfind(p_strCommandStart, 0) == 0;
            }));
    }

    // Members are destroyed in reverse order: the session first, then the machine, then the
    // server, and the folder that the server serves last. Keep this order when adding members.
    qvtest::TempDir m_dir;
    std::unique_ptr<FtpPeer> m_pPeer;
    std::unique_ptr<qvtest::TestMachine> m_pMachine;
    win::CInternetSession m_session{L"Quovane", 1};
};

TEST_F(FtpConnectionTest, TheRemoteFolderMovesWithSetCurrentDirectoryAndNamesAreTakenInIt) {
    // Some servers end the folder in their PWD reply with a slash and some don't. Both must work,
    // as names are joined to that folder.
    for (bool l_bSlash : {false, true}) {
        SCOPED_TRACE(l_bSlash ? "PWD with a trailing slash" : "PWD without");
        FtpPeer::Options l_options;
        l_options.bPwdSlash = l_bSlash;
        Start(l_options);
        // Two files share one name but differ in contents, so the downloaded text shows which
        // folder the name was taken in.
        WriteHost(Site() + "/home/ftp/firmware/drive.bin", "new firmware");
        WriteHost(Site() + "/home/ftp/drive.bin", "login folder's");
        m_pMachine->WriteFile(L"C:\\Temp\\up.txt", "uploaded");
        auto l_pFtp = Connect();

        std::wstring l_strDir;
        ASSERT_TRUE(l_pFtp->GetCurrentDirectory(l_strDir));
        EXPECT_EQ(l_strDir, l_bSlash ? L"/home/ftp/" : L"/home/ftp");
        ASSERT_TRUE(l_pFtp->SetCurrentDirectory(L"firmware"));
        ASSERT_TRUE(l_pFtp->GetCurrentDirectory(l_strDir));
        EXPECT_EQ(l_strDir, l_bSlash ? L"/home/ftp/firmware/" : L"/home/ftp/firmware");

        ASSERT_TRUE(l_pFtp->GetFile(L"drive.bin", L"C:\\Temp\\drive.bin", win::FALSE));
        EXPECT_EQ(m_pMachine->ReadFile(L"C:\\Temp\\drive.bin"), "new firmware");
        // The upload and the rename give bare names as well; the result is looked up on the host
        // inside firmware to show that both followed the current folder.
        ASSERT_TRUE(l_pFtp->PutFile(L"C:\\Temp\\up.txt", L"up.tmp"));
        ASSERT_TRUE(l_pFtp->Rename(L"up.tmp", L"up.txt"));
        EXPECT_EQ(ReadHost(Site() + "/home/ftp/firmware/up.txt"), "uploaded");
        ASSERT_TRUE(l_pFtp->Remove(L"drive.bin"));
        EXPECT_FALSE(std::filesystem::exists(Site() + "/home/ftp/firmware/drive.bin"));
        // The namesake in the login folder must survive the delete that was meant for firmware.
        EXPECT_TRUE(std::filesystem::exists(Site() + "/home/ftp/drive.bin"));
        ASSERT_TRUE(l_pFtp->SetCurrentDirectory(L".."));
        ASSERT_TRUE(l_pFtp->GetFile(L"drive.bin", L"C:\\Temp\\drive.bin", win::FALSE));
        EXPECT_EQ(m_pMachine->ReadFile(L"C:\\Temp\\drive.bin"), "login folder's");
        EXPECT_TRUE(l_pFtp->Command(L"NOOP"));

        // One logon, and no folder change but the caller's own.
        EXPECT_EQ(m_pPeer->Logons(), 1);
        // The two changes are "firmware" and "..". A higher count would mean that the transfers
        // changed folders on their own.
        EXPECT_EQ(Count("CWD"), 2);
        // The connection is closed before its site is removed, so the second pass starts with a
        // new server and an empty site.
        l_pFtp.reset();
        std::filesystem::remove_all(Site());
    }
}

TEST_F(FtpConnectionTest, ConnectFailuresThrowTheirWinInetCodes) {
    FtpPeer::Options l_garbage;
    // The FTP reply 257 carries the folder in quotes. Without them no current folder can be taken
    // from it, and the connection has to fail even though the logon worked.
    l_garbage.strPwdReply = "257 somewhere, no quotes";
    // Each row changes one thing from a working connection: the server, the password or the reply
    // to PWD.
    struct Case {
        const wchar_t* server;
        const wchar_t* password;
        bool garbagePwd;
        win::DWORD code;
    } const kCases[] = {
        {L"10.10.10.2", L"s3cret!", false, win::ERROR_INTERNET_CANNOT_CONNECT}, // nothing there
        {L"10.10.10.9", L"s3cret!", false, win::ERROR_INTERNET_TIMEOUT},        // never answers
        {L"plc-host", L"s3cret!", false, win::ERROR_INTERNET_NAME_NOT_RESOLVED},
        {L"10.10.10.1", L"wrong-pass", false, win::ERROR_INTERNET_LOGIN_FAILURE},
        {L"10.10.10.1", L"s3cret!", true, win::ERROR_INTERNET_EXTENDED_ERROR},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        Start(c.garbagePwd ? l_garbage : FtpPeer::Options());
        win::DWORD l_dwCaught = 0;
        std::wstring l_strText;
        try {
            // The result is deleted at once in case a connection is made after all. The caught
            // code then stays 0 and the comparison below fails.
            delete m_session.GetFtpConnection(c.server, L"plc", c.password, 21, win::TRUE);
        } catch (win::CInternetException* l_pEx) {
            // The code and the text are copied out before Delete, as the exception object can't be
            // used after it.
            l_dwCaught = l_pEx->m_dwError;
            l_strText = l_pEx->ErrorMessage();
            l_pEx->Delete();
        }
        EXPECT_EQ(l_dwCaught, c.code);
        EXPECT_FALSE(l_strText.empty());
        // Error texts tend to end up in logs and message boxes, so neither the exception's text
        // nor the stored reply may contain the password.
        EXPECT_EQ(l_strText.find(c.password), std::wstring::npos);
        EXPECT_EQ(LastResponse().find(c.password), std::wstring::npos);
        // With an extended error, the server's own words are the message.
        if (c.garbagePwd) {
            EXPECT_EQ(l_strText, L"257 somewhere, no quotes");
        }
    }
}

// A passive reply that names another host: the data connection still goes to the server the
// map reached, never to the address the reply names.
TEST_F(FtpConnectionTest, TheDataConnectionGoesToTheServerWhateverPasvNames) {
    FtpPeer::Options l_options;
    l_options.strPassiveHost = "192.0.2.10";
    Start(l_options);
    WriteHost(Site() + "/home/ftp/drive.bin", "firmware");
    auto l_pFtp = Connect();
    ASSERT_TRUE(l_pFtp->GetFile(L"drive.bin", L"C:\\Temp\\drive.bin", win::FALSE));
    EXPECT_EQ(m_pMachine->ReadFile(L"C:\\Temp\\drive.bin"), "firmware");
    // Makes sure a passive reply was really requested; otherwise the download would say nothing
    // about how the named host is treated.
    EXPECT_GE(Count("PASV"), 1);
}

// A proxy named by the host's environment is never used: it would be reached past the
// address map (its name even looked up on the host's network).
TEST_F(FtpConnectionTest, TheHostsProxySettingsAreIgnored) {
    Start();
    WriteHost(Site() + "/home/ftp/drive.bin", "firmware");
    const char* const kVariables[] = {"ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"};
    // A null pointer records that a variable was not set, which differs from one set to an empty
    // value, and lets the cleanup restore either state.
    std::vector<std::pair<std::string, std::unique_ptr<std::string>>> l_saved;
    for (const char* l_pszName : kVariables) {
        const char* l_pszOld = std::getenv(l_pszName);
        // The old value is copied because the pointer from getenv may no longer be valid once
        // setenv changes the variable.
        l_saved.emplace_back(l_pszName,
                             l_pszOld ? std::make_unique<std::string>(l_pszOld) : nullptr);
        // A loopback port nothing listens on: a connection made to it fails.
        setenv(l_pszName, "http://127.0.0.1:1", 1);
    }
    std::unique_ptr<win::CFtpConnection> l_pFtp;
    bool l_bGot = false;
    // An exception is caught here so that the environment is restored on this path as well. The
    // checks come after the cleanup for the same reason: later tests in this process must not see
    // the changed variables.
    try {
        l_pFtp = Connect();
        l_bGot = l_pFtp->GetFile(L"drive.bin", L"C:\\Temp\\drive.bin", win::FALSE);
    } catch (win::CInternetException* l_pEx) {
        l_pEx->Delete();
    }
    l_pFtp.reset();
    for (const auto& l_var : l_saved) {
        if (l_var.second)
            setenv(l_var.first.c_str(), l_var.second->c_str(), 1);
        else
            unsetenv(l_var.first.c_str());
    }
    EXPECT_TRUE(l_bGot);
    EXPECT_EQ(m_pMachine->ReadFile(L"C:\\Temp\\drive.bin"), "firmware");
    // One logon at the test server shows that the connection reached it directly.
    EXPECT_EQ(m_pPeer->Logons(), 1);
}

TEST_F(FtpConnectionTest, RefusedCommandsFailWithTheServersReplyAndKeepTheConnection) {
    FtpPeer::Options l_options;
    l_options.bListOnly = true; // refuses a rename onto an existing file
    Start(l_options);
    WriteHost(Site() + "/home/ftp/a.txt", "a");
    WriteHost(Site() + "/home/ftp/b.txt", "b");
    // The file stands in the way of both downloads below, one refused by the server and one by the
    // local fail-if-exists flag, and it must survive both.
    m_pMachine->WriteFile(L"C:\\Temp\\old.txt", "old local copy");
    auto l_pFtp = Connect();

    EXPECT_FALSE(l_pFtp->SetCurrentDirectory(L"missing"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INTERNET_EXTENDED_ERROR);
    // The reply code is compared alone because the wording after it is up to the server.
    EXPECT_EQ(LastResponse().substr(0, 3), L"550");
    EXPECT_FALSE(l_pFtp->GetFile(L"missing.txt", L"C:\\Temp\\old.txt", win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_EQ(m_pMachine->ReadFile(L"C:\\Temp\\old.txt"), "old local copy");
    EXPECT_FALSE(l_pFtp->GetFile(L"a.txt", L"C:\\Temp\\old.txt", win::TRUE));
    // This refusal is local, so it gives a file error and not a server reply.
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
    EXPECT_FALSE(l_pFtp->Rename(L"a.txt", L"b.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_EQ(LastResponse(), L"550 Cannot create a file when that file already exists.");
    EXPECT_FALSE(l_pFtp->Remove(L"missing.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INTERNET_EXTENDED_ERROR);

    // A name that would smuggle a second command in is never sent.
    EXPECT_FALSE(l_pFtp->SetCurrentDirectory(L"x\r\nDELE a.txt"));
    // A line break ends an FTP command, so the text after it would run as a DELE of its own. The
    // name is refused as a bad parameter, and a.txt is still there afterwards.
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(std::filesystem::exists(Site() + "/home/ftp/a.txt"));

    ASSERT_TRUE(l_pFtp->GetFile(L"a.txt", L"C:\\Temp\\a.txt", win::TRUE));
    EXPECT_EQ(m_pMachine->ReadFile(L"C:\\Temp\\a.txt"), "a");
    // After all the refusals the download still ran on the first logon, so none of them cost the
    // connection.
    EXPECT_EQ(m_pPeer->Logons(), 1);
}

TEST_F(FtpConnectionTest, AConnectionTheServerDroppedStaysDroppedAndIsNeverOpenedAgain) {
    Start();
    WriteHost(Site() + "/home/ftp/a.txt", "a");
    auto l_pFtp = Connect();
    ASSERT_TRUE(l_pFtp->Command(L"NOOP"));
    // The server stays up and only cuts its connections, so reconnecting would work; that makes
    // the unchanged logon count below meaningful.
    m_pPeer->DropConnections();

    EXPECT_FALSE(l_pFtp->Command(L"NOOP"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FTP_DROPPED);
    EXPECT_FALSE(l_pFtp->GetFile(L"a.txt", L"C:\\Temp\\a.txt", win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FTP_DROPPED);
    // The download failed before it made a local file, so no empty a.txt is left behind.
    EXPECT_FALSE(m_pMachine->Exists(L"C:\\Temp\\a.txt"));
    EXPECT_EQ(m_pPeer->Logons(), 1);

    // A new connection is the caller's to make, and works.
    auto l_pAgain = Connect();
    ASSERT_TRUE(l_pAgain->GetFile(L"a.txt", L"C:\\Temp\\a.txt", win::FALSE));
    EXPECT_EQ(m_pPeer->Logons(), 2);
}

TEST_F(FtpConnectionTest, ADownloadCutByTheServersEndRemovesWhatItWrote) {
    FtpPeer::Options l_options;
    // The server holds the transfer after 1000 of the 100000 bytes, which leaves the download
    // unfinished when the server is stopped.
    l_options.nHoldAfterBytes = 1000;
    Start(l_options);
    WriteHost(Site() + "/home/ftp/big.bin", std::string(100000, 'x'));
    auto l_pFtp = Connect();
    // The server goes once the first bytes are in.
    const std::string l_strLocal = m_pMachine->HostPath(L"C:\\Temp\\big.bin");
    // Waits until the local file appears, which shows that the download has begun. It looks up to
    // 1000 times at 10 ms intervals, about ten seconds, and then stops the server anyway, so
    // GetFile isn't left waiting on a held transfer.
    std::thread l_killer([&] {
        for (int l_n = 0; l_n < 1000 && !std::filesystem::exists(l_strLocal); ++l_n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_pPeer->Kill();
    });
    const win::BOOL l_bGot = l_pFtp->GetFile(L"big.bin", L"C:\\Temp\\big.bin", win::FALSE);
    // The code is saved before join and the checks, which could change it.
    const win::DWORD l_dwError = win::GetLastError();
    // The thread uses local variables of this test and has to be joined before they go. A joinable
    // std::thread that is destroyed ends the program.
    l_killer.join();
    EXPECT_FALSE(l_bGot);
    // The break can be noticed as a reset or as a dropped connection, so both codes are accepted.
    EXPECT_TRUE(l_dwError == win::ERROR_INTERNET_CONNECTION_RESET ||
                l_dwError == win::ERROR_FTP_DROPPED)
        << l_dwError;
    EXPECT_FALSE(m_pMachine->Exists(L"C:\\Temp\\big.bin"));
}

// The bool parameter goes into bListOnly, so the same test runs against two kinds of server.
class FtpFileFindTest : public FtpConnectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpFileFindTest, ListsTheCurrentFolderFreshAtEveryFind) {
    FtpPeer::Options l_options;
    l_options.bListOnly = GetParam();
    Start(l_options);
    WriteHost(Site() + "/home/ftp/fw/MC4.bin", "1");
    WriteHost(Site() + "/home/ftp/fw/mc4.ini", "2");
    WriteHost(Site() + "/home/ftp/fw/Sub/x", "3");
    auto l_pFtp = Connect();
    ASSERT_TRUE(l_pFtp->SetCurrentDirectory(L"fw"));

    win::CFtpFileFind l_find(l_pFtp.get());
    std::set<std::wstring> l_files, l_folders;
    // FindNextFile makes an entry current and tells whether another follows. The getters are
    // therefore used after it, and the last entry is still handled in the pass where it returns
    // FALSE.
    for (win::BOOL l_bMore = l_find.FindFile(); l_bMore;) {
        l_bMore = l_find.FindNextFile();
        (l_find.IsDirectory() ? l_folders : l_files).insert(l_find.GetFileName());
    }
    EXPECT_EQ(l_files, (std::set<std::wstring>{L"MC4.bin", L"mc4.ini"}));
    EXPECT_EQ(l_folders, std::set<std::wstring>{L"Sub"});

    // The file is added after the first listing. The next find must show it, so a listing kept
    // from before would fail here.
    WriteHost(Site() + "/home/ftp/fw/MC4.ok", "4");
    std::set<std::wstring> l_matched;
    for (win::BOOL l_bMore = l_find.FindFile(L"mc4.*"); l_bMore;) {
        l_bMore = l_find.FindNextFile();
        l_matched.insert(l_find.GetFileName());
    }
    // The mask is in lower case but also finds the names starting with "MC4", so matching ignores
    // case even though the server's names keep theirs.
    EXPECT_EQ(l_matched, (std::set<std::wstring>{L"MC4.bin", L"mc4.ini", L"MC4.ok"}));
    EXPECT_FALSE(l_find.FindFile(L"*.none"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
}

// Bool() supplies false and true, one run for each kind of listing.
INSTANTIATE_TEST_SUITE_P(MlsdAndList, FtpFileFindTest, ::testing::Bool());

} // namespace
