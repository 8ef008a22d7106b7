// A backup job's end forgets the temporary addresses that reached FTP devices, and leaves them
// on the adapter for the connections that may still use them.

#include "backup/QVBackup.h"
#include "network/IpAddressAdder.h"
#include "tests/network/search/SearchMachine.h"

#include <gtest/gtest.h>

TEST(BackupJob, ItsEndForgetsTheTemporaryAddressesAndLeavesThemOnTheAdapter) {
    qvtest::SearchMachine l_pc("");
    net::IpAddressAdder& l_adder = net::IpAddressAdder::Instance();
    ASSERT_TRUE(l_adder.AddIPAddress(L"10.10.10.254", 2));
    {
        QVBackup l_job;
        EXPECT_EQ(l_adder.GetAddresses().size(), 1u);
    }
    EXPECT_TRUE(l_adder.GetAddresses().empty());
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), std::vector<std::wstring>{L"10.10.10.254"});
}
