// A temporary address on the live adapter of a function: found by the adapter's service name,
// pinged until it answers on the machine clock, gone at the next boot.

#include "network/QVNetworkAdapters.h"

#include "foundation/registry/RegistryValues.h"
#include "tests/network/adapters/AdapterMachine.h"
#include "win/machine/Boot.h"
#include "win/net/NetworkState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The interface table's description of A carries a suffix the adapter list's lacks.
const std::string kLive =
    qvtest::AdapterIni(1, "Adapter A",
                       "Index=0x10003\nIfSuffix=\" - Packet Scheduler Miniport\"\n"
                       "Address=150.150.98.12\nMask=255.255.0.0\n") +
    qvtest::AdapterIni(2, "Adapter B", "Index=2\nAddress=172.16.17.9\n");
const std::string kKeys = "TWinCATAdapter=Adapter A\r\nComponentAdapter=Adapter B\r\n";

// The live address of that text, if the PC has it.
const win::net::LiveAddress* FindLive(const std::vector<win::net::LiveAddress>& p_live,
                                      const wchar_t* p_pszAddress) {
    for (const auto& l_a : p_live)
        if (l_a.strAddress == p_pszAddress) return &l_a;
    return nullptr;
}

} // namespace

TEST(AddIpAddress, WaitsForTheAddressToAnswer) {
    struct Case {
        const char* what;
        const char* settleMs; // [Network] AddressSettleMs
        win::ULONGLONG waitedMs;
    };
    const Case l_cases[] = {
        {"answers at once", "0", 0},
        // Not there for the first ping, which times out; the second, a second later, answers.
        {"settles in 3 s", "3000", 5000 + 1000},
        {"never settles in time", "3600000", 10 * 5000 + 9 * 1000},
    };
    for (const auto& c : l_cases) {
        qvtest::AdapterMachine l_pc(kLive + "[Network]\nAddressSettleMs=" + c.settleMs + "\n",
                                    kKeys);
        QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
        ASSERT_TRUE(l_set.ScanRegistry());
        win::ULONG l_nContext = 0;
        EXPECT_TRUE(l_set.AddIpAddress(L"172.16.99.1", 1, &l_nContext)) << c.what;
        EXPECT_EQ(l_pc.ClockMs(), c.waitedMs) << c.what;

        // On the suffixed interface, in the candidate's /24, under the context handed back.
        const auto l_live = win::net::LiveAddresses();
        const auto* l_pAdded = FindLive(l_live, L"172.16.99.1");
        ASSERT_NE(l_pAdded, nullptr) << c.what;
        EXPECT_EQ(l_pAdded->nAdapterIndex, 0x10003u) << c.what;
        EXPECT_EQ(l_pAdded->strMask, L"255.255.255.0") << c.what;
        EXPECT_EQ(l_pAdded->nContext, l_nContext) << c.what;
        EXPECT_TRUE(l_pc.Logged("l_dwErr\t\t0")) << c.what;

        ASSERT_EQ(win::machine::Boot(), 0u);
        EXPECT_EQ(FindLive(win::net::LiveAddresses(), L"172.16.99.1"), nullptr) << c.what;
    }
}

TEST(AddIpAddress, AnAddressThePcHasCountsAsAddedAndFailuresNeverPing) {
    qvtest::AdapterMachine l_pc(kLive, kKeys);
    QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    ASSERT_TRUE(l_set.ScanRegistry());
    win::ULONG l_nContext = 7;
    EXPECT_TRUE(l_set.AddIpAddress(L"172.16.17.9", 1, &l_nContext)); // B's address
    EXPECT_EQ(l_nContext, 0u);                                       // not this call's to remove
    EXPECT_EQ(l_pc.ClockMs(), 0u);

    struct Case {
        const wchar_t* address;
        cfg::AdapterFunction function;
        const char* logged;
    };
    const Case l_cases[] = {
        {L"172.16.99.1", 3, "i >= m_nNetworkCount"},
        {L"172.16.999.1", 2, "l_dwErr\t\t87"},
        {L"0.0.0.0", 2, "l_dwErr\t\t87"},
    };
    for (const auto& c : l_cases) {
        EXPECT_FALSE(l_set.AddIpAddress(c.address, c.function, &l_nContext)) << c.logged;
        EXPECT_TRUE(l_pc.Logged(c.logged)) << c.logged;
    }
    EXPECT_EQ(l_pc.ClockMs(), 0u); // nothing pinged, nothing slept
}

TEST(AddIpAddress, WithoutAdapterListTheInterfaceIsFoundByItsDescription) {
    qvtest::AdapterMachine l_pc(kLive + "[Network]\nAdaptersInfo=unsupported\n",
                                kKeys + "FactoryAdapter=Ghost\r\n");
    const std::wstring l_strGhost =
        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\9";
    ASSERT_TRUE(RegWriteString(L"HKEY_LOCAL_MACHINE", l_strGhost, L"Title", L"[9] Ghost"));
    ASSERT_TRUE(RegWriteString(L"HKEY_LOCAL_MACHINE", l_strGhost, L"Description", L"Ghost"));
    ASSERT_TRUE(RegWriteString(L"HKEY_LOCAL_MACHINE", l_strGhost, L"ServiceName", L"{GHOST}"));
    QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    ASSERT_TRUE(l_set.ScanRegistry());
    ASSERT_EQ(l_set.GetNetworkCount(), 3u);

    EXPECT_TRUE(l_set.AddIpAddress(L"172.16.99.1", 1));
    const auto l_live = win::net::LiveAddresses();
    const auto* l_pAdded = FindLive(l_live, L"172.16.99.1");
    ASSERT_NE(l_pAdded, nullptr);
    EXPECT_EQ(l_pAdded->nAdapterIndex, 0x10003u);
    EXPECT_FALSE(l_set.AddIpAddress(L"172.16.98.1", 3));
    EXPECT_TRUE(l_pc.Logged("Service {GHOST} not found"));
}
