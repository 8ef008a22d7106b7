// The search for a device at its candidate addresses from a PC whose component adapter is
// 172.16.17.1/24: probes, the temporary address in a candidate's /24 that must never be a
// device's, and input that is no candidate list.

#include "network/QVSearchIpDevice.h"

#include "tests/network/search/SearchMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Addresses = std::vector<std::wstring>;

std::string DeviceAt(int p_n, const std::string& p_strAddress) {
    return "[Device " + std::to_string(p_n) + "]\nMAC=00-01-05-00-00-0" + std::to_string(p_n) +
           "\nAddress=" + p_strAddress + "\n";
}

struct Probed {
    const char* address;
    int times;
};

struct Case {
    const char* what;
    std::string ini;
    const wchar_t* candidates;
    bool found;
    const wchar_t* host;
    Addresses added;
    std::vector<Probed> probes;
};

TEST(SearchIpDevice, FindsTheDeviceAndReachesOtherSubnetsWithoutTakingADevicesAddress) {
    const Case l_cases[] = {
        {"both absent: .254 added once, never the first candidate's own address",
         "",
         L"10.10.10.1;10.10.10.2",
         false,
         L"10.10.10.2",
         {L"10.10.10.254"},
         {{"10.10.10.1", 2}, {"10.10.10.2", 2}}},
        {"the device at the second candidate, reached through .254",
         DeviceAt(1, "10.10.10.2"),
         L"10.10.10.1;10.10.10.2",
         true,
         L"10.10.10.2",
         {L"10.10.10.254"},
         {{"10.10.10.1", 2}, {"10.10.10.2", 1}}},
        {"a host answers at .254: .253",
         "[Ping]\n10.10.10.254=answer 1\n",
         L"10.10.10.1",
         false,
         L"10.10.10.1",
         {L"10.10.10.253"},
         {{"10.10.10.1", 2}}},
        // Out of reach it does not answer the ping; the PC's new address shows it.
        {"a device holds .254: taken back, .253",
         DeviceAt(2, "10.10.10.254"),
         L"10.10.10.1",
         false,
         L"10.10.10.1",
         {L"10.10.10.253"},
         {{"10.10.10.1", 2}}},
        {"a candidate not ending in 1: .1",
         DeviceAt(1, "10.10.10.7"),
         L"10.10.10.7",
         true,
         L"10.10.10.7",
         {L"10.10.10.1"},
         {{"10.10.10.7", 2}}},
        {"the candidates are passed over",
         "",
         L"10.10.10.2;10.10.10.1",
         false,
         L"10.10.10.1",
         {L"10.10.10.3"},
         {{"10.10.10.2", 2}, {"10.10.10.1", 2}}},
        {"in the component subnet: nothing added, probed again",
         "",
         L"172.16.17.30",
         false,
         L"172.16.17.30",
         {},
         {{"172.16.17.30", 2}}},
        {"found at once",
         DeviceAt(1, "172.16.17.30"),
         L"172.16.17.30,10.10.10.1",
         true,
         L"172.16.17.30",
         {},
         {{"172.16.17.30", 1}, {"10.10.10.1", 0}}},
        {"a non-administrator probes once each, adds nothing",
         "[Machine]\nFilteredToken=1\n",
         L"10.10.10.1\r\n10.10.10.2",
         false,
         L"10.10.10.2",
         {},
         {{"10.10.10.1", 1}, {"10.10.10.2", 1}}},
        {"garbage, repeats and blanks skipped",
         DeviceAt(1, "10.10.20.5"),
         L"abc; 10.10.20.5 ;1.2.3;10.10.20.5;300.1.1.1;0.0.0.0;010.10.20.5;;",
         true,
         L"10.10.20.5",
         {L"10.10.20.1"},
         {{"10.10.20.5", 2}}},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.what);
        qvtest::SearchMachine l_pc(c.ini);
        QVSearchIpDevice l_search;
        l_search.SetAddress(c.candidates);
        l_search.Search();
        EXPECT_EQ(l_search.IsFound(), c.found);
        EXPECT_EQ(l_search.GetHost(), c.host);
        EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), c.added);
        for (const auto& p : c.probes) EXPECT_EQ(l_pc.Probes(p.address), p.times) << p.address;
    }
}

TEST(SearchIpDevice, AnAddressThePcHasInTheSubnetServesLaterSearches) {
    qvtest::SearchMachine l_pc("");
    QVSearchIpDevice l_first;
    l_first.SetAddress(L"10.10.10.1");
    l_first.Search();
    ASSERT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{L"10.10.10.254"});
    // A backup job's end forgets the address; it stays on the adapter.
    net::IpAddressAdder::Instance().Clear();
    ASSERT_TRUE(net::IpAddressAdder::Instance().GetAddresses().empty());

    // The device has come up meanwhile.
    l_pc.m_machine.Reconfigure(qvtest::kComponentPc + DeviceAt(1, "10.10.10.1"));
    QVSearchIpDevice l_second;
    l_second.SetAddress(L"10.10.10.1");
    l_second.Search();
    EXPECT_TRUE(l_second.IsFound());
    EXPECT_EQ(qvtest::SearchMachine::AddedAddresses(), Addresses{L"10.10.10.254"});
    EXPECT_TRUE(net::IpAddressAdder::Instance().GetAddresses().empty()); // Windows not asked
}

TEST(SearchIpDevice, NoCandidateKeepsFound) {
    qvtest::SearchMachine l_pc(DeviceAt(1, "172.16.17.30"));
    QVSearchIpDevice l_search;
    for (const wchar_t* l_psz : {L"", L";;,\r\n", L"garbage", L" ; "}) {
        l_search.SetAddress(l_psz);
        l_search.Search();
        EXPECT_FALSE(l_search.IsFound()) << l_psz;
        EXPECT_EQ(l_search.GetHost(), L"") << l_psz;
    }
    l_search.SetAddress(L"172.16.17.30");
    l_search.Search();
    ASSERT_TRUE(l_search.IsFound());
    for (const wchar_t* l_psz : {L"", L";;,\r\n", L"garbage"}) {
        l_search.SetAddress(l_psz);
        l_search.Search();
        EXPECT_TRUE(l_search.IsFound()) << l_psz;
        EXPECT_EQ(l_search.GetHost(), L"172.16.17.30") << l_psz;
    }
    EXPECT_TRUE(l_pc.Logged("No address, skipped: \"garbage\""));
    EXPECT_EQ(l_pc.Probes("172.16.17.30"), 1);
}

TEST(SearchIpDevice, FiveHundredCandidatesAreCutToTheFirstSixteen) {
    std::wstring l_strText;
    for (int l_i = 1; l_i <= 500; ++l_i)
        l_strText +=
            L"10." + std::to_wstring(l_i / 250) + L"." + std::to_wstring(l_i % 250) + L".9;";
    const auto l_candidates = QVSearchIpDevice::Candidates(l_strText);
    ASSERT_EQ(l_candidates.size(), QVSearchIpDevice::kMaxCandidates);
    EXPECT_EQ(l_candidates.front(), L"10.0.1.9");
    EXPECT_EQ(l_candidates.back(), L"10.0.16.9");

    qvtest::SearchMachine l_pc("[Machine]\nFilteredToken=1\n");
    QVSearchIpDevice l_search;
    l_search.SetAddress(l_strText);
    l_search.Search();
    EXPECT_FALSE(l_search.IsFound());
    EXPECT_EQ(l_search.GetHost(), L"10.0.16.9");
    EXPECT_EQ(l_pc.Probes("10.0.17.9"), 0);
    EXPECT_TRUE(l_pc.Logged("484 candidates past the first 16 skipped"));
}

} // namespace
