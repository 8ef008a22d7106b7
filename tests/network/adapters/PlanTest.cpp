// The network plan and the address texts.

#include "network/NetworkPlan.h"
#include "network/QVNetworkAdapters.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of inputs through the static functions of QVNetworkAdapters and the free functions
// of cfg, so no test machine, registry or Computer.ini is set up. An adapter function is a small
// number that leads to a connection name, a Computer.ini key and a fallback address, and a saved
// record is led back to such a number. Numbers outside the plan, here 0 and 8, give empty texts.
// The other tables fix how address texts are split and judged. Nothing is shared between the
// tests, and each row streams its input so that a failure names its case.
TEST(NetworkPlan, NamesKeysAndFallbacksOfEveryFunction) {
    struct Case {
        cfg::AdapterFunction nFunction;
        const wchar_t* name;
        const wchar_t* key;
        const wchar_t* fallback; // with TcpIp "17"
    };
    const Case l_cases[] = {
        {0, L"", L"", L""},
        {1, L"TWinCAT Access", L"TWinCATAdapter", L"150.150.98.17"},
        {2, L"Component Access", L"ComponentAdapter", L"172.16.17.1"},
        {3, L"Factory Network", L"FactoryAdapter", L"150.151.98.17"},
        {4, L"EtherCAT_IO", L"EtherCat_IO_Adapter", L"192.168.63.1"},
        {5, L"EtherCAT1", L"EtherCATAdapter1", L"192.168.63.1"},
        {6, L"EtherCAT2", L"EtherCATAdapter2", L"192.168.64.1"},
        {7, L"EtherCAT3", L"EtherCATAdapter3", L"192.168.65.1"},
        {8, L"", L"", L""},
    };
    for (const auto& c : l_cases) {
        EXPECT_EQ(QVNetworkAdapters::GetFunctionNetworkName(c.nFunction), c.name) << c.nFunction;
        EXPECT_EQ(QVNetworkAdapters::GetFunctionKey(c.nFunction), c.key) << c.nFunction;
        EXPECT_EQ(QVNetworkAdapters::GetFallbackIpAddress(c.nFunction, L"17"), c.fallback)
            << c.nFunction;
        // The way back from the name. Row 8 has an empty name like row 0, and an empty name means
        // function 0, so 8 cannot come back as itself.
        EXPECT_EQ(cfg::FunctionOfNetworkName(c.name), c.nFunction == 8 ? 0 : c.nFunction);
    }
}

TEST(NetworkPlan, StationFallbackOnlyFromOneTo254) {
    // Leading digits count and the rest is dropped, so "12x" gives 12. Whatever leaves no number
    // from 1 to 254 ends in .1, as 255, "-5" and the empty text do.
    const std::pair<const wchar_t*, const wchar_t*> l_cases[] = {
        {L"1", L"150.150.98.1"},    {L"254", L"150.150.98.254"}, {L"255", L"150.150.98.1"},
        {L"0", L"150.150.98.1"},    {L"", L"150.150.98.1"},      {L"-5", L"150.150.98.1"},
        {L"12x", L"150.150.98.12"}, {L"abc", L"150.150.98.1"},
    };
    for (const auto& c : l_cases) {
        EXPECT_EQ(QVNetworkAdapters::GetFallbackIpAddress(1, c.first), c.second) << c.first;
    }
    // The same range rule holds for function 3, on its own prefix.
    EXPECT_EQ(QVNetworkAdapters::GetFallbackIpAddress(3, L"255"), L"150.151.98.1");
}

TEST(NetworkPlan, OctetsOfAddressTexts) {
    struct Case {
        const wchar_t* address;
        std::uint32_t nIndex;
        const wchar_t* octet;
    };
    const Case l_cases[] = {
        {L"150.150.98.25", 3, L"25"},
        {L"150.150.98.", 3, L"0"},
        {L"150.150.98.x", 3, L"0"},
        {L"150150", 3, L""},
        {L"", 0, L""},
        {L"172.16.17.1", 0, L"172"},
        {L"172.16.17.1", 1, L"16"},
        {L"172.16.17.1", 2, L"17"},
        {L"172.16.17.1", 7, L"1"},
        {L"172..17.1", 1, L"0"},
        {L"172.016.17.1", 1, L"016"},
        {L"172.16", 2, L"0"}, // no such part
    };
    for (const auto& c : l_cases) {
        EXPECT_EQ(QVNetworkAdapters::GetOctet(c.address, c.nIndex), c.octet)
            << c.address << " " << c.nIndex;
    }
    EXPECT_EQ(QVNetworkAdapters::GetLastOctet(L"150.150.98.25"), L"25");
    EXPECT_EQ(QVNetworkAdapters::GetLastOctet(L"no dot"), L"");
}

TEST(NetworkPlan, OnlyFourPartsOfUpToThreeDigitsUpTo255AreUsable) {
    // Leading zeros are accepted within three digits, so 010 passes and 0004 does not. An address
    // of zeros alone is refused although its form is right, in whatever way the zeros are written.
    const std::pair<const wchar_t*, bool> l_cases[] = {
        {L"10.0.0.1", true},  {L"150.150.98.254", true},  {L"255.255.255.255", true},
        {L"010.0.0.1", true}, {L"150.150.98.256", false}, {L"1.2.3", false},
        {L"1..2.3", false},   {L"1..2.3.4", false},       {L"1.2.3.4.", false},
        {L".1.2.3.4", false}, {L"1.2.3.4.5", false},      {L"1.2.3.x", false},
        {L"-1.2.3.4", false}, {L"1.2.3.0004", false},     {L" 1.2.3.4", false},
        {L"0.0.0.0", false},  {L"00.0.0.000", false},     {L"", false},
    };
    for (const auto& c : l_cases) {
        EXPECT_EQ(QVNetworkAdapters::IsUsableIpAddress(c.first), c.second) << c.first;
    }
}

TEST(NetworkPlan, SavedRecordsAreKnownByNameThenByAddress) {
    struct Case {
        const wchar_t* description;
        const wchar_t* name;
        const wchar_t* address;
        cfg::AdapterFunction nFunction;
    };
    const Case l_cases[] = {
        // description and name: the name alone decides
        {L"Intel", L"Factory Network", L"150.150.98.1", 3},
        {L"Intel", L"factory network", L"150.150.98.1", 0},
        {L"Intel", L"LAN 1", L"150.150.98.1", 0},
        // otherwise the address
        {L"", L"Factory Network", L"150.150.98.1", 1},
        {L"Intel", L"", L"172.30.98.4", 1},
        {L"", L"", L"172.16.17.1", 2},
        {L"", L"", L"150.151.0.9", 3},
        {L"", L"", L"192.168.63.1", 0},
        {L"", L"", L"", 0},
    };
    for (const auto& c : l_cases) {
        EXPECT_EQ(cfg::RecogniseSavedFunction(c.description, c.name, c.address), c.nFunction)
            << c.description << "|" << c.name << "|" << c.address;
    }
}

} // namespace
