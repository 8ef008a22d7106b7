// The process-wide temporary addresses: each added once, forgotten by Clear but left on the
// adapter, refused when another host holds the address, and taken off when the process ends
// (a boot takes off what a killed process left).

#include "network/IpAddressAdder.h"

#include "tests/network/search/SearchMachine.h"
#include "win/machine/Boot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Addresses = std::vector<std::wstring>;
using Pairs = std::vector<net::IpAddressAdder::Added>;

// Calls of Windows' AddIPAddress by the adapter set, as its log counts them.
int WindowsCalls(const qvtest::SearchMachine& p_pc) {
    const std::string l_strLog = p_pc.Log();
    int l_n = 0;
    for (size_t l_at = l_strLog.find("l_dwErr\t"); l_at != std::string::npos;
         l_at = l_strLog.find("l_dwErr\t", l_at + 1))
        ++l_n;
    return l_n;
}

TEST(IpAddressAdder, AddsEachAddressOnceAndClearOnlyForgets) {
    qvtest::SearchMachine l_pc("");
    net::IpAddressAdder& l_adder = net::IpAddressAdder::Instance();
    EXPECT_TRUE(l_adder.AddIPAddress(L"10.10.10.254", 2));
    EXPECT_TRUE(l_adder.AddIPAddress(L"10.10.10.254", 2));
    EXPECT_EQ(WindowsCalls(l_pc), 1);
    EXPECT_TRUE(l_adder.IsEnabled());
    EXPECT_EQ(l_adder.GetAddresses(), (Pairs{{L"10.10.10.254", 2}}));

    l_adder.Clear();
    EXPECT_TRUE(l_adder.GetAddresses().empty());
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{L"10.10.10.254"});
    // Asked again, Windows finds the PC has it already.
    EXPECT_TRUE(l_adder.AddIPAddress(L"10.10.10.254", 2));
    EXPECT_EQ(WindowsCalls(l_pc), 2);

    l_adder.RemoveAddedAddresses();
    EXPECT_TRUE(l_adder.GetAddresses().empty());
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{});
    EXPECT_TRUE(l_pc.Logged("Removed 10.10.10.254"));
}

TEST(IpAddressAdder, AFailedAddRemembersNothing) {
    struct Case {
        const char* what;
        std::string ini;
        cfg::AdapterFunction function;
        const char* logged;
    };
    const Case l_cases[] = {
        {"not an administrator", "[Machine]\nFilteredToken=1\n", 2, "l_dwErr\t\t6"},
        {"no adapter of the function", "", 4, "i >= m_nNetworkCount"},
        {"a device holds the address", "[Device 1]\nMAC=00-01-05-00-00-01\nAddress=10.10.10.254\n",
         2, "Another host holds 10.10.10.254"},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.what);
        qvtest::SearchMachine l_pc(c.ini);
        net::IpAddressAdder& l_adder = net::IpAddressAdder::Instance();
        EXPECT_FALSE(l_adder.AddIPAddress(L"10.10.10.254", c.function));
        EXPECT_TRUE(l_adder.GetAddresses().empty());
        EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{});
        EXPECT_TRUE(l_pc.Logged(c.logged));
    }
}

// A child process adds an address and ends: through the program's real teardown, or killed.
int AddInChild(bool p_bKilled) {
    pid_t l_pid = ::fork();
    if (l_pid == 0) {
        if (!net::IpAddressAdder::Instance().AddIPAddress(L"10.10.10.254", 2) ||
            qvtest::SearchMachine::AddedAddresses().size() != 1)
            ::_exit(3);
        if (p_bKilled) ::_exit(9); // no exit handler runs, as for a killed process
        std::exit(0);
    }
    int l_nStatus = -1;
    if (l_pid < 0 || ::waitpid(l_pid, &l_nStatus, 0) != l_pid || !WIFEXITED(l_nStatus)) return -1;
    return WEXITSTATUS(l_nStatus);
}

TEST(IpAddressAdder, NoAddressIsLeftAfterTheProcessEndsOrAfterABoot) {
    qvtest::SearchMachine l_pc("");
    ASSERT_EQ(AddInChild(false), 0);
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{});

    ASSERT_EQ(AddInChild(true), 9);
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{L"10.10.10.254"});
    ASSERT_EQ(win::machine::Boot(), 0u);
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{});
}

} // namespace
