// One adapter record: read from and written to [CD1_Setup], built from the plan and from a
// Computer.txt.

#include "network/NetworkData.h"

#include "tests/network/adapters/NetworkFixture.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

namespace {

// Reads, writes and resets single cfg::NetworkData records. The reading tests put text into a
// Computer.ini or Computer.txt, load a fresh record by index and compare it with an Expected row
// through ExpectRecord. Indexes count from 0 while the keys in the file count from 1, so index 0
// belongs to NetworkDescription1. An ini without a single description is read as the fixed network
// plan; as soon as one record has a description, each record stands for itself. Expected holds
// bare pointers, so the text behind them must outlive the comparison.
struct Expected {
    bool bValid;
    cfg::AdapterFunction nFunction;
    const wchar_t* name;
    const wchar_t* address;
    const wchar_t* mask;
    std::uint32_t nDhcp;
    const wchar_t* description;
};

// The checks do not stop at the first difference, and p_strAt tells which record or case it was.
// Title, service name, gateway and name server are not compared here; a test that depends on them
// checks them itself.
void ExpectRecord(const cfg::NetworkData& p_data, const Expected& p_e, const std::string& p_strAt) {
    EXPECT_EQ(p_data.IsValid(), p_e.bValid) << p_strAt;
    EXPECT_EQ(p_data.GetId(), p_e.nFunction) << p_strAt;
    EXPECT_EQ(p_data.GetNetworkName(), p_e.name) << p_strAt;
    EXPECT_EQ(p_data.GetTcpIpAddress(), p_e.address) << p_strAt;
    EXPECT_EQ(p_data.GetSubnetMask(), p_e.mask) << p_strAt;
    EXPECT_EQ(p_data.GetEnableDHCP(), p_e.nDhcp) << p_strAt;
    EXPECT_EQ(p_data.GetDescription(), p_e.description) << p_strAt;
}

// The fixture has the same name as the class under test, so the tests have to write
// cfg::NetworkData for the record.
class NetworkData : public qvtest::NetworkTest {};

TEST_F(NetworkData, AFileWithoutDescriptionsReadsAsThePlan) {
    // Whatever the other keys say: a file written from a Computer.txt has no descriptions.
    WriteSetup("TcpIp=17\r\nNetworkName1=LAN 1\r\nIpAddress1=10.0.0.1\r\nEnableDHCP2=0\r\n"
               "NetworkDescription1=\r\n");
    // Row i is the record at index i, and the plan's order is not that of the functions: 1, 3, 2,
    // then 4 to 7. TcpIp=17 becomes the last number in the networks of functions 1 and 3, while
    // the others have a fixed .1. Indexes 7 to 9 are past the seven functions and give invalid,
    // empty records.
    const Expected l_plan[] = {
        {true, 1, L"TWinCAT Access", L"150.150.98.17", L"255.255.0.0", 0, L""},
        {true, 3, L"Factory Network", L"150.151.98.17", L"255.255.0.0", 1, L""},
        {true, 2, L"Component Access", L"172.16.17.1", L"255.255.255.0", 0, L""},
        {true, 4, L"EtherCAT_IO", L"192.168.63.1", L"255.255.255.0", 0, L""},
        {true, 5, L"EtherCAT1", L"192.168.63.1", L"255.255.255.0", 0, L""},
        {true, 6, L"EtherCAT2", L"192.168.64.1", L"255.255.255.0", 0, L""},
        {true, 7, L"EtherCAT3", L"192.168.65.1", L"255.255.255.0", 0, L""},
        {false, 0, L"", L"", L"", 0, L""},
        {false, 0, L"", L"", L"", 0, L""},
        {false, 0, L"", L"", L"", 0, L""},
    };
    for (std::uint32_t l_i = 0; l_i < cfg::NetworkData::kMaxRecords; ++l_i) {
        // A new record each time, since reading the plan does not set every field: a DHCP flag
        // left from an earlier round would show up in a later one.
        cfg::NetworkData l_data;
        l_data.ReadFromIni(l_i, L"C:\\Computer.ini");
        ExpectRecord(l_data, l_plan[l_i], "record " + std::to_string(l_i));
    }
    EXPECT_TRUE(Logged("m_strTcpIpAddress\t\t150.151.98.17"));

    // The function-1 row leaves the DHCP flag as the record had it.
    cfg::NetworkData l_dhcp;
    // Set before the read, because the point is whether ReadFromIni leaves it alone.
    l_dhcp.SetEnableDHCP(1);
    l_dhcp.ReadFromIni(0, L"C:\\Computer.ini");
    EXPECT_EQ(l_dhcp.GetEnableDHCP(), 1u);
}

TEST_F(NetworkData, RecordsWithDescriptions) {
    const std::string l_strRecords =
        "NetworkDescription1=Intel PRO/1000\r\nNetworkName1=TWinCAT Access\r\n"
        "NetworkDescription2=Realtek\r\nNetworkName2=factory network\r\nIpAddress2=150.151.98.3\r\n"
        "NetworkDescription3=Broadcom\r\nNetworkName3=Component Access\r\nEnableDHCP3=0\r\n"
        "NetworkDescription4=Intel PRO/1000 #2\r\nNetworkName4=EtherCAT1\r\n"
        "IpAddress4=192.168.63.1\r\nSubnetMask4=255.255.0.0\r\nEnableDHCP4=1\r\n"
        "NetworkName5=EtherCAT2\r\nIpAddress5=192.168.64.1\r\nEnableDHCP5=0\r\n"
        "NetworkDescription6=Intel\r\nNetworkName6=EtherCAT3\r\nEnableDHCP6=yes\r\n"
        "IpAddress6=" +
        std::string(10000, '1') + "\r\n";
    struct Case {
        const char* tcpip; // the TCPIP line, if any
        std::uint32_t nIndex;
        Expected e;
    };
    // The buffer holds 259 characters and the terminating zero. The string needs a name of its own
    // because the case below keeps just its c_str().
    const std::wstring l_strLong(259, L'1'); // a buffer of 260 cuts it
    const Case l_cases[] = {
        // function 1 without address takes the station number, "1" without one
        {"",
         0,
         {true, 1, L"TWinCAT Access", L"150.150.98.1", L"255.255.255.0", 0, L"Intel PRO/1000"}},
        {"TCPIP=17\r\n",
         0,
         {true, 1, L"TWinCAT Access", L"150.150.98.17", L"255.255.255.0", 0, L"Intel PRO/1000"}},
        // a network name in other letters names no function
        {"", 1, {false, 0, L"factory network", L"150.151.98.3", L"255.255.255.0", 0, L"Realtek"}},
        // no address: DHCP, whatever EnableDHCP says
        {"", 2, {true, 2, L"Component Access", L"", L"255.255.255.0", 1, L"Broadcom"}},
        {"", 3, {true, 5, L"EtherCAT1", L"192.168.63.1", L"255.255.0.0", 1, L"Intel PRO/1000 #2"}},
        // no description: invalid with DHCP, nothing else read
        {"", 4, {false, 0, L"", L"", L"", 1, L""}},
        // garbage: letters for a number read as 0, a long value is cut
        {"", 5, {true, 7, L"EtherCAT3", l_strLong.c_str(), L"255.255.255.0", 0, L"Intel"}},
    };
    for (const auto& c : l_cases) {
        // The TCPIP line goes in front of the records but within the same section; an empty string
        // there leaves the station number out.
        WriteSetup(c.tcpip + l_strRecords);
        cfg::NetworkData l_data;
        l_data.ReadFromIni(c.nIndex, L"C:\\Computer.ini");
        ExpectRecord(l_data, c.e, std::string(c.tcpip) + " record " + std::to_string(c.nIndex));
    }
    // Left by the case with index 1. The message names the key as it stands in the file, hence
    // NetworkName2.
    EXPECT_TRUE(Logged("NetworkName2 \"factory network\" names no network of the plan"));
}

// The counterpart to the file without descriptions: record 1 is just as empty, but record 2 has a
// description. Looking at the first description alone would wrongly turn this file into the plan
// and lose the Realtek record.
TEST_F(NetworkData, AnEmptyFirstDescriptionKeepsTheOtherRecords) {
    WriteSetup("NetworkDescription1=\r\nNetworkName1=TWinCAT Access\r\nIpAddress1=150.150.98.4\r\n"
               "NetworkDescription2=Realtek\r\nNetworkName2=Factory Network\r\n"
               "IpAddress2=150.151.98.5\r\n");
    cfg::NetworkData l_first, l_second;
    l_first.ReadFromIni(0, L"C:\\Computer.ini");
    l_second.ReadFromIni(1, L"C:\\Computer.ini");
    // Invalid with DHCP on, and the name and address in the file are left unread. Under the plan
    // this would have been a valid function 1.
    ExpectRecord(l_first, {false, 0, L"", L"", L"", 1, L""}, "record 0");
    ExpectRecord(l_second,
                 {true, 3, L"Factory Network", L"150.151.98.5", L"255.255.255.0", 0, L"Realtek"},
                 "record 1");
}

// Setting an address turns DHCP off and fills in an empty mask, so a caller who wants DHCP on must
// set it on the finished record. The service name is made from the description, {svc-Intel} for
// instance, so the Service lines of several records can be told apart.
cfg::NetworkData Record(const wchar_t* p_pszDescription, cfg::AdapterFunction p_nFunction,
                        const wchar_t* p_pszName, const wchar_t* p_pszAddress) {
    cfg::NetworkData l_data;
    l_data.SetDescription(p_pszDescription);
    l_data.SetId(p_nFunction);
    l_data.SetNetworkName(p_pszName);
    l_data.SetTcpIpAddress(p_pszAddress);
    l_data.SetServiceName(std::wstring(L"{svc-") + p_pszDescription + L"}");
    return l_data;
}

// Each write looks at whether the file already has a TWinCATAdapter. Realtek comes first and adds
// FactoryAdapter, Intel adds TWinCATAdapter, and from then on no functional key is added: Broadcom
// gets its eight numbered keys but no ComponentAdapter. Another order of the records would give
// another file.
TEST_F(NetworkData, WritesItsKeysAndFunctionalKeysUntilTWinCATAdapterIsSet) {
    cfg::NetworkData l_records[] = {
        Record(L"Realtek", 3, L"Factory Network", L"150.151.98.7"),
        Record(L"Intel", 1, L"TWinCAT Access", L"150.150.98.7"),
        Record(L"Broadcom", 2, L"Component Access", L""),
    };
    l_records[0].SetDefaultGateway(L"150.151.0.1 150.151.0.2");
    l_records[0].SetNameServer(L"150.151.0.3");
    l_records[0].SetEnableDHCP(1);
    // 7 is no proper flag value; it comes out as EnableDHCP3=0.
    l_records[2].SetEnableDHCP(7);

    for (std::uint32_t l_i = 0; l_i < 3; ++l_i)
        EXPECT_TRUE(l_records[l_i].WriteToIni(l_i, L"C:\\Computer.ini"));
    // The whole file is compared, so the order of the keys, the empty values and the line ends are
    // fixed too, not just the values.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Computer.ini"),
              "[CD1_Setup]\r\n"
              "NetworkDescription1=Realtek\r\nNetworkName1=Factory Network\r\n"
              "IpAddress1=150.151.98.7\r\nSubnetMask1=255.255.255.0\r\n"
              "DefaultGateway1=150.151.0.1 150.151.0.2\r\nNameServer1=150.151.0.3\r\n"
              "Service1={svc-Realtek}\r\nEnableDHCP1=1\r\nFactoryAdapter=Realtek\r\n"
              "NetworkDescription2=Intel\r\nNetworkName2=TWinCAT Access\r\n"
              "IpAddress2=150.150.98.7\r\nSubnetMask2=255.255.255.0\r\nDefaultGateway2=\r\n"
              "NameServer2=\r\nService2={svc-Intel}\r\nEnableDHCP2=0\r\nTWinCATAdapter=Intel\r\n"
              "NetworkDescription3=Broadcom\r\nNetworkName3=Component Access\r\nIpAddress3=\r\n"
              "SubnetMask3=255.255.255.0\r\nDefaultGateway3=\r\nNameServer3=\r\n"
              "Service3={svc-Broadcom}\r\nEnableDHCP3=0\r\n");

    // Read back, the records are what was written.
    for (std::uint32_t l_i = 0; l_i < 2; ++l_i) {
        // Broadcom is left out of the reading back. It has no address, and such a record is read
        // with DHCP 1 whatever the file says, so it would not equal the 0 that was written.
        cfg::NetworkData l_read;
        l_read.ReadFromIni(l_i, L"C:\\Computer.ini");
        const cfg::NetworkData& l_w = l_records[l_i];
        ExpectRecord(l_read,
                     {true, l_w.GetId(), l_w.GetNetworkName().c_str(),
                      l_w.GetTcpIpAddress().c_str(), l_w.GetSubnetMask().c_str(),
                      l_w.GetEnableDHCP(), l_w.GetDescription().c_str()},
                     "read back " + std::to_string(l_i));
        EXPECT_EQ(l_read.GetDefaultGateway(), l_w.GetDefaultGateway());
        EXPECT_EQ(l_read.GetNameServer(), l_w.GetNameServer());
    }

    // A file that names its TWinCATAdapter keeps all its functional keys.
    const std::string l_strNamed =
        "[CD1_Setup]\r\nTWinCATAdapter=Old {x}\r\nFactoryAdapter=Old {x+1}\r\n";
    // The second file already has its TWinCATAdapter before the first write, so even the Factory
    // Network record must not add or change a functional key.
    m_machine.WriteFile(L"D:\\Computer.ini", l_strNamed);
    for (std::uint32_t l_i = 0; l_i < 3; ++l_i)
        EXPECT_TRUE(l_records[l_i].WriteToIni(l_i, L"D:\\Computer.ini"));
    const std::string l_strFile = m_machine.ReadFile(L"D:\\Computer.ini");
    // An rfind from position 0 can match only at the very start, so this checks that the old lines
    // still open the file unchanged.
    EXPECT_EQ(l_strFile.rfind(l_strNamed, 0), 0u) << l_strFile;
    // The search begins behind the old text, whose own two keys would match otherwise. A hit would
    // be a functional key that the writes added.
    EXPECT_EQ(l_strFile.find("Adapter=", l_strNamed.size()), std::string::npos) << l_strFile;
}

TEST_F(NetworkData, AWriteThatFailsSaysSo) {
    // The file must exist before it can be given the read-only attribute. Windows then refuses the
    // write with error 5, access denied.
    m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\n");
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Computer.ini", win::FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(
        Record(L"Intel", 1, L"TWinCAT Access", L"150.150.98.7").WriteToIni(0, L"C:\\Computer.ini"));
    EXPECT_TRUE(
        Logged("Cannot write [CD1_Setup] NetworkDescription1 to C:\\Computer.ini: error 5"));
    // The description is the first key written, and the record gives up there: a second message
    // for NetworkName1 would mean it had gone on.
    EXPECT_FALSE(Logged("NetworkName1"));
}

// The first line, 12, becomes the last number of the address. A record is built as long as its
// index is not above NetworkCount: a count of 1 gives indexes 0 and 1, a count of 0 still gives
// index 0.
TEST_F(NetworkData, RecordsFromAComputerTxt) {
    struct Case {
        const char* txt;
        std::uint32_t nIndex;
        Expected e;
    };
    const Case l_cases[] = {
        // no NetworkCount is a count of 1, which still builds record 1
        {"12\r\n0\r\n", 0, {true, 1, L"TWinCAT Access", L"150.150.98.12", L"255.255.0.0", 0, L""}},
        {"12\r\n0\r\n", 1, {true, 3, L"Factory Network", L"150.151.98.12", L"255.255.0.0", 0, L""}},
        {"12\r\n0\r\n", 2, {false, 0, L"", L"", L"", 0, L""}},
        {"12\r\n0\r\nNetworkCount 0\r\n",
         0,
         {true, 1, L"TWinCAT Access", L"150.150.98.12", L"255.255.0.0", 0, L""}},
        {"12\r\n0\r\nNetworkCount 0\r\n", 1, {false, 0, L"", L"", L"", 0, L""}},
    };
    // The file is replaced and the record is new in each round, so no case sees what another left.
    for (const auto& c : l_cases) {
        m_machine.WriteFile(L"C:\\Computer.txt", c.txt);
        cfg::NetworkData l_data;
        l_data.FromComputerTxt(c.nIndex, L"C:\\Computer.txt");
        ExpectRecord(l_data, c.e, std::string(c.txt) + " record " + std::to_string(c.nIndex));
    }
    // A file that is not there leaves the record invalid, like an index past the count.
    cfg::NetworkData l_missing;
    l_missing.FromComputerTxt(0, L"C:\\Missing.txt");
    EXPECT_FALSE(l_missing.IsValid());
}

// Reset takes away what ties the record to an adapter and a function, along with name and address.
// Mask, gateway, name server and DHCP flag stay.
TEST_F(NetworkData, ResetKeepsTheSettingsAStaticAddressNeeds) {
    cfg::NetworkData l_data = Record(L"Intel", 1, L"TWinCAT Access", L"150.150.98.7");
    l_data.SetTitle(L"[1] Intel");
    l_data.SetDefaultGateway(L"150.150.0.1");
    l_data.SetNameServer(L"150.150.0.2");
    l_data.SetSubnetMask(L"255.255.0.0");
    // Has to come after the address that Record sets, since setting an address turns the flag off.
    // At 1 it shows that Reset keeps the flag and does not put it back to 0.
    l_data.SetEnableDHCP(1);
    l_data.Reset();
    ExpectRecord(l_data, {false, 0, L"", L"", L"255.255.0.0", 1, L""}, "reset");
    EXPECT_EQ(l_data.GetTitle(), L"");
    EXPECT_EQ(l_data.GetServiceName(), L"");
    EXPECT_EQ(l_data.GetDefaultGateway(), L"150.150.0.1");
    EXPECT_EQ(l_data.GetNameServer(), L"150.150.0.2");

    l_data.SetTcpIpAddress(L"10.0.0.1"); // the mask stays
    // Giving the record an address makes it static, so the 1 that outlived Reset is gone now.
    EXPECT_EQ(l_data.GetEnableDHCP(), 0u);
    EXPECT_EQ(l_data.GetSubnetMask(), L"255.255.0.0");
    cfg::NetworkData l_new;
    l_new.SetTcpIpAddress(L"10.0.0.1");
    EXPECT_EQ(l_new.GetSubnetMask(), L"255.255.255.0");
}

} // namespace
