// A saved adapter set applied to the live adapters of a PC by function, and the file side of a
// set: its Computer.ini records and Computer.txt.

#include "network/QVNetworkAdapters.h"

#include "foundation/registry/RegistryValues.h"
#include "tests/network/adapters/AdapterMachine.h"
#include "win/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes adapter sets out of a saved ini file and applies them to a seeded PC, then checks what
// arrived, in the registry or in a second set scanned from it. An AdapterMachine comes first in
// each test, because it seeds the adapters and writes the C:\Computer.ini whose path every set is
// given. The AdapterApply tests then write C:\Saved.ini, scan it into a set and call WriteRegistry
// or IntelliCopy, which pair records with live adapters by function number and not by description.
// The AdapterFile tests stay on the file side: which records of an ini or a Computer.txt count,
// and how they are written out again.
const std::wstring kHklm = L"HKEY_LOCAL_MACHINE";
const std::wstring kGlobal = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
// Ends in a backslash, unlike kGlobal, so a service name is appended directly. The connection name
// is the value Name in the Connection key below that service name.
const std::wstring kConnections =
    L"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";

// Must give the same text as the Name line of qvtest::AdapterIni, since that is the service name
// the adapter is seeded with: Svc(2) is {SVC-2}.
std::wstring Svc(int p_n) {
    return L"{SVC-" + std::to_wstring(p_n) + L"}";
}
// The service's own copy of the TCP/IP settings. The same address values are expected a second
// time below Interfaces, see InterfaceKey, so a check of one key says nothing about the other.
std::wstring TcpipKey(int p_n) {
    return L"SYSTEM\\CurrentControlSet\\Services\\" + Svc(p_n) + L"\\Parameters\\Tcpip";
}
std::wstring InterfaceKey(int p_n) {
    return kGlobal + L"\\Interfaces\\" + Svc(p_n);
}

// The result of the read is dropped, so the caller sees only the list; an empty list does not tell
// an empty value from one that could not be read.
std::vector<std::wstring> Strings(const std::wstring& p_strKey, const wchar_t* p_pszName) {
    std::vector<std::wstring> l_out;
    RegReadMultiString(kHklm, p_strKey, p_pszName, l_out);
    return l_out;
}
// The preset "(none)" marks a value that is not there. It keeps a missing value apart from one
// that exists with empty text, which would come back as "".
std::wstring String(const std::wstring& p_strKey, const wchar_t* p_pszName) {
    std::wstring l_str = L"(none)";
    RegReadString(kHklm, p_strKey, p_pszName, l_str);
    return l_str;
}

// Three live adapters: A and B serve functions 1 and 2 by the functional keys, C none unless
// p_strMoreKeys names it.
const std::string kLive = qvtest::AdapterIni(1, "Adapter A",
                                             "Address=150.150.98.12\n"
                                             "Mask=255.255.0.0\n"
                                             "Connection=LAN A\n") +
                          qvtest::AdapterIni(2, "Adapter B", "Address=172.16.17.9\n") +
                          qvtest::AdapterIni(3, "Adapter C",
                                             "Address=10.9.9.9\n"
                                             "Connection=LAN C\n");
// The value of each key is an adapter's description, which is how a function finds its adapter.
// p_strMoreKeys follows a finished line, so it needs whole "Key=Value" lines with their own line
// ends.
std::string Keys(const std::string& p_strMoreKeys = "") {
    return "TWinCATAdapter=Adapter A\r\nComponentAdapter=Adapter B\r\n" + p_strMoreKeys;
}

// A backup's Computer.ini: functions 1 and 2, and whatever p_strMore adds.
const std::string kSaved = "[CD1_Setup]\r\nTcpIp=77\r\n"
                           "NetworkDescription1=Old Intel\r\nNetworkName1=TWinCAT Access\r\n"
                           "IpAddress1=150.150.98.77\r\nSubnetMask1=255.255.0.0\r\n"
                           "DefaultGateway1=150.150.1.1 150.150.1.2 150.150.1.3\r\n"
                           "NameServer1=150.150.1.5\r\nEnableDHCP1=0\r\n"
                           "NetworkDescription2=Old Realtek\r\nNetworkName2=Component Access\r\n"
                           "IpAddress2=172.16.17.1\r\nSubnetMask2=255.255.255.0\r\n";

} // namespace

// The saved descriptions, Old Intel and Old Realtek, match no live adapter. Record 1 still reaches
// Adapter A, because its network name makes it function 1 and TWinCATAdapter names Adapter A for
// function 1.
TEST(AdapterApply, TheSavedFunctionsGoToTheLiveAdaptersThatServeThem) {
    qvtest::AdapterMachine l_pc(kLive, Keys());
    // Set before the apply so that the check further down means something: a name server written
    // for the whole machine instead of for one interface would replace 10.0.0.53.
    ASSERT_TRUE(RegWriteString(kHklm, kGlobal, L"NameServer", L"10.0.0.53"));
    l_pc.m_machine.WriteFile(L"C:\\Saved.ini", kSaved);
    QVNetworkAdapters l_saved(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    l_saved.ScanComputerIni(L"C:\\Saved.ini");

    // Neither side has functions 3 to 7: nothing failed.
    EXPECT_TRUE(l_saved.WriteRegistry());
    // Address, mask, gateways and DHCP flag have to be in both keys of the adapter. The three
    // gateways stand in one ini value parted by blanks and arrive as three strings in the same
    // order.
    for (const std::wstring& l_strKey : {TcpipKey(1), InterfaceKey(1)}) {
        EXPECT_EQ(Strings(l_strKey, L"IPAddress"), std::vector<std::wstring>{L"150.150.98.77"});
        EXPECT_EQ(Strings(l_strKey, L"SubnetMask"), std::vector<std::wstring>{L"255.255.0.0"});
        EXPECT_EQ(Strings(l_strKey, L"DefaultGateway"),
                  (std::vector<std::wstring>{L"150.150.1.1", L"150.150.1.2", L"150.150.1.3"}));
        // Starts at 9, which is neither state of the flag, so a read that delivers nothing cannot
        // pass for the expected 0.
        win::DWORD l_dwDhcp = 9;
        EXPECT_TRUE(RegReadDword(kHklm, l_strKey, L"EnableDHCP", l_dwDhcp));
        EXPECT_EQ(l_dwDhcp, 0u);
    }
    // Unlike the address values, the name server goes to the Interfaces key alone; the service's
    // own key must stay without one.
    EXPECT_EQ(String(InterfaceKey(1), L"NameServer"), L"150.150.1.5");
    EXPECT_EQ(String(TcpipKey(1), L"NameServer"), L"(none)");
    EXPECT_EQ(String(kGlobal, L"NameServer"), L"10.0.0.53");
    EXPECT_EQ(String(kConnections + Svc(1) + L"\\Connection", L"Name"), L"TWinCAT Access");
    EXPECT_EQ(Strings(InterfaceKey(2), L"IPAddress"), std::vector<std::wstring>{L"172.16.17.1"});
    // The saved ini has no DefaultGateway2 line, so function 2 ends up with an empty gateway list.
    EXPECT_EQ(Strings(InterfaceKey(2), L"DefaultGateway"), std::vector<std::wstring>{});
    // The adapter without a function is left alone.
    EXPECT_EQ(Strings(InterfaceKey(3), L"IPAddress"), std::vector<std::wstring>{L"10.9.9.9"});
    // Adapter C was seeded without a name server, so "(none)" shows that the apply did not even
    // create an empty value there.
    EXPECT_EQ(String(InterfaceKey(3), L"NameServer"), L"(none)");
    EXPECT_EQ(String(kConnections + Svc(3) + L"\\Connection", L"Name"), L"LAN C");
    // The saved set is as it was.
    EXPECT_EQ(l_saved.GetNetworkData(0).GetDescription(), L"Old Intel");
    // GetIpAddress takes a function number counted from 1, GetNetworkData a record index counted
    // from 0. Both lead to the first record here.
    EXPECT_EQ(l_saved.GetIpAddress(1), L"150.150.98.77");
}

// WriteRegistry reports a failure through its result but does not stop at it, so each case checks
// three things: the false result, the log line that names the cause, and the writes that had to
// happen anyway.
TEST(AdapterApply, AFailedWriteOrASavedFunctionWithoutLiveAdapterFails) {
    struct Case {
        const char* what;
        std::string saved;
        bool volatileConnection; // adapter B's connection key below a volatile key
        const char* logged;
    };
    // The EtherCAT_IO record is number 3 in its file, yet the log speaks of function 4: the
    // function comes from the network name and not from the record's number. Keys() names no
    // adapter for function 4, so there is nowhere to put its settings.
    const Case l_cases[] = {
        {"a saved EtherCAT_IO network the PC lacks",
         kSaved + "NetworkDescription3=Beckhoff\r\nNetworkName3=EtherCAT_IO\r\n"
                  "IpAddress3=192.168.63.1\r\n",
         false, "The settings of function 4 were not applied"},
        {"a key that cannot be made", kSaved, true, "{SVC-2}\\Connection Name: error 1021"},
    };
    for (const auto& c : l_cases) {
        qvtest::AdapterMachine l_pc(kLive, Keys());
        if (c.volatileConnection) {
            // The seeded key has to go first, because RegCreateKeyEx opens a key that exists and
            // ignores the volatile option then. With a volatile parent, Windows refuses to create
            // a lasting Connection key below it and returns 1021.
            ASSERT_EQ(win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, (kConnections + Svc(2)).c_str()),
                      0);
            win::HKEY l_hKey = nullptr;
            ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, (kConnections + Svc(2)).c_str(),
                                          0, nullptr, win::REG_OPTION_VOLATILE, win::KEY_ALL_ACCESS,
                                          nullptr, &l_hKey, nullptr),
                      0);
            // Only the handle goes; a volatile key stays until the next boot, so it is still in
            // place when WriteRegistry runs.
            win::RegCloseKey(l_hKey);
        }
        l_pc.m_machine.WriteFile(L"C:\\Saved.ini", c.saved);
        QVNetworkAdapters l_saved(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
        l_saved.ScanComputerIni(L"C:\\Saved.ini");
        EXPECT_FALSE(l_saved.WriteRegistry()) << c.what;
        EXPECT_TRUE(l_pc.Logged(c.logged)) << c.what;
        // The other writes went ahead.
        EXPECT_EQ(Strings(InterfaceKey(1), L"IPAddress"),
                  std::vector<std::wstring>{L"150.150.98.77"})
            << c.what;
        // In the second case this is the very adapter whose connection name could not be written.
        // Its address must still arrive.
        EXPECT_EQ(Strings(InterfaceKey(2), L"IPAddress"), std::vector<std::wstring>{L"172.16.17.1"})
            << c.what;
    }
}

// IntelliCopy changes the set in memory, so the results are read from l_live and not from the
// registry. The extra key makes Adapter C function 5, for which kSaved has no record.
TEST(AdapterApply, ALiveFunctionTheSavedSetLacksTakesItsFallbackInThePlansNetwork) {
    qvtest::AdapterMachine l_pc(kLive, Keys("EtherCATAdapter1=Adapter C\r\n"));
    l_pc.m_machine.WriteFile(L"C:\\Saved.ini", kSaved);
    QVNetworkAdapters l_saved(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    l_saved.ScanComputerIni(L"C:\\Saved.ini");
    QVNetworkAdapters l_live(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    ASSERT_TRUE(l_live.ScanRegistry());
    // The argument is the source. The live set keeps what identifies its adapters, description and
    // service name, and takes the settings of the record with the same function.
    l_live.IntelliCopy(l_saved);

    const cfg::NetworkData& l_a = l_live.GetNetworkData(0);
    EXPECT_EQ(l_a.GetDescription(), L"Adapter A"); // its own description and service name
    EXPECT_EQ(l_a.GetServiceName(), L"{SVC-1}");
    EXPECT_EQ(l_a.GetTcpIpAddress(), L"150.150.98.77");
    EXPECT_EQ(l_a.GetDefaultGateway(), L"150.150.1.1 150.150.1.2 150.150.1.3");
    EXPECT_EQ(l_a.GetNameServer(), L"150.150.1.5");
    EXPECT_EQ(l_a.GetNetworkName(), L"TWinCAT Access");
    const cfg::NetworkData& l_c = l_live.GetNetworkData(2);
    EXPECT_EQ(l_c.GetId(), 5u);
    EXPECT_EQ(l_c.GetTcpIpAddress(), L"192.168.63.1");
    EXPECT_EQ(l_c.GetSubnetMask(), L"255.255.255.0");
    EXPECT_EQ(l_c.GetEnableDHCP(), 0u);
    EXPECT_EQ(l_c.GetDefaultGateway(), L"");
}

// Records 1 and 3 are both function 1, and record 2 has a name that stands for no function. A
// search that stopped at the first match or at the invalid record would miss the address in record
// 3.
TEST(AdapterFile, AnInvalidRecordBetweenValidOnesHidesNeither) {
    qvtest::AdapterMachine l_pc("", "");
    l_pc.m_machine.WriteFile(L"C:\\Saved.ini",
                             "[CD1_Setup]\r\n"
                             "NetworkDescription1=Intel A\r\nNetworkName1=TWinCAT Access\r\n"
                             "IpAddress1=0.0.0.0\r\n"
                             "NetworkDescription2=Mystery\r\nNetworkName2=Nothing\r\n"
                             "NetworkDescription3=Intel B\r\nNetworkName3=TWinCAT Access\r\n"
                             "IpAddress3=150.150.98.5\r\n");
    QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    EXPECT_TRUE(l_set.ScanComputerIni(L"C:\\Saved.ini"));
    // The invalid record counts too and keeps its place, so record 3 stays at index 2.
    ASSERT_EQ(l_set.GetNetworkCount(), 3u);
    EXPECT_EQ(l_set.GetNetworkData(1).GetId(), 0u);
    EXPECT_EQ(l_set.GetIpAddress(1), L"150.150.98.5"); // 0.0.0.0 is no address
    EXPECT_EQ(l_set.GetTcpIp(), L"5");

    // Writing must keep the numbering: Mystery comes out as record 2 again although it is invalid,
    // and the address stays in record 3.
    ASSERT_TRUE(l_set.WriteComputerIni(L"C:\\Out.ini"));
    const std::string l_strOut = l_pc.m_machine.ReadFile(L"C:\\Out.ini");
    for (const char* l_psz : {"TcpIp=5", "NetworkDescription2=Mystery", "IpAddress3=150.150.98.5"})
        EXPECT_NE(l_strOut.find(l_psz), std::string::npos) << l_psz << " in " << l_strOut;
    // A record of a file names no adapter, so it is never written to the registry.
    EXPECT_FALSE(l_set.SetIpAddress(1, L"150.150.98.6"));
    EXPECT_TRUE(l_pc.Logged("has no service name"));
}

// Scanning adds to the set instead of replacing it. This file has no NetworkCount line and gives
// two records a time: 2, then 4, and five more scans would make 14 but stop at 10.
TEST(AdapterFile, AComputerTxtCountsEachTimeButNeverPastTheRecords) {
    qvtest::AdapterMachine l_pc("", "");
    l_pc.m_machine.WriteFile(L"C:\\Computer.txt", "12\r\n0\r\n");
    QVNetworkAdapters l_set(&l_pc.m_strComputerIni, QVRegistryPool::Instance());
    EXPECT_TRUE(l_set.ScanComputerTxt(L"C:\\Computer.txt"));
    EXPECT_EQ(l_set.GetNetworkCount(), 2u);
    // Function 3 is found although the set holds just two records, because the second record built
    // from a Computer.txt is the Factory Network. The 12 in the file becomes the last number of
    // its address.
    EXPECT_EQ(l_set.GetIpAddress(3), L"150.151.98.12");
    EXPECT_TRUE(l_set.ScanComputerTxt(L"C:\\Computer.txt"));
    EXPECT_EQ(l_set.GetNetworkCount(), 4u);
    for (int l_i = 0; l_i < 5; ++l_i) l_set.ScanComputerTxt(L"C:\\Computer.txt");
    EXPECT_EQ(l_set.GetNetworkCount(), 10u);
    // Cleared, the set counts from none again.
    l_set.Clear();
    EXPECT_EQ(l_set.GetNetworkCount(), 0u);
    EXPECT_EQ(l_set.GetTcpIp(), L"");
    EXPECT_TRUE(l_set.ScanComputerTxt(L"C:\\Computer.txt"));
    EXPECT_EQ(l_set.GetNetworkCount(), 2u);
    EXPECT_FALSE(QVNetworkAdapters(&l_pc.m_strComputerIni, QVRegistryPool::Instance())
                     .ScanComputerTxt(L"C:\\Missing.txt"));
}
