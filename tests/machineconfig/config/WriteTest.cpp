// A machine configuration written back to the PC's files, as the save does before it copies
// them and the restore after it applied a backup's: Computer.ini through its two routes, the
// older Computer.txt where the PC has one, and Computer.dat last.

#include "machineconfig/QVMachineConfig.h"

#include "machineconfig/QVComputerDat.h"
#include "tests/machineconfig/config/BackupIni.h"
#include "tests/machineconfig/config/ConfigFixture.h"
#include "win/fs/FileException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::kBackupIni;

class ConfigWriteTest : public qvtest::ConfigTest {
protected:
    void ReadBackup(QVMachineConfig& p_config) {
        m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", kBackupIni);
        ASSERT_TRUE(p_config.ReadFromComputerFile(L"D:\\Backup\\Info\\Computer.ini"));
    }
    // The keys every Computer.ini route of the configuration writes.
    void ExpectWritten(const std::wstring& p_strIni) {
        for (const auto& l_key : {std::pair{L"DisplayFreq", L"75"},
                                  {L"DisplayMode", L"1"},
                                  {L"TouchType", L"2"},
                                  {L"MachineNumber1", L"4711"},
                                  {L"MachineType2", L"456"},
                                  {L"IpAddress1", L"150.150.98.12"},
                                  {L"ComputerName", L"PC-LINE-7"}})
            EXPECT_EQ(IniValue(L"CD1_Setup", l_key.first, p_strIni), l_key.second) << l_key.first;
        EXPECT_EQ(IniValue(L"Quovane", L"UseZip", p_strIni), L"1");
        EXPECT_EQ(IniValue(L"Quovane", L"SwapComponents", p_strIni),
                  L"(TWinCATAdapter,ComponentAdapter)");
        EXPECT_EQ(IniValue(L"KnownMacIds", L"Functionality1", p_strIni), L"Robot");
    }
};

TEST_F(ConfigWriteTest, ABackupsConfigurationGoesIntoThePcsFiles) {
    // The PC's own cell-controller address, which Computer.dat carries, and its older file,
    // read-only and hidden.
    m_machine.WriteFile(kComputerIni, "[CellController]\r\nAddress=10.1.2.3\r\n");
    m_machine.WriteFile(L"C:\\Computer.txt", "1\r\n0\r\nNetworkCount 1\r\n");
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Computer.txt",
                                       win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
    QVMachineConfig l_config;
    ReadBackup(l_config);
    EXPECT_TRUE(l_config.WriteToComputerFile());

    ExpectWritten(kComputerIni);
    EXPECT_EQ(IniValue(L"Authentication", L"Type", kComputerIni), L"1");
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Computer.txt"),
              "12\r\n2\r\n123\r\n4711\r\n456\r\n4712\r\nNetworkCount 2\r\n");
    EXPECT_EQ(win::GetFileAttributes(L"C:\\Computer.txt"), win::FILE_ATTRIBUTE_HIDDEN);
    const auto l_dat = QVComputerDat::Decode(m_machine.ReadFile(L"C:\\Computer.dat"));
    ASSERT_TRUE(l_dat.has_value());
    EXPECT_EQ(l_dat->address, (QVComputerDat::Address{10, 1, 2, 3}))
        << "the PC's, not the backup's";
    EXPECT_EQ(l_dat->nMachineNumber, 4711u);
}

// A configuration that was never read holds no cell-controller address (as one of the running
// PC): Computer.dat still takes the file's. Without a Computer.txt none is made.
TEST_F(ConfigWriteTest, ComputerDatTakesTheFilesAddressAndNoComputerTxtIsMade) {
    m_machine.WriteFile(kComputerIni, "[CellController]\r\nAddress=172.16.17.4\r\n");
    QVMachineConfig l_config;
    EXPECT_TRUE(l_config.WriteToComputerFile());
    const auto l_dat = QVComputerDat::Decode(m_machine.ReadFile(L"C:\\Computer.dat"));
    ASSERT_TRUE(l_dat.has_value());
    EXPECT_EQ(l_dat->address, (QVComputerDat::Address{172, 16, 17, 4}));
    EXPECT_FALSE(m_machine.Exists(L"C:\\Computer.txt"));
}

// C: is read-only, the PC's settings lie on D:. Computer.dat cannot be made: its file error
// comes after every other file was written.
TEST_F(ConfigWriteTest, AComputerDatThatFailsIsReportedAfterComputerIniIsWritten) {
    SetUpWith("[Drive C]\nReadOnly=1\n[Environment]\nCOMPUTER_INI=D:\\Cfg\\Computer.ini\n");
    ProgramIni("", "D:\\Cfg\\Computer.ini");
    m_machine.MakeDir(L"D:\\Cfg");
    QVMachineConfig l_config;
    ReadBackup(l_config);
    try {
        l_config.WriteToComputerFile();
        FAIL() << "Computer.dat written on a read-only drive";
    } catch (const win::CFileException& l_e) {
        EXPECT_EQ(l_e.m_strFileName, L"c:\\Computer.dat");
        EXPECT_EQ(l_e.m_lOsError, static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    }
    ExpectWritten(L"D:\\Cfg\\Computer.ini");
    EXPECT_EQ(IniValue(L"Authentication", L"Type", L"D:\\Cfg\\Computer.ini"), L"1");
}

// The program ini names D:\Cfg\Computer.ini, COMPUTER_INI the default C:\Computer.ini. The
// adapters and the computer name go where the live scan and the next read look for them; the
// authentication and backup records keep their route.
TEST_F(ConfigWriteTest, WithTwoRoutesEachKeyLandsWhereItsReadersLook) {
    const std::wstring l_strCfg = L"D:\\Cfg\\Computer.ini";
    m_machine.WriteFile(l_strCfg, "[CD1_Setup]\r\nTWinCATAdapter=Adapter A\r\n"
                                  "ComponentAdapter=Adapter B\r\n");
    ProgramIni("", "D:\\Cfg\\Computer.ini");
    {
        QVMachineConfig l_first;
        QVMachineConfig l_second;
    }
    QVMachineConfig l_config;
    ASSERT_TRUE(l_config.GetNetworkAdapters().ScanRegistry());
    EXPECT_TRUE(l_config.SetIpAddress(L"33", 1));
    EXPECT_TRUE(l_config.SetMachineType(0, L"123"));
    EXPECT_TRUE(l_config.SetMachineNumber(0, L"4711"));
    EXPECT_TRUE(l_config.SetMachineCount(1));
    EXPECT_TRUE(l_config.WriteToComputerFile());

    EXPECT_EQ(IniValue(L"CD1_Setup", L"IpAddress1", l_strCfg), L"150.150.98.33");
    EXPECT_EQ(IniValue(L"CD1_Setup", L"ComputerName", l_strCfg), L"T-M123-4711");
    EXPECT_EQ(IniValue(L"CD1_Setup", L"MachineNumber1", l_strCfg), L"4711");
    EXPECT_EQ(IniValue(L"CD1_Setup", L"DisplayMode", l_strCfg), L"-1");
    EXPECT_EQ(IniValue(L"Authentication", L"Type", l_strCfg), L"<none>");
    EXPECT_EQ(IniValue(L"Authentication", L"Type", kComputerIni), L"0");
    for (const wchar_t* l_pszKey :
         {L"IpAddress1", L"ComputerName", L"MachineNumber1", L"DisplayMode"})
        EXPECT_EQ(IniValue(L"CD1_Setup", l_pszKey, kComputerIni), L"<none>") << l_pszKey;

    const std::string l_strLog = Log();
    const std::string l_strWarning = "Warning: the program ini names D:\\Cfg\\Computer.ini";
    ASSERT_NE(l_strLog.find(l_strWarning), std::string::npos);
    EXPECT_EQ(l_strLog.find(l_strWarning), l_strLog.rfind(l_strWarning)) << "warned once";
}

TEST_F(ConfigWriteTest, ClearPreInstalledWritesOnlyAnExistingComputerIni) {
    EXPECT_TRUE(QVMachineConfig::ClearPreInstalled());
    EXPECT_FALSE(m_machine.Exists(kComputerIni));
    m_machine.WriteFile(kComputerIni, "[CD1_Setup]\r\nPreInstalled=1\r\n");
    EXPECT_TRUE(QVMachineConfig::ClearPreInstalled());
    EXPECT_EQ(IniValue(L"CD1_Setup", L"PreInstalled", kComputerIni), L"0");
}

} // namespace
