// End to end: an FTP device at 10.10.10.1 (a real FTP server behind the address map) that the
// PC at 172.16.17.1/24 cannot reach is found by the search through a temporary address, a file
// is copied from it by the copy library, and the address is gone once the program has ended.

#include "network/QVSearchIpDevice.h"

#include "foundation/treecopier/GFile.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/network/search/SearchMachine.h"
#include "tests/support/FtpPeer.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

constexpr const wchar_t* kFile = L"Ftp://plc:s3cret@10.10.10.1/Param/machine.cfg";

// Copies the device's file into C:\Temp on the real clock, as the transfers run.
bool CopyFromDevice() {
    std::shared_ptr<win::Clock> l_pSearchClock = win::SetClock(nullptr);
    qvfile::GFile l_file;
    const bool l_bCopied = l_file.Set(kFile) && l_file.Copy(L"C:\\Temp") &&
                           qvtest::WaitForCopy(l_file) && !l_file.GetErrorOccured();
    win::SetClock(l_pSearchClock);
    return l_bCopied;
}

TEST(SearchFtpDevice, FoundThroughATemporaryAddressCopiedFromAndTheAddressGoesWithTheProgram) {
    qvtest::TempDir l_site;
    std::filesystem::create_directories(l_site.Path() + "/site/Param");
    std::ofstream(l_site.Path() + "/site/Param/machine.cfg", std::ios::binary) << "speed=120";
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret");
    qvtest::SearchMachine l_pc(l_peer.NetworkIni("10.10.10.1") +
                               "[Device 1]\nMAC=00-01-05-00-00-01\nAddress=10.10.10.1\n");

    // The program's part runs in a child that ends through its real teardown.
    pid_t l_pid = ::fork();
    ASSERT_GE(l_pid, 0);
    if (l_pid == 0) {
        if (CopyFromDevice()) ::_exit(3); // another subnet: out of reach
        QVSearchIpDevice l_search;
        l_search.SetAddress(L"10.10.10.1");
        l_search.Search();
        if (!l_search.IsFound() || l_search.GetHost() != L"10.10.10.1") ::_exit(4);
        if (qvtest::SearchMachine::AddedAddresses() != std::vector<std::wstring>{L"10.10.10.254"})
            ::_exit(5);
        if (!CopyFromDevice()) ::_exit(6);
        std::exit(0);
    }
    int l_nStatus = 0;
    ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
    ASSERT_TRUE(WIFEXITED(l_nStatus));
    EXPECT_EQ(WEXITSTATUS(l_nStatus), 0);
    EXPECT_EQ(l_pc.m_machine.ReadFile(L"C:\\Temp\\machine.cfg"), "speed=120");
    EXPECT_EQ(l_peer.Logons(), 1);
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), std::vector<std::wstring>{});
}

} // namespace
