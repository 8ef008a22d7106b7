// The server shares a section logs on to: the share's own name, its temporary address when
// only that answers (and the section's paths moved to it), five logons at most, a server
// already connected reusing its slot, and DisconnectServers ending them all.

#include "backup/profile/QVMachineDataSection.h"
#include "tests/backup/profile/ProfileMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qvtest::ProfileMachine;

// SRV drops the echo, its temporary address answers; S1..S6 answer under their own names.
std::string Servers() {
    std::string l_str = "[Hosts]\nSRV=10.10.10.30\n"
                        "[Ping]\n10.10.10.30=silent\n10.10.10.31=answer 1\n"
                        "[Share \\\\10.10.10.31\\Backup]\nUser=backup\nPassword=s3cret\n";
    for (int l_n = 1; l_n <= 6; ++l_n) {
        const std::string l_strAddress = "10.10.10.4" + std::to_string(l_n);
        l_str += "[Hosts]\nS" + std::to_string(l_n) + "=" + l_strAddress + "\n[Ping]\n" +
                 l_strAddress + "=answer 1\n[Share \\\\S" + std::to_string(l_n) +
                 "\\Data]\nUser=u\nPassword=p\n";
    }
    return l_str;
}

class ServerLogonTest : public ::testing::Test, public ProfileMachine {
protected:
    // Item 1 is BACKUPSRV; items 2 to 7 are DATA1 to DATA6 on the servers S1 to S6, which is why
    // the names use l_n - 1. CntItems has to match these seven. Server1 is written without leading
    // backslashes and the others with them, so both spellings are in use.
    ServerLogonTest() : ProfileMachine(Servers()) {
        std::string l_str = "[ServerConnections]\r\nCntItems=7\r\nItem1=BACKUPSRV\r\n"
                            "Server1=SRV\r\nDirectory1=Backup\r\nUsername1=backup\r\n"
                            "Password1=s3cret\r\n";
        for (int l_n = 2; l_n <= 7; ++l_n) {
            const std::string l_strN = std::to_string(l_n);
            const std::string l_strS = std::to_string(l_n - 1);
            l_str += "Item" + l_strN + "=DATA" + l_strS + "\r\nServer" + l_strN + "=\\\\S" +
                     l_strS + "\r\nDirectory" + l_strN + "=Data\r\nUsername" + l_strN +
                     "=u\r\nPassword" + l_strN + "=p\r\n";
        }
        Components(l_str);
        m_machine.MakeDir(L"\\\\10.10.10.31\\Backup");
        for (int l_n = 1; l_n <= 6; ++l_n)
            m_machine.MakeDir(L"\\\\S" + std::to_wstring(l_n) + L"\\Data");
    }

    // A share's directory exists from the constructor on, but its attributes can be read only
    // while a logon to it is held. The tests use this to see whether a server is connected.
    static bool Reachable(const std::wstring& p_strPath) {
        return win::GetFileAttributes(p_strPath.c_str()) != win::INVALID_FILE_ATTRIBUTES;
    }
};

TEST_F(ServerLogonTest, AServerReachedAtItsTemporaryAddressMovesOnlyLeadingServerNames) {
    ComputerIni("[TmpAddress]\r\nBACKUPSRV=10.10.10.31\r\n");
    Profiles(
        "[Line]\r\nServerConnections=BACKUPSRV\r\n"
        "PATH=\\\\SRV\\Backup\\x;\\\\srv\\Backup;\\\\SRV2\\Backup\\y;C:\\SRVDATA\\z;\\\\SRV\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Line");
    std::vector<std::wstring> l_paths;
    for (const QVFileListEntry& l_e : l_section.GetFileList()) l_paths.push_back(l_e.strFilename);
    // The server name is compared without regard to case and only as a whole: \\srv and a bare
    // \\SRV are moved, \\SRV2 is not, and neither is SRVDATA inside a local path.
    const std::vector<std::wstring> l_expected = {
        L"\\\\10.10.10.31\\Backup\\x", L"\\\\10.10.10.31\\Backup", L"\\\\SRV2\\Backup\\y",
        L"C:\\SRVDATA\\z", L"\\\\10.10.10.31"};
    EXPECT_EQ(l_paths, l_expected);
    EXPECT_TRUE(Reachable(L"\\\\10.10.10.31\\Backup"));

    QVMachineDataSection::DisconnectServers();
    EXPECT_FALSE(Reachable(L"\\\\10.10.10.31\\Backup"));
}

TEST_F(ServerLogonTest, UnreachableEverywhereIsLoggedAndThePathsKeepTheirServer) {
    // With no TmpAddress entry there is no second address to try. The failed logon must not drop
    // the path from the list.
    Profiles("[Line]\r\nServerConnections=BACKUPSRV\r\nPATH=\\\\SRV\\Backup\\x\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Line");
    // ASSERT rather than EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(l_section.GetFileList().size(), 1u);
    EXPECT_EQ(l_section.GetFileList().front().strFilename, L"\\\\SRV\\Backup\\x");
    EXPECT_TRUE(Logged("Unable to connect with server!"));
}

TEST_F(ServerLogonTest, AConnectedServerClearsItsTemporaryAddress) {
    ComputerIni("[TmpAddress]\r\nDATA1=10.10.10.99\r\n");
    Profiles("[Line]\r\nServerConnections=DATA1\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Line");
    EXPECT_TRUE(Reachable(L"\\\\S1\\Data"));
    EXPECT_NE(m_machine.ReadFile(L"C:\\Computer.ini").find("DATA1=\r\n"), std::string::npos);
}

TEST_F(ServerLogonTest, FiveLogonsAtMostReusedWhileConnectedAndFreedByDisconnect) {
    Profiles("[Six]\r\nServerConnections=DATA1;DATA2;DATA3;DATA4;DATA5;DATA6\r\n"
             "[Again]\r\nServerConnections=DATA1;DATA5\r\n"
             "[Last]\r\nServerConnections=DATA6\r\n");
    {
        // The section is destroyed at the end of this block, yet the five shares are still
        // reachable below: the logons belong to the class and last until DisconnectServers.
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, L"Six");
    }
    for (int l_n = 1; l_n <= 5; ++l_n)
        EXPECT_TRUE(Reachable(L"\\\\S" + std::to_wstring(l_n) + L"\\Data")) << l_n;
    EXPECT_FALSE(Reachable(L"\\\\S6\\Data"));
    EXPECT_TRUE(Logged("No server logon left for DATA6"));

    // The servers of another section that are connected already take no slot.
    QVMachineDataSection l_again;
    // All five slots are taken at this point, so a DATA1 that asked for a new one would be refused
    // and logged.
    l_again.Read(qvtest::kProfilesIni, L"Again");
    EXPECT_TRUE(Reachable(L"\\\\S1\\Data"));
    EXPECT_FALSE(Logged("No server logon left for DATA1"));

    QVMachineDataSection::DisconnectServers();
    for (int l_n = 1; l_n <= 5; ++l_n)
        EXPECT_FALSE(Reachable(L"\\\\S" + std::to_wstring(l_n) + L"\\Data")) << l_n;
    QVMachineDataSection l_last;
    // DATA6 was turned away above and gets its logon now, which shows that the disconnect gave the
    // slots back.
    l_last.Read(qvtest::kProfilesIni, L"Last");
    EXPECT_TRUE(Reachable(L"\\\\S6\\Data"));
}

TEST_F(ServerLogonTest, AProgramThatEndsWithServersConnectedEndsCleanly) {
    Profiles("[Line]\r\nServerConnections=DATA1;DATA2\r\nMSG_AFTER_ENTIRE_INST=Done\r\n");
    // The program's part in a child that ends through its real teardown, logons still held.
    pid_t l_pid = ::fork();
    // The child must not return into gtest, so it leaves by an exit on both of its ways. std::exit
    // runs the destructors of static objects, with the logons and an unread message still held,
    // while _exit(3) skips them and only reports that the logon failed.
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, L"Line");
        if (!Reachable(L"\\\\S2\\Data")) ::_exit(3);
        std::exit(0);
    }
    int l_nStatus = 0;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    // A child killed by a signal during teardown fails here; its exit code has a meaning only
    // after a normal exit.
    ASSERT_TRUE(WIFEXITED(l_nStatus));
    EXPECT_EQ(WEXITSTATUS(l_nStatus), 0);
}

} // namespace
