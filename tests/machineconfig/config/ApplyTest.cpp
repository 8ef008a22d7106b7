// A backup's configuration applied to the running PC, as the restore does: the display, the
// PLC address, the network settings and the PC's files; every step runs, and the result tells
// whether all of them succeeded.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/registry/RegistryValues.h"
#include "tests/machineconfig/config/BackupIni.h"
#include "tests/machineconfig/config/LocalFixture.h"
#include "win/machine/Boot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ApplyTest : public qvtest::LocalSystemTest {
protected:
    // The backup of this very PC (its adapters' descriptions), with p_strChange put before its
    // other keys of [CD1_Setup].
    void ReadBackup(QVMachineConfig& p_config, const std::string& p_strChange = "") {
        std::string l_strIni = qvtest::kBackupIni;
        // The two live adapters of the test PC are called Adapter A and Adapter B, so the ini's
        // descriptions are changed to match them. Each old name must occur in kBackupIni: if find
        // fails, replace throws. Only the first occurrence is changed.
        for (const auto& l_name : {std::pair{"Intel A", "Adapter A"}, {"Realtek B", "Adapter B"}})
            l_strIni.replace(l_strIni.find(l_name.first), std::string(l_name.first).size(),
                             l_name.second);
        l_strIni.insert(l_strIni.find("RtsCount"), p_strChange);
        m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", l_strIni);
        // A failed ASSERT leaves only this helper; the calling test carries on with a
        // configuration that was not read.
        ASSERT_TRUE(p_config.ReadFromComputerFile(L"D:\\Backup\\Info\\Computer.ini"));
    }
    static std::vector<win::BYTE> AmsNetId() {
        std::vector<win::BYTE> l_data;
        RegReadBinary(L"HKEY_LOCAL_MACHINE", QVTwinCatRegistry::kSystemKey, L"AmsNetId", l_data);
        return l_data;
    }
};

TEST_F(ApplyTest, TheDisplayModeIsTestedThenKeptAndAnyOtherModeLeavesThePanel) {
    struct Case {
        std::uint32_t nHz;
        int nMode;
        bool bOk;
        const wchar_t* mode;
        const char* logged;
    };
    // Mode 0 stays at 60 Hz although 75 is asked for, while mode 1 takes the frequency given. Mode
    // -1 succeeds by changing nothing. The two failures differ: 7 is refused as a number, whereas
    // 800x600 at 85 Hz is refused by the panel.
    const Case kCases[] = {
        {75, 0, true, L"640x480x8@60", "Display set to 640x480x8 at 60 Hz"},
        {75, 1, true, L"800x600x16@75", "Display set to 800x600x16 at 75 Hz"},
        {60, 2, true, L"1280x1024x16@60", "Display set to 1280x1024x16 at 60 Hz"},
        {60, -1, true, L"1024x768x16@60", ""},
        {60, 7, false, L"1024x768x16@60", "DisplayMode 7 is none of -1 to 2"},
        {85, 1, false, L"1024x768x16@60", "The panel does not take 800x600x16 at 85 Hz (-2)"},
    };
    for (const Case& l_case : kCases) {
        // Each case starts from 1024x768x16, stored in the registry. Otherwise a case that must
        // leave the panel alone would show the mode of the case before. dmFields lists the members
        // that count, and the frequency is not among them.
        win::DEVMODEW l_first{};
        l_first.dmSize = sizeof l_first;
        l_first.dmFields = win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_BITSPERPEL;
        l_first.dmPelsWidth = 1024;
        l_first.dmPelsHeight = 768;
        l_first.dmBitsPerPel = 16;
        ASSERT_EQ(win::ChangeDisplaySettings(&l_first, win::CDS_UPDATEREGISTRY),
                  win::DISP_CHANGE_SUCCESSFUL);
        QVMachineConfig l_config;
        EXPECT_EQ(l_config.SetDisplayMode(l_case.nHz, l_case.nMode), l_case.bOk) << l_case.nMode;
        EXPECT_EQ(CurrentMode(), l_case.mode) << l_case.nMode;
        EXPECT_TRUE(Logged(l_case.logged)) << l_case.logged;
        // Kept across a boot.
        ASSERT_EQ(win::machine::Boot(), 0u);
        EXPECT_EQ(CurrentMode(), l_case.mode) << l_case.nMode;
    }
}

TEST_F(ApplyTest, TheAmsNetIdIsWrittenOnlyWhereTwinCatIsInstalled) {
    QVMachineConfig l_config;
    ReadBackup(l_config);
    // Missing TwinCAT is no failure: the step reports success, writes a line to the log and leaves
    // the registry without the key.
    EXPECT_TRUE(l_config.WriteNetworkSettings());
    EXPECT_FALSE(KeyExists(QVTwinCatRegistry::kSystemKey)) << "no vendor key made up";
    EXPECT_TRUE(Logged("TwinCAT is not installed: no AmsNetId written"));

    // Another PC, with TwinCAT.
    win::DeleteFile(kComputerIni);
    InstallTwinCat(4024, false);
    QVMachineConfig l_withTwinCat;
    ReadBackup(l_withTwinCat, "IpAddress1=192.168.0.10\r\n");
    // The flag is process-wide and may still be raised from the first half. Lowering it here ties
    // the check below to this write.
    g_bRebootRequired = false;
    EXPECT_TRUE(l_withTwinCat.WriteNetworkSettings());
    EXPECT_EQ(AmsNetId(), (std::vector<win::BYTE>{192, 168, 0, 10, 1, 1}));
    EXPECT_TRUE(g_bRebootRequired);
}

// The configuration was never read. It is refused before the first step, so neither the ini nor
// Computer.dat appears and the display and the reboot flag stay as they were.
TEST_F(ApplyTest, AnInvalidConfigurationChangesNothing) {
    QVMachineConfig l_config;
    EXPECT_FALSE(l_config.WriteToLocalSystem());
    EXPECT_FALSE(m_machine.Exists(kComputerIni));
    EXPECT_FALSE(m_machine.Exists(L"C:\\Computer.dat"));
    EXPECT_EQ(CurrentMode(), L"1024x768x16@60");
    EXPECT_FALSE(g_bRebootRequired);
}

// A computer name the PC refuses fails its component; every later step still runs.
TEST_F(ApplyTest, EveryStepRunsAndAnyFailureMakesTheResultFalse) {
    struct Case {
        const char* change;
        bool bOk;
    };
    // The name 12345 is put ahead of the ini's own PC-LINE-7 and is therefore the one read.
    const Case kCases[] = {{"", true}, {"ComputerName=12345\r\n", false}};
    m_machine.MakeDir(L"C:\\Program Files\\DHCP"); // the PC's DHCP server
    for (const Case& l_case : kCases) {
        // The ini of the previous round must go, or its entries would satisfy the checks below
        // even if this round had written nothing.
        win::DeleteFile(kComputerIni);
        QVMachineConfig l_config;
        ReadBackup(l_config, l_case.change);
        g_bRebootRequired = false;
        EXPECT_EQ(l_config.WriteToLocalSystem(), l_case.bOk) << l_case.change;
        EXPECT_TRUE(g_bRebootRequired);
        EXPECT_EQ(IniValue(L"CD1_Setup", L"MachineNumber1", kComputerIni), L"4711");
        EXPECT_EQ(IniValue(L"CellController", L"Address", kComputerIni), L"172.16.17.4");
        // The display values are read from [CD1_Setup] of the backup but stored under
        // [MachineConfig] on the PC.
        EXPECT_EQ(IniValue(L"MachineConfig", L"DisplayFreq", kComputerIni), L"75");
        EXPECT_EQ(IniValue(L"MachineConfig", L"DisplayMode", kComputerIni), L"1");
        // The backup says "Service"; the profile is written back in lower case.
        EXPECT_EQ(IniValue(L"Quovane", L"HiddenProfile1", kComputerIni), L"service");
        EXPECT_EQ(CurrentMode(), L"800x600x16@75");
        EXPECT_TRUE(m_machine.Exists(L"C:\\Computer.dat"));
    }
    EXPECT_TRUE(Logged("Writing to the local system: the configuration components failed"));
}

} // namespace
