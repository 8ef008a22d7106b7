// The pool of FTP connections: one logon per item whatever the case of its name, a connection
// the device dropped replaced by a fresh one, and the pool closed by the program's own exit.

#include "components/QVFtpPool.h"

#include "tests/components/ftp/FtpDeviceMachine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qvtest::FtpDeviceMachine;

class FtpPoolTest : public ::testing::Test {
protected:
    ~FtpPoolTest() override { g_FtpPool.ClearAll(); }
    FtpDeviceMachine m_m;
};

TEST_F(FtpPoolTest, OneLogonPerItemWhateverTheCaseOfItsName) {
    m_m.Put("firmware/Firmware.ini", "[Required Versions]");
    Components::QVComponentFTP* l_pFirst = g_FtpPool.GetConnection(L"ELAU_FTP");
    ASSERT_NE(l_pFirst, nullptr);
    EXPECT_EQ(g_FtpPool.GetConnection(L"elau_ftp"), l_pFirst);
    EXPECT_EQ(g_FtpPool.GetCount(), 1u);
    EXPECT_EQ(m_m.Peer().Logons(), 1);
    EXPECT_TRUE(l_pFirst->FileDownload(L"Firmware.ini", L"C:\\Temp\\Firmware.ini"));
    EXPECT_TRUE(m_m.Pc().Logged("l_strTemp2\t\tELAU_FTP"));

    EXPECT_EQ(g_FtpPool.GetConnection(L"NO_SUCH_FTP"), nullptr);
    EXPECT_EQ(g_FtpPool.GetCount(), 1u);
    g_FtpPool.ClearAll();
    EXPECT_EQ(g_FtpPool.GetCount(), 0u);
}

TEST_F(FtpPoolTest, AConnectionTheDeviceDroppedIsReplacedByANewLogon) {
    m_m.Put("firmware/Firmware.ini", "[Required Versions]");
    Components::QVComponentFTP* l_pFirst = g_FtpPool.GetConnection(L"ELAU_FTP");
    ASSERT_NE(l_pFirst, nullptr);
    m_m.Peer().DropConnections();
    Components::QVComponentFTP* l_pAgain = g_FtpPool.GetConnection(L"ELAU_FTP");
    ASSERT_NE(l_pAgain, nullptr);
    EXPECT_EQ(m_m.Peer().Logons(), 2);
    EXPECT_EQ(g_FtpPool.GetCount(), 1u);
    // A caller still holding the pointer from before the drop uses the new logon.
    EXPECT_EQ(l_pAgain, l_pFirst);
    EXPECT_TRUE(l_pFirst->FileDownload(L"Firmware.ini", L"C:\\Temp\\Firmware.ini"));
    EXPECT_EQ(m_m.Machine().ReadFile(L"C:\\Temp\\Firmware.ini"), "[Required Versions]");
}

TEST_F(FtpPoolTest, TheProgramsExitClosesThePooledConnections) {
    m_m.Put("firmware/Firmware.ini", "");
    // The program's part runs in a child that ends through its real teardown.
    pid_t l_pid = ::fork();
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        if (!g_FtpPool.GetConnection(L"ELAU_FTP")) ::_exit(3);
        std::exit(0);
    }
    int l_nStatus = 0;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    ASSERT_TRUE(WIFEXITED(l_nStatus));
    EXPECT_EQ(WEXITSTATUS(l_nStatus), 0);
    const auto l_commands = m_m.Peer().Commands();
    ASSERT_FALSE(l_commands.empty());
    EXPECT_EQ(l_commands.back(), "QUIT");
}

} // namespace
