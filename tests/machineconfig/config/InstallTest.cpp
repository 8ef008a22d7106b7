// Installing and uninstalling the PC's components through its configuration, the PLC runtime
// it reads from the registry, and the machine software's files moved to new machine numbers.

#include "machineconfig/QVMachineConfig.h"

#include "backup/QVBackup.h"
#include "foundation/registry/RegistryValues.h"
#include "tests/machineconfig/config/ConfigFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kHklm = L"HKEY_LOCAL_MACHINE";

// An installer that ends with the code, in full as a Windows program gives it.
std::string Installer(unsigned p_nCode) {
    // The code goes out through descriptor 3 because a shell's exit status keeps only eight bits:
    // 1603 would arrive as 1603 - 6 * 256 = 67 and no longer count as a failure.
    return "#!/bin/sh\necho " + std::to_string(p_nCode) + " >&3\nexit 0\n";
}

class ConfigInstallTest : public qvtest::ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // The two items complement each other: item 2 can only be installed and item 1 only
        // uninstalled. The tests must therefore install 2 and uninstall 1, and both commands run
        // the same touch.exe.
        m_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                            "[Touch]\r\nCntItems=2\r\nItem1=ELO\r\nItem2=MicroTouch\r\n"
                            "Install2=C:\\Setup\\touch.exe\r\nUninstall1=C:\\Setup\\touch.exe\r\n");
    }
};

// Codes 1602, 1603, ... are an installer's failures; any other code is its success.
TEST_F(ConfigInstallTest, ATouchDriverIsTheTouchTypeOnlyOnceItIsInstalled) {
    struct Case {
        unsigned nCode;
        bool bInstalled;
    };
    for (const Case& l_c : {Case{1603, false}, Case{0, true}, Case{1, true}}) {
        // Each case starts again from touch type 1, so that a successful installation is visible
        // as the change to 2 and a failed one as the old value.
        m_machine.WriteFile(kComputerIni, "[CD1_Setup]\r\nTouchType=1\r\n");
        m_machine.WriteFile(L"C:\\Setup\\touch.exe", Installer(l_c.nCode));
        // Both flags belong to the process and would carry over from one case to the next, so they
        // are lowered before the installer runs.
        g_bRebootRequired = false;
        g_bComponentRebootRequired = false;
        QVMachineConfig l_config;
        ASSERT_TRUE(l_config.ReadFromComputerFile(kComputerIni));
        QVBackup l_copier;
        // The first argument is the component's type, where 1 is touch, and the second the item in
        // Components.ini, here MicroTouch.
        EXPECT_EQ(l_config.InstallComponent(1, 2, L"D:\\Backup\\Touch\\", l_copier), l_c.bInstalled)
            << l_c.nCode;
        EXPECT_EQ(l_config.GetTouchType(), l_c.bInstalled ? 2u : 1u) << l_c.nCode;
        // The ini must follow the object: a failed installation may change neither, or the PC
        // would name a driver it does not have.
        EXPECT_EQ(IniValue(L"CD1_Setup", L"TouchType", kComputerIni), l_c.bInstalled ? L"2" : L"1")
            << l_c.nCode;
        EXPECT_EQ(g_bRebootRequired.load(), l_c.bInstalled) << l_c.nCode;
    }
}

TEST_F(ConfigInstallTest, OnlyAnInstalledComponentIsUninstalled) {
    m_machine.WriteFile(L"C:\\Setup\\touch.exe", Installer(0));
    // A configuration that was never read has no touch type, so the uninstaller is not started
    // although Components.ini names one and touch.exe exists.
    QVMachineConfig l_config;
    EXPECT_FALSE(l_config.UninstallComponent(1));
    EXPECT_FALSE(g_bRebootRequired);
    EXPECT_TRUE(Logged("No installed component of type 1 to uninstall"));

    // Type 1 is the item that has an uninstall command. The same object is read again and now
    // counts as having a touch driver.
    m_machine.WriteFile(kComputerIni, "[CD1_Setup]\r\nTouchType=1\r\n");
    ASSERT_TRUE(l_config.ReadFromComputerFile(kComputerIni));
    // Type 2 is the service pack. It fails although a touch driver is installed, so each type is
    // judged by itself.
    EXPECT_FALSE(l_config.UninstallComponent(2)) << "no service pack";
    EXPECT_TRUE(l_config.UninstallComponent(1));
    EXPECT_TRUE(g_bRebootRequired);
}

TEST_F(ConfigInstallTest, ThePlcRuntimeIsReadFromTheRegistry) {
    struct Case {
        const char* pszCase;
        bool bBuild;
        bool bNc;
        bool bInstalled;
        std::uint32_t nBuild;
        std::uint32_t nRuntime;
    };
    // The order of the cases matters, since the registry is not cleared between them: the last one
    // builds on the Build value of the second and adds TcNc, which raises the runtime type from 1
    // to 2.
    const Case kCases[] = {
        {"none", false, false, false, 0, 0},
        {"PLC", true, false, true, 4024, 1},
        {"NC and PLC", true, true, true, 4024, 2},
    };
    for (const Case& l_c : kCases) {
        if (l_c.bBuild) {
            ASSERT_TRUE(RegWriteDword(kHklm, QVTwinCatRegistry::kSystemKey, L"Build", 4024));
        }
        if (l_c.bNc) {
            ASSERT_TRUE(RegWriteString(kHklm, QVTwinCatRegistry::kDriversKey, L"TcNc", L"1"));
        }
        // The runtime is known right after construction, without reading any file, so the registry
        // values have to be written first.
        QVMachineConfig l_config;
        EXPECT_EQ(l_config.GetTwinCat().IsInstalled(), l_c.bInstalled) << l_c.pszCase;
        EXPECT_EQ(l_config.GetTwinCat().GetBuild(), l_c.nBuild) << l_c.pszCase;
        EXPECT_EQ(l_config.GetTwinCat().GetRuntimeType(), l_c.nRuntime) << l_c.pszCase;
    }
    EXPECT_EQ(QVTwinCatRegistry::AmsNetIdOf(L"192.168.0.10"),
              (QVTwinCatRegistry::AmsNetId{192, 168, 0, 10, 1, 1}));
}

// The dialog's old state is the source, the changed configuration the target.
TEST_F(ConfigInstallTest, TheMachineSoftwaresFilesAndEntriesMoveToTheNewNumbers) {
    // {KOMISSION1} stands for the first machine's number. With the old configuration it gives
    // 4711.dat and with the new one 4712.dat, and the ini entry changes in the same way.
    ProgramIni("[Files Needed]\r\nCnt=1\r\nFile1=D:\\Data\\{KOMISSION1}.dat\r\n"
               "[Ini Entries Needed]\r\nCnt=1\r\nFile1=C:\\Machine.ini\r\nSection1=Setup\r\n"
               "Entry1=Number\r\nValue1={KOMISSION1}\r\n");
    m_machine.WriteFile(L"D:\\Data\\4711.dat", "recipe");
    m_machine.WriteFile(L"C:\\Machine.ini", "[Setup]\r\nNumber=4711\r\n");
    m_machine.WriteFile(kComputerIni,
                        "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=123\r\nMachineNumber1=4711\r\n");
    QVMachineConfig l_old;
    ASSERT_TRUE(l_old.ReadFromComputerFile(kComputerIni));
    QVMachineConfig l_new;
    ASSERT_TRUE(l_new.ReadFromComputerFile(kComputerIni));
    // Both configurations come from the same ini, so this number is the only difference the move
    // has to work with.
    ASSERT_TRUE(l_new.SetMachineNumber(0, L"4712"));

    l_new.AdaptFileNames(l_old);
    l_new.AdaptIniEntries(l_old);
    // The file is moved, not copied: the old name is gone and the new one has the same content.
    EXPECT_FALSE(m_machine.Exists(L"D:\\Data\\4711.dat"));
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4712.dat"), "recipe");
    EXPECT_EQ(IniValue(L"Setup", L"Number", L"C:\\Machine.ini"), L"4712");
}

} // namespace
