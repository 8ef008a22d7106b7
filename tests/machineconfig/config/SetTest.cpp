// What the configuration dialog changes through the configuration: the PLC address and the
// addresses that follow it, and the machines' types and numbers with the computer name made
// from them.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/registry/RegistryValues.h"
#include "tests/machineconfig/config/ConfigFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using win::text::WideToUtf8;

const std::wstring kHklm = L"HKEY_LOCAL_MACHINE";

std::vector<win::BYTE> AmsNetId() {
    std::vector<win::BYTE> l_bytes;
    RegReadBinary(kHklm, QVTwinCatRegistry::kSystemKey, L"AmsNetId", l_bytes);
    return l_bytes;
}

std::wstring ModuleAmsNetId() {
    std::wstring l_str = L"<none>";
    RegReadString(kHklm, QVMachineConfig::kRuntimeModulePlcKey, L"AmsNetId", l_str);
    return l_str;
}

// A PC whose live adapters A and B serve functions 1 and 2, with a Computer.txt.
class ConfigSetTest : public qvtest::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        m_machine.WriteFile(kComputerIni, "[CD1_Setup]\r\nTWinCATAdapter=Adapter A\r\n"
                                          "ComponentAdapter=Adapter B\r\n");
        m_machine.WriteFile(L"C:\\Computer.txt", "12\r\n1\r\n123\r\n4711\r\nNetworkCount 2\r\n");
    }
    // TwinCAT and the runtime module as their installers leave the registry.
    static void InstallPlcRuntimes() {
        ASSERT_TRUE(RegWriteDword(kHklm, QVTwinCatRegistry::kSystemKey, L"Build", 4024));
        ASSERT_TRUE(RegWriteString(kHklm, QVMachineConfig::kRuntimeModuleKey, L"Language", L"en"));
    }
};

TEST_F(ConfigSetTest, OnlyADottedQuadBecomesAnAdaptersAddress) {
    struct Case {
        const wchar_t* pszAddress;
        bool bSet;
        const wchar_t* pszResult; // function 1 afterwards
    };
    const Case kCases[] = {
        {L"12", true, L"150.150.98.12"}, // a bare host number
        {L"150.150.98.40", true, L"150.150.98.40"},
        {L"10.0.0.300", false, L"150.150.98.40"},
        {L"abc", false, L"150.150.98.40"},
        {L"", false, L"150.150.98.40"},
        {L"1.2.3", false, L"150.150.98.40"},
    };
    QVMachineConfig l_config;
    ASSERT_TRUE(l_config.GetNetworkAdapters().ScanRegistry());
    for (const Case& l_c : kCases) {
        const std::string l_strCase = "\"" + WideToUtf8(l_c.pszAddress) + "\"";
        const std::string l_strIni = m_machine.ReadFile(kComputerIni);
        EXPECT_EQ(l_config.SetIpAddress(l_c.pszAddress, 1), l_c.bSet) << l_strCase;
        EXPECT_EQ(l_config.GetIpAddress(1), l_c.pszResult) << l_strCase;
        if (l_c.bSet) {
            EXPECT_EQ(IniValue(L"CD1_Setup", L"IpAddress1", kComputerIni), l_c.pszResult)
                << l_strCase;
        } else {
            EXPECT_EQ(m_machine.ReadFile(kComputerIni), l_strIni) << l_strCase;
        }
    }
    EXPECT_TRUE(Logged("\"10.0.0.300\" is no IP address: nothing changed"));
    // Without the PLC runtimes nothing of theirs is made, and no restart is due.
    EXPECT_TRUE(AmsNetId().empty());
    EXPECT_EQ(ModuleAmsNetId(), L"<none>");
    EXPECT_FALSE(g_bRebootRequired);
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Computer.txt"),
              "40\r\n1\r\n123\r\n4711\r\nNetworkCount 2\r\n");
}

TEST_F(ConfigSetTest, ThePlcAddressesFollowTheFunctionOneAddress) {
    InstallPlcRuntimes();
    QVMachineConfig l_config;
    ASSERT_TRUE(l_config.GetNetworkAdapters().ScanRegistry());
    ASSERT_TRUE(l_config.ScanRuntimeModule());

    // Another function moves neither PLC address nor the station number.
    EXPECT_TRUE(l_config.SetIpAddress(L"172.16.17.9", 2));
    EXPECT_TRUE(AmsNetId().empty());
    EXPECT_EQ(ModuleAmsNetId(), L"<none>");
    EXPECT_FALSE(g_bRebootRequired);

    EXPECT_TRUE(l_config.SetIpAddress(L"150.150.98.40", 1));
    EXPECT_EQ(AmsNetId(), (std::vector<win::BYTE>{150, 150, 98, 40, 1, 1}));
    EXPECT_EQ(ModuleAmsNetId(), L"150.150.98.40.1.1");
    EXPECT_TRUE(g_bRebootRequired);
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Computer.txt"),
              "40\r\n1\r\n123\r\n4711\r\nNetworkCount 2\r\n");

    // A function no adapter serves changes nothing.
    g_bRebootRequired = false;
    EXPECT_FALSE(l_config.SetIpAddress(L"192.168.63.1", 4));
    EXPECT_FALSE(g_bRebootRequired);
    EXPECT_EQ(AmsNetId(), (std::vector<win::BYTE>{150, 150, 98, 40, 1, 1}));
}

// Adapters read from a file name no live adapter: the address is taken and written to
// Computer.ini, but it cannot reach the registry, and the result says so.
TEST_F(ConfigSetTest, AnAddressThatCannotReachTheRegistryIsNoSuccess) {
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini",
                        "[CD1_Setup]\r\nNetworkDescription1=Intel A\r\n"
                        "NetworkName1=TWinCAT Access\r\nIpAddress1=150.150.98.12\r\n");
    QVMachineConfig l_config;
    ASSERT_TRUE(l_config.ReadFromComputerFile(L"D:\\Backup\\Info\\Computer.ini"));
    EXPECT_FALSE(l_config.SetIpAddress(L"150.150.98.41", 1));
    EXPECT_EQ(IniValue(L"CD1_Setup", L"IpAddress1", kComputerIni), L"150.150.98.41");
    EXPECT_TRUE(Logged("The adapter of function 1 has no service name: nothing written"));
}

TEST_F(ConfigSetTest, MachineTypesAndNumbersFollowTheirRules) {
    struct Case {
        std::uint32_t nIndex;
        const wchar_t* pszText;
        bool bAccepted;
    };
    const Case kTypes[] = {
        {0, L"123", true}, {1, L"456xyz", true}, {0, L"12a", false},
        {0, L"12", false}, {4, L"789", false},
    };
    const Case kNumbers[] = {
        {0, L"4711", true}, {1, L"12345", true}, {0, L"123", false}, {0, L"123456", false},
        {0, L"abc", false}, {0, L"0", false},    {2, L"ab_c", true}, {4, L"4711", false},
    };
    QVMachineConfig l_config;
    for (const Case& l_c : kTypes)
        EXPECT_EQ(l_config.SetMachineType(l_c.nIndex, l_c.pszText), l_c.bAccepted)
            << WideToUtf8(l_c.pszText) << " at " << l_c.nIndex;
    for (const Case& l_c : kNumbers)
        EXPECT_EQ(l_config.SetMachineNumber(l_c.nIndex, l_c.pszText), l_c.bAccepted)
            << WideToUtf8(l_c.pszText) << " at " << l_c.nIndex;
    EXPECT_EQ(l_config.GetMachineType(0), L"123");
    EXPECT_EQ(l_config.GetMachineNumber(0), L"4711");
    EXPECT_EQ(l_config.GetMachineNumber(2), L"ab_c");
    EXPECT_TRUE(l_config.SetMachineCount(4));
    EXPECT_FALSE(l_config.SetMachineCount(5));
    EXPECT_EQ(l_config.GetMachineNumbers().GetCount(), 4u);
    EXPECT_TRUE(l_config.SetMachineNumber(3, L"9999"));
    EXPECT_EQ(l_config.GetMachineNumber(7), L"9999") << "an index above 3 reads index 3";

    // Each accepted text renewed the name in the registry and Computer.ini; a later write of
    // the configuration keeps it.
    std::wstring l_strName;
    EXPECT_TRUE(RegReadString(kHklm,
                              L"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                              L"ComputerName", l_strName));
    EXPECT_EQ(l_strName, L"T-M123-4711");
    EXPECT_TRUE(g_bRebootRequired);
    EXPECT_TRUE(l_config.WriteToComputerFile());
    EXPECT_EQ(IniValue(L"CD1_Setup", L"ComputerName", kComputerIni), L"T-M123-4711");
}

} // namespace
