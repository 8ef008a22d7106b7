// The live scan of the adapter set: the adapter list or the older card list, each adapter's
// TCP/IP settings from the registry, and what a broken list or broken values give.

#include "network/QVNetworkAdapters.h"

#include "foundation/registry/RegistryValues.h"
#include "tests/network/adapters/AdapterMachine.h"
#include "win/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Scans adapters that exist only as ini text: AdapterMachine is built from that text and from
// lines for Computer.ini, a QVNetworkAdapters is set on top of it, and ScanRegistry fills the
// slots that GetNetworkData then reads. The machine has to come first, because the set is given a
// pointer to the machine's Computer.ini path. Where a test needs broken or misleading registry
// values, it writes them after the machine is built and before the scan.
const std::wstring kHklm = L"HKEY_LOCAL_MACHINE";

// The path carries no root, so that it serves both RegDeleteTree, which takes a root handle, and
// the RegWrite functions, which take the root's name. The service {SVC-n} is that of adapter n in
// the machine's ini text.
std::wstring TcpipKey(int p_n) {
    return L"SYSTEM\\CurrentControlSet\\Services\\{SVC-" + std::to_wstring(p_n) +
           L"}\\Parameters\\Tcpip";
}

// The expected fields of one slot. The tables fill it by position, and most fields are strings, so
// a changed order here would still compile and compare the wrong values.
struct Record {
    std::wstring description;
    std::wstring service;
    std::wstring title;
    std::wstring address;
    std::wstring mask;
    std::wstring gateway;
    win::DWORD dhcp;
    std::wstring name;
};

// Uses EXPECT throughout, so one wrong field does not hide the others. p_strWhat tells which case
// and slot failed.
void ExpectRecord(const cfg::NetworkData& p_data, const Record& p_r, const std::string& p_strWhat) {
    EXPECT_EQ(p_data.GetDescription(), p_r.description) << p_strWhat;
    EXPECT_EQ(p_data.GetServiceName(), p_r.service) << p_strWhat;
    EXPECT_EQ(p_data.GetTitle(), p_r.title) << p_strWhat;
    EXPECT_EQ(p_data.GetTcpIpAddress(), p_r.address) << p_strWhat;
    EXPECT_EQ(p_data.GetSubnetMask(), p_r.mask) << p_strWhat;
    EXPECT_EQ(p_data.GetDefaultGateway(), p_r.gateway) << p_strWhat;
    EXPECT_EQ(p_data.GetEnableDHCP(), p_r.dhcp) << p_strWhat;
    EXPECT_EQ(p_data.GetNetworkName(), p_r.name) << p_strWhat;
}

// Ini text for adapters 1 to p_nCount. Without p_bDescribed they get an empty description, which
// the scan does not take as a record.
std::string Adapters(int p_nCount, bool p_bDescribed) {
    std::string l_str;
    for (int l_n = 1; l_n <= p_nCount; ++l_n)
        l_str += qvtest::AdapterIni(l_n, p_bDescribed ? "Adapter " + std::to_string(l_n) : "");
    return l_str;
}

} // namespace

TEST(AdapterScan, RecordsFromTheAdapterListAndTheRegistry) {
    // Both ways of scanning get these three gateways. The adapter list keeps them all, joined by
    // blanks, while the card list record holds just the first.
    const std::string l_strGateways = "Gateway=150.150.0.1 150.150.0.2 150.150.0.3\n";
    struct Case {
        const char* what;
        std::string ini;
        std::vector<Record> records; // the first ones, in slot order
        std::uint32_t count;
    };
    // Only the card list gives a title, made of the card number and the description. Gaps in the
    // numbering close up: cards 1, 3 and 7 land in slots 0, 1 and 2, yet keep their numbers in
    // title and service name.
    const Case l_cases[] = {
        {"settings, gateways in list order and the connection name",
         qvtest::AdapterIni(1, "Intel PRO/1000",
                            "Address=150.150.98.12\nMask=255.255.0.0\n" + l_strGateways +
                                "Connection=TWinCAT Access\n") +
             qvtest::AdapterIni(2, "Realtek", "Dhcp=1\nDhcpAddress=10.3.0.17\n"),
         {{L"Intel PRO/1000", L"{SVC-1}", L"", L"150.150.98.12", L"255.255.0.0",
           L"150.150.0.1 150.150.0.2 150.150.0.3", 0, L"TWinCAT Access"},
          // DHCP from the adapter list; the registry's 0.0.0.0 stands
          {L"Realtek", L"{SVC-2}", L"", L"0.0.0.0", L"0.0.0.0", L"", 1, L""}},
         2},
        {"twelve adapters: the first ten",
         Adapters(12, true),
         {{L"Adapter 1", L"{SVC-1}", L"", L"", L"", L"", 0, L""}},
         10},
        {"the card list where the adapter list is not supported: cards 1, 3 and 7",
         "[Network]\nAdaptersInfo=unsupported\n" +
             qvtest::AdapterIni(1, "Intel",
                                "Address=150.150.98.12\nMask=255.255.0.0\n" + l_strGateways) +
             qvtest::AdapterIni(3, "Realtek", "Dhcp=1\n") + qvtest::AdapterIni(7, "Broadcom"),
         {{L"Intel", L"{SVC-1}", L"[1] Intel", L"150.150.98.12", L"255.255.0.0", L"150.150.0.1", 0,
           L""},
          {L"Realtek", L"{SVC-3}", L"[3] Realtek", L"0.0.0.0", L"0.0.0.0", L"", 1, L""},
          {L"Broadcom", L"{SVC-7}", L"[7] Broadcom", L"", L"", L"", 0, L""}},
         3},
    };
    for (const auto& c : l_cases) {
        // A new machine for each case, declared before the set so that it is destroyed after it.
        qvtest::AdapterMachine l_pc(c.ini, "");
        QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
        EXPECT_TRUE(l_set.ScanRegistry()) << c.what;
        EXPECT_EQ(l_set.GetNetworkCount(), c.count) << c.what;
        // Only the listed records are compared; the count covers the rest.
        for (size_t l_i = 0; l_i < c.records.size(); ++l_i)
            ExpectRecord(l_set.GetNetworkData(static_cast<std::uint32_t>(l_i)), c.records[l_i],
                         std::string(c.what) + ", slot " + std::to_string(l_i));
        // Ten slots are filled from twelve adapters. Slot 9 must hold adapter 10, which shows that
        // the surplus is dropped from the end and the order is kept.
        if (c.count == 10) {
            EXPECT_EQ(l_set.GetNetworkData(9).GetDescription(), L"Adapter 10") << c.what;
        }
    }
}

TEST(AdapterScan, NoAdapterOrAListThatDoesNotEndGivesNone) {
    struct Case {
        const char* what;
        std::string ini;
        const char* logged;
    };
    // The 300 adapters are there but none has a description, so the scan finds nothing to store,
    // gives up and logs it. A null text means that the case expects no particular log line.
    const Case l_cases[] = {
        {"no adapter", "", "GetAdaptersInfo returns 232"},
        {"300 adapters without description", Adapters(300, false),
         "Endlosschleife in ScanRegistry!"},
        {"no card", "[Network]\nAdaptersInfo=unsupported\n", nullptr},
    };
    for (const auto& c : l_cases) {
        qvtest::AdapterMachine l_pc(c.ini, "");
        QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
        EXPECT_FALSE(l_set.ScanRegistry()) << c.what;
        EXPECT_EQ(l_set.GetNetworkCount(), 0u) << c.what;
        // Streaming or searching for a null text is avoided here.
        if (c.logged) {
            EXPECT_TRUE(l_pc.Logged(c.logged)) << c.what;
        }
    }
}

TEST(AdapterScan, MissingAndBrokenValuesGiveEmptyFields) {
    qvtest::AdapterMachine l_pc(qvtest::AdapterIni(1, "Intel", "Address=150.150.98.12\n") +
                                    qvtest::AdapterIni(2, "Realtek", "Address=172.16.17.9\n"),
                                "TWinCATAdapter=Intel\r\nComponentAdapter=Realtek\r\n");
    // Adapter 1 has neither address nor mask; adapter 2 has values no scan can use.
    ASSERT_EQ(win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, TcpipKey(1).c_str()), 0);
    // A number where a text belongs. The field stays empty, and the log names the type found, 4.
    ASSERT_TRUE(RegWriteDword(kHklm, TcpipKey(2), L"IPAddress", 7));
    // The right type but no address, as 999 is above 255.
    ASSERT_TRUE(RegWriteMultiString(kHklm, TcpipKey(2), L"SubnetMask", {L"255.255.999.0"}));
    const std::wstring l_strInterface =
        L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{SVC-2}";
    // 100,000 characters are more than the scan reads. The name server then stays empty instead of
    // holding a cut-off text, and the error is logged.
    ASSERT_TRUE(RegWriteString(kHklm, l_strInterface, L"NameServer", std::wstring(100000, L'1')));

    QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    ASSERT_TRUE(l_set.ScanRegistry());
    // No Connection line was given for either adapter. The names come from the functions that
    // Computer.ini assigns to the descriptions Intel and Realtek.
    ExpectRecord(l_set.GetNetworkData(0),
                 {L"Intel", L"{SVC-1}", L"", L"", L"", L"", 0, L"TWinCAT Access"}, "no values");
    ExpectRecord(l_set.GetNetworkData(1),
                 {L"Realtek", L"{SVC-2}", L"", L"", L"", L"", 0, L"Component Access"},
                 "broken values");
    EXPECT_EQ(l_set.GetNetworkData(1).GetNameServer(), L"");
    // The answers for the function stand in.
    EXPECT_EQ(l_set.GetSubnetMask(1), L"255.255.255.0");
    // The 1 is the function here, not the slot as in GetNetworkData. Function 1 belongs to Intel,
    // which has no address left, and without a TcpIp line its fallback ends in .1.
    EXPECT_EQ(l_set.GetIpAddress(1), L"150.150.98.1");
    for (const char* l_psz :
         {"IPAddress is of type 4", "SubnetMask is no address", "{SVC-2} NameServer: error 234"})
        EXPECT_TRUE(l_pc.Logged(l_psz)) << l_psz;
}

// Windows opens registry keys without regard to case, so the search has to compare the names
// itself. The decoy under {0000} comes first but is called {svc-1}, and taking it would give the
// wrong connection name.
TEST(AdapterScan, TheConnectionNameIsThatOfTheFirstKeyNamedExactlyAsTheService) {
    qvtest::AdapterMachine l_pc(qvtest::AdapterIni(1, "Intel", "Connection=TWinCAT Access\n"), "");
    // Found first depth-first, but named in other letters.
    ASSERT_TRUE(RegWriteString(kHklm,
                               L"SYSTEM\\CurrentControlSet\\Control\\Network\\{0000}\\{svc-1}"
                               L"\\Connection",
                               L"Name", L"decoy"));
    QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    ASSERT_TRUE(l_set.ScanRegistry());
    EXPECT_EQ(l_set.GetNetworkData(0).GetNetworkName(), L"TWinCAT Access");
}
