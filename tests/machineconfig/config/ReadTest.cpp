// A machine configuration read from a Computer.ini or a Computer.txt, as the restore reads a
// backup's and the tool shows one: what it holds, which files count as which, and what a second
// read or a damaged file leaves.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/settings/Translate.h"
#include "machineconfig/ComputerName.h"
#include "machineconfig/QVComputerDat.h"
#include "network/ExternalComponents.h"
#include "network/NetworkAssignmentSwap.h"
#include "tests/machineconfig/config/BackupIni.h"
#include "tests/machineconfig/config/ConfigFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::kBackupIni;
using win::text::WideToUtf8;

const char kComputerTxt[] = "12\r\n1\r\n123\r\n4711\r\nNetworkCount 1\r\n";

// Keeps the map's own iteration order and sorts nothing, so a comparison with the result checks
// the order as well as the names.
std::vector<std::wstring> Names(const QVMachineConfig::ComponentMap& p_components) {
    std::vector<std::wstring> l_names;
    for (const auto& l_entry : p_components) l_names.push_back(l_entry.first);
    return l_names;
}

// Throws when the name is missing (at) or the component is of another type (the reference cast),
// which googletest reports as a failure of the running test. The result refers into the
// configuration, so use it while that lives.
template <typename T> const T& Component(const QVMachineConfig& p_config, const wchar_t* p_psz) {
    return dynamic_cast<const T&>(*p_config.GetComponents().at(p_psz));
}

// Adds nothing to ConfigTest but the suite's name. googletest builds a new fixture object for each
// test, so a test writes the files it reads itself and then reads them into a configuration of its
// own.
class ConfigReadTest : public qvtest::ConfigTest {};

TEST_F(ConfigReadTest, AFreshConfigurationIsInvalidWithItsThreeComponentsInNameOrder) {
    QVMachineConfig l_config;
    EXPECT_FALSE(l_config.IsValid());
    // -1 means none of the known modes. Zero could not say that, as it is the mode for 640x480.
    EXPECT_EQ(l_config.GetDisplayMode(), -1);
    EXPECT_EQ(l_config.GetDisplayFrequency(), 60u);
    EXPECT_EQ(l_config.GetTouchType(), 0u);
    EXPECT_TRUE(l_config.GetInstalledComponents().empty());
    EXPECT_EQ(Names(l_config.GetComponents()),
              (std::vector<std::wstring>{L"ComputerName", L"ExternalComponents",
                                         L"NetworkAssignmentSwap"}));
}

TEST_F(ConfigReadTest, ABackupsComputerIniGivesTheWholeConfiguration) {
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", kBackupIni);
    QVMachineConfig l_config;
    // The values below mean nothing after a failed read, so the test stops here rather than report
    // them one by one.
    ASSERT_TRUE(l_config.ReadFromComputerFile(L"D:\\Backup\\Info\\Computer.ini"));
    EXPECT_TRUE(l_config.IsValid());
    EXPECT_EQ(l_config.GetMachineNumbers().GetCount(), 2u);
    // Machines are counted from 0, adapters by their function number from 1: index 1 is the second
    // machine, while GetIpAddress(1) is the address of function 1.
    EXPECT_EQ(l_config.GetMachineType(1), L"456");
    EXPECT_EQ(l_config.GetMachineNumber(0), L"4711");
    EXPECT_EQ(l_config.GetIpAddress(1), L"150.150.98.12");
    EXPECT_EQ(l_config.GetIpAddress(2), L"172.16.17.1");
    EXPECT_EQ(l_config.GetNetworkName(1), L"TWinCAT Access");
    // The address of function 1 with .1.1 added; the address of function 2 has no part in it.
    EXPECT_EQ(l_config.GetAmsNetIdText(), L"150.150.98.12.1.1");
    // 75 differs from the 60 of a fresh configuration, so it must come from the file.
    EXPECT_EQ(l_config.GetDisplayFrequency(), 75u);
    EXPECT_EQ(l_config.GetDisplayMode(), 1);
    EXPECT_EQ(l_config.GetDisplayModeText(), L"800x600");
    EXPECT_EQ(l_config.GetTouchType(), 2u);
    EXPECT_TRUE(Logged("TouchType\t\t2"));
    EXPECT_TRUE(l_config.IsTouchInstalled());
    // An assertion and not an expectation, since indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(l_config.GetInstalledComponents().size(), 1u);
    EXPECT_EQ(l_config.GetInstalledComponents()[0].GetType(), 1u);
    // The item number is the touch type read above, 2.
    EXPECT_EQ(l_config.GetInstalledComponents()[0].GetItemNo(), 2u);
    EXPECT_EQ(l_config.GetCellControllerAddress(), L"172.16.17.4");
    EXPECT_TRUE(l_config.IsExtCharSetsActive());
    EXPECT_TRUE(l_config.IsUseZip());
    EXPECT_TRUE(l_config.GetHiddenProfiles().IsHidden(L"service"));
    EXPECT_TRUE(l_config.GetAuthentication().IsEnabled());
    EXPECT_EQ(l_config.GetLastLocalBackup().GetLocalHdBackupDir(), L"D:\\Local");
    EXPECT_EQ(Component<cfg::ComputerName>(l_config, L"ComputerName").GetComputerName(),
              L"PC-LINE-7");
    const auto& l_external = Component<cfg::ExternalComponents>(l_config, L"ExternalComponents");
    ASSERT_EQ(l_external.GetEntries().size(), 1u);
    EXPECT_EQ(l_external.GetEntries()[0].strFunctionality, L"Robot");
    EXPECT_EQ(Component<cfg::NetworkAssignmentSwap>(l_config, L"NetworkAssignmentSwap").GetValue(),
              L"(TWinCATAdapter,ComponentAdapter)");
    // Neither the service pack nor the build come from this file.
    EXPECT_FALSE(l_config.HasServicepack());
    EXPECT_EQ(l_config.GetBuild(), 0u);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Info\\Computer.ini"), kBackupIni) << "read only";
}

// The file name tells the kind, whatever its case, extension or folder: an ini gives the file's
// display keys, a Computer.txt 60 Hz and the mode of the visualisation's project beside Info\ or
// PLC\ (1280 is mode 2, another resolution 1, no project 2).
TEST_F(ConfigReadTest, TheFileNameTellsAComputerIniFromAComputerTxt) {
    // 75 Hz and mode 1 differ from the defaults 60 and -1, so each row of the table shows whether
    // these keys were taken. Machine.ini gets the same text, which leaves its name as the one
    // reason to refuse it.
    const std::string l_strIni = "[CD1_Setup]\r\nDisplayFreq=75\r\nDisplayMode=1\r\n";
    m_machine.WriteFile(L"D:\\Backup\\info\\computer.ini", l_strIni);
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini.bak", l_strIni);
    m_machine.WriteFile(L"D:\\Backup\\Info\\Machine.ini", l_strIni);
    for (const wchar_t* l_psz :
         {L"D:\\Backup\\Info\\Computer.txt", L"D:\\Line\\PLC\\Computer.txt",
          L"D:\\Bare\\PLC\\Computer.txt", L"D:\\Computer.ini.old\\Computer.txt"})
        m_machine.WriteFile(l_psz, kComputerTxt);
    m_machine.WriteFile(L"D:\\Backup\\Visu\\Panoview\\Parameter\\Program.ini",
                        "[Project]\r\nResolution=1280\r\n");
    // For D:\Line\PLC\Computer.txt the project is looked up from D:\Line, the parent of PLC. 1024
    // is not 1280, so the mode is 1.
    m_machine.WriteFile(L"D:\\Line\\Visu\\Panoview\\Parameter\\Program.ini",
                        "[Project]\r\nResolution=1024\r\n");
    // A translation of the project's path moves nothing: the path is no text for the user.
    m_machine.WriteFile(L"C:\\Quovane\\english.ini",
                        "[Values]\r\n" +
                            WideToUtf8(MakeTranslationKey(QVMachineConfig::kProjectFile)) +
                            "=Visu\\Elsewhere.ini\r\n");

    struct Case {
        const wchar_t* pszPath;
        bool bRead;
        std::uint32_t nFrequency;
        int nMode;
    };
    const Case kCases[] = {
        {L"D:\\Backup\\info\\computer.ini", true, 75, 1},
        {L"D:\\Backup\\Info\\Computer.ini.bak", true, 75, 1},
        {L"D:\\Backup\\Info\\Computer.txt", true, 60, 2},
        {L"D:\\Line\\PLC\\Computer.txt", true, 60, 1},
        {L"D:\\Bare\\PLC\\Computer.txt", true, 60, 2},
        {L"D:\\Computer.ini.old\\Computer.txt", true, 60, 2},
        {L"D:\\Backup\\Info\\Machine.ini", false, 60, -1},
    };
    for (const Case& l_c : kCases) {
        const std::string l_strCase = WideToUtf8(l_c.pszPath);
        // A new configuration for each row, so that the refused file shows the defaults 60 and -1
        // and not what the row before it read.
        QVMachineConfig l_config;
        EXPECT_EQ(l_config.ReadFromComputerFile(l_c.pszPath), l_c.bRead) << l_strCase;
        EXPECT_EQ(l_config.IsValid(), l_c.bRead) << l_strCase;
        EXPECT_EQ(l_config.GetDisplayFrequency(), l_c.nFrequency) << l_strCase;
        EXPECT_EQ(l_config.GetDisplayMode(), l_c.nMode) << l_strCase;
        // A Computer.txt's station number makes the PLC address.
        if (l_c.nFrequency == 60 && l_c.bRead) {
            EXPECT_EQ(l_config.GetAmsNetIdText(), L"150.150.98.12.1.1") << l_strCase;
        }
        if (!l_c.bRead) {
            EXPECT_EQ(l_config.GetMachineNumbers().GetCount(), 0u) << l_strCase;
        }
    }
    EXPECT_TRUE(Logged("neither a Computer.ini nor a Computer.txt: D:\\Backup\\Info\\Machine.ini"));
}

TEST_F(ConfigReadTest, EachReadListsOneTouchDriverAndAScanOneServicePack) {
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", kBackupIni);
    m_machine.WriteFile(L"C:\\Servicepacks\\InstallSp.ini", "[Servicepack]\r\nVersion=1.2\r\n");
    QVMachineConfig l_config;
    EXPECT_EQ(l_config.GetServicepackVersion().ToString(), L"0.0.0.0");
    // Two rounds on one object: a read or a scan that appended instead of replacing would show up
    // in the component count below.
    for (int l_nRead = 0; l_nRead < 2; ++l_nRead) {
        ASSERT_TRUE(l_config.ReadFromComputerFile(L"D:\\Backup\\Info\\Computer.ini"));
        l_config.ScanServicepackFolder(L"C:\\Servicepacks");
    }
    // A new version and not the old one again, so that an entry left from 1.2 cannot pass for the
    // current one.
    m_machine.WriteFile(L"C:\\Servicepacks\\InstallSp.ini", "[Servicepack]\r\nVersion=1.3\r\n");
    l_config.ScanServicepackFolder(L"C:\\Servicepacks");
    EXPECT_TRUE(l_config.HasServicepack());
    EXPECT_EQ(l_config.GetServicepackVersion().ToString(), L"1.3.0.0");
    ASSERT_EQ(l_config.GetInstalledComponents().size(), 2u) << "one touch driver, one service pack";
    EXPECT_EQ(l_config.GetInstalledComponents()[0].GetType(), 1u);
    // The touch driver stays first and the service pack follows it; missing parts of the version
    // are filled with zeros, 1.3 giving 1.3.0.0.
    EXPECT_EQ(l_config.GetInstalledComponents()[1].GetVersion(), L"1.3.0.0");

    // A folder without a service pack leaves none behind.
    l_config.ScanServicepackFolder(L"D:\\Empty");
    EXPECT_FALSE(l_config.HasServicepack());
    EXPECT_EQ(l_config.GetServicepackVersion().ToString(), L"0.0.0.0");
    // What remains is the touch driver of the Computer.ini, which a service pack scan must leave
    // alone.
    EXPECT_EQ(l_config.GetInstalledComponents().size(), 1u);

    // Nor do the adapters of two reads add up (a Computer.txt gives records 0 and 1).
    m_machine.WriteFile(L"D:\\Backup\\PLC\\Computer.txt", kComputerTxt);
    for (int l_nRead = 0; l_nRead < 2; ++l_nRead)
        ASSERT_TRUE(l_config.ReadFromComputerFile(L"D:\\Backup\\PLC\\Computer.txt"));
    // One read gives two records from NetworkCount 1; a second read that added its own would give
    // more.
    EXPECT_EQ(l_config.GetNetworkAdapters().GetNetworkCount(), 2u);
}

// Values no program of the PC writes are kept as read and logged, and nothing follows from
// them: no touch component, no machines, no cell-controller address in Computer.dat.
TEST_F(ConfigReadTest, ValuesOutOfRangeAreReadAndLoggedButNeverActedOn) {
    m_machine.WriteFile(kComputerIni, "[CD1_Setup]\r\nRtsCount=-1\r\nDisplayMode=9\r\n"
                                      "TouchType=42\r\n"
                                      "[CellController]\r\nAddress=1.2.3\r\n");
    QVMachineConfig l_config;
    ASSERT_TRUE(l_config.ReadFromComputerFile(kComputerIni));
    EXPECT_EQ(l_config.GetDisplayMode(), 9);
    // Mode 9 has no resolution, so its text is empty while the number itself is kept.
    EXPECT_EQ(l_config.GetDisplayModeText(), L"");
    EXPECT_EQ(l_config.GetTouchType(), 42u);
    EXPECT_FALSE(l_config.IsTouchInstalled());
    EXPECT_TRUE(l_config.GetInstalledComponents().empty());
    // The count of -1 ends as 0 and does not wrap round to a huge unsigned number.
    EXPECT_EQ(l_config.GetMachineNumbers().GetCount(), 0u);
    EXPECT_EQ(l_config.GetCellControllerAddress(), L"1.2.3");
    EXPECT_TRUE(Logged("DisplayMode 9 of C:\\Computer.ini is none of -1 to 2"));
    EXPECT_TRUE(Logged("TouchType 42 is none of 1 to 9: no touch driver"));
    EXPECT_TRUE(Logged("[CellController] Address \"1.2.3\" of C:\\Computer.ini is no address"));

    // Writes both Computer.ini and Computer.dat, which the checks below tell apart: the text file
    // keeps the odd values, the binary one does not.
    l_config.WriteToComputerFile();
    const auto l_dat = QVComputerDat::Decode(m_machine.ReadFile(L"C:\\Computer.dat"));
    // The optional is dereferenced next, so a file that does not decode must end the test here.
    ASSERT_TRUE(l_dat.has_value());
    // The getter still returns the text 1.2.3, but three numbers make no address, so four zeros
    // are stored.
    EXPECT_EQ(l_dat->address, (QVComputerDat::Address{0, 0, 0, 0}));
    EXPECT_EQ(IniValue(L"CD1_Setup", L"TouchType", kComputerIni), L"42") << "kept as the file had";
}

} // namespace
