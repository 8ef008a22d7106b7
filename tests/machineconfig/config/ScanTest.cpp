// The configuration of the running PC, as the save takes it before it copies the PC and the
// start-up before it offers a restore: what the registry, the panel, the drives and the
// settings files tell of this PC.

#include "machineconfig/QVMachineConfig.h"

#include "machineconfig/security/ScramblePassword.h"
#include "tests/machineconfig/config/LocalFixture.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// RtsCount=1 is what makes this machine data. No display key is given, so the mode and frequency
// the tests see come from the panel.
const char kPcIni[] = "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=123\r\nMachineNumber1=4711\r\n"
                      "PreInstalled=1\r\n"
                      "[Quovane]\r\nUseZip=1\r\n[Authentication]\r\nType=1\r\n";

// Each test first sets up files, registry values or the panel and then calls ScanLocalSystem,
// which takes the state as it is at that moment; a source changed later needs another scan. The
// panel starts at 1024x768x16@60, which is none of the three known display modes, so a test that
// wants one has to change the mode or the panel.
class ScanTest : public qvtest::LocalSystemTest {
protected:
    // Switches the panel as a program would. The mode has to be one that kPanel lists, such as
    // 800x600x16@75. A refused change fails the test but returns from this method alone, so the
    // caller runs on with the old mode.
    void SetMode(win::DWORD p_nWidth, win::DWORD p_nHeight, win::DWORD p_nBits, win::DWORD p_nHz) {
        win::DEVMODEW l_dm{};
        // Windows tells the version of the structure by dmSize, so it must be set before the call.
        l_dm.dmSize = sizeof l_dm;
        // Names the members that count; a size or frequency filled in without its flag would be
        // ignored.
        l_dm.dmFields =
            win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_BITSPERPEL | win::DM_DISPLAYFREQUENCY;
        l_dm.dmPelsWidth = p_nWidth;
        l_dm.dmPelsHeight = p_nHeight;
        l_dm.dmBitsPerPel = p_nBits;
        l_dm.dmDisplayFrequency = p_nHz;
        ASSERT_EQ(win::ChangeDisplaySettings(&l_dm, 0), win::DISP_CHANGE_SUCCESSFUL);
    }
};

TEST_F(ScanTest, APcWithMachineDataIsValidWithWhatItHas) {
    m_machine.WriteFile(kComputerIni, kPcIni);
    m_machine.MakeDir(L"C:\\VisiWin");
    m_machine.MakeDir(L"C:\\Panoview");
    // A value under the module's key is how the scan finds the runtime module; the language itself
    // is not checked here.
    SetString(QVMachineConfig::kRuntimeModuleKey, L"Language", L"de");
    // Six raw bytes, one for each number of the text: 10, 1, 2, 3, 1, 1 reads as 10.1.2.3.1.1.
    SetValue(QVTwinCatRegistry::kSystemKey, L"AmsNetId", win::REG_BINARY, {10, 1, 2, 3, 1, 1});
    m_machine.WriteFile(L"C:\\Servicepacks\\InstallSp.ini", "[Servicepack]\r\nVersion=2.1.0.7\r\n");

    QVMachineConfig l_config;
    l_config.ScanLocalSystem();
    EXPECT_TRUE(l_config.IsValid());
    EXPECT_TRUE(l_config.IsPreInstalled());
    EXPECT_EQ(l_config.GetMachineNumber(0), L"4711");
    EXPECT_EQ(l_config.GetDisplayMode(), -1) << "1024x768 is none of the three";
    // The frequency is taken even though the resolution gives no mode.
    EXPECT_EQ(l_config.GetDisplayFrequency(), 60u);
    EXPECT_TRUE(l_config.IsRuntimeModuleInstalled());
    EXPECT_EQ(l_config.GetAmsNetIdText(), L"10.1.2.3.1.1");
    EXPECT_TRUE(l_config.IsUseZip());
    EXPECT_EQ(l_config.GetServicepackVersion().ToString(), L"2.1.0.7");
    EXPECT_TRUE(l_config.GetAuthentication().IsEnabled());
    EXPECT_EQ(l_config.GetNetworkAdapters().GetNetworkCount(), 2u) << "the live adapters";
    // Holds the configuration by reference, so the call after the second scan sees the new list
    // and not a copy of the first.
    const auto l_types = [&l_config] {
        std::vector<unsigned> l_out;
        for (const QVComponent& l_c : l_config.GetInstalledComponents())
            l_out.push_back(l_c.GetType());
        return l_out;
    };
    // Two folders were made, C:\VisiWin and C:\Panoview, yet the visualisation is listed once,
    // ahead of the service pack.
    EXPECT_EQ(l_types(), (std::vector<unsigned>{QVMachineConfig::kVisualisationComponent,
                                                QVMachineConfig::kServicepackComponent}));
    EXPECT_FALSE(l_config.IsTouchInstalled());

    // A second scan lists the same, once.
    l_config.ScanLocalSystem();
    // Lists that grew with each scan would hold four entries here.
    EXPECT_EQ(l_types().size(), 2u);
    EXPECT_EQ(l_config.GetNetworkAdapters().GetNetworkCount(), 2u);
}

TEST_F(ScanTest, MachineDataComeFromRtsCountOrAComputerTxt) {
    struct Case {
        const char* what;
        const char* ini;
        bool bComputerTxt;
        bool bValid;
        bool bPreInstalled;
    };
    // The second row has PreInstalled=1 in its ini and still expects false: with the machine data
    // taken from Computer.txt the flag does not count. The third row has the flag but no machine
    // data, and is neither valid nor preinstalled.
    const Case kCases[] = {
        {"RtsCount", kPcIni, false, true, true},
        {"RtsCount 0 but a Computer.txt", "[CD1_Setup]\r\nRtsCount=0\r\nPreInstalled=1\r\n", true,
         true, false},
        {"neither", "[CD1_Setup]\r\nPreInstalled=1\r\n", false, false, false},
    };
    for (const Case& l_case : kCases) {
        m_machine.WriteFile(kComputerIni, l_case.ini);
        // The rows share one disk, so a row without a Computer.txt has to delete the one left by
        // the row before. Otherwise the last row would find the second row's machine and be valid.
        if (l_case.bComputerTxt)
            m_machine.WriteFile(L"C:\\Computer.txt", "12\r\n1\r\n123\r\n4711\r\n");
        else
            win::DeleteFile(L"C:\\Computer.txt");
        QVMachineConfig l_config;
        l_config.ScanLocalSystem();
        EXPECT_EQ(l_config.IsValid(), l_case.bValid) << l_case.what;
        EXPECT_EQ(l_config.IsPreInstalled(), l_case.bPreInstalled) << l_case.what;
        if (l_case.bValid) {
            // The same number stands in both sources: the first row gets it from MachineNumber1,
            // the second from the fourth line of Computer.txt.
            EXPECT_EQ(l_config.GetMachineNumber(0), L"4711") << l_case.what;
        }
    }
    EXPECT_TRUE(Logged("no machine data"));
}

TEST_F(ScanTest, TheDisplayModeIsTakenOnlyForItsThreeResolutions) {
    struct Case {
        win::DWORD nWidth, nHeight, nBits, nHz;
        int nMode;
    };
    // The bits and the frequency do not decide the mode: 800x600 at 75 Hz is mode 1 just as it is
    // at 60 Hz in the next test.
    const Case kCases[] = {
        {1024, 768, 16, 60, -1},
        {640, 480, 8, 60, 0},
        {800, 600, 16, 75, 1},
        {1280, 1024, 16, 60, 2},
    };
    // No Computer.ini is written, so these scans find no machine data and the display values are
    // filled in all the same.
    for (const Case& l_case : kCases) {
        SetMode(l_case.nWidth, l_case.nHeight, l_case.nBits, l_case.nHz);
        QVMachineConfig l_config;
        l_config.ScanLocalSystem();
        EXPECT_EQ(l_config.GetDisplayMode(), l_case.nMode) << l_case.nWidth;
        EXPECT_EQ(l_config.GetDisplayFrequency(), l_case.nHz) << l_case.nWidth;
    }
}

// A panel description that does not read is named with its line; the scan goes on.
TEST_F(ScanTest, ADisplayEntryThatDoesNotReadIsLoggedAndTheScanGoesOn) {
    m_machine.WriteFile(kComputerIni, kPcIni);
    // The second entry lacks its colour depth. That leaves 800x600 as the one usable mode, and
    // with no Mode line it becomes the current one, hence mode 1 below.
    m_machine.Reconfigure("[Display]\nModes=800x600x16@60; 1280x1024@60\n");
    QVMachineConfig l_config;
    l_config.ScanLocalSystem();
    EXPECT_TRUE(l_config.IsValid());
    EXPECT_EQ(l_config.GetDisplayMode(), 1);
    EXPECT_TRUE(Logged("Modes: \"1280x1024@60\" is no WxHxBPP@HZ mode, left out"));
}

TEST_F(ScanTest, TheAmsNetIdReadsAsSixNumbersAndAnyOtherValueAsZeros) {
    struct Case {
        const char* what;
        win::DWORD dwType;
        std::vector<win::BYTE> data;
        const wchar_t* text;
        bool bLogged;
    };
    const Case kCases[] = {
        {"six bytes", win::REG_BINARY, {192, 168, 0, 10, 1, 1}, L"192.168.0.10.1.1", false},
        {"four bytes", win::REG_BINARY, {192, 168, 0, 10}, L"0.0.0.0.0.0", true},
        {"a DWORD", win::REG_DWORD, {1, 2, 3, 4}, L"0.0.0.0.0.0", true},
    };
    {
        // Has to come before the loop, while the registry holds no AmsNetId and the log no line
        // about one. A missing value gives the same zeros as a malformed one but is not logged.
        QVMachineConfig l_config;
        l_config.ScanLocalSystem();
        EXPECT_EQ(l_config.GetAmsNetIdText(), L"0.0.0.0.0.0") << "no value";
        EXPECT_FALSE(Logged("AmsNetId is of type"));
    }
    for (const Case& l_case : kCases) {
        // Replaces the type as well as the data of the row before.
        SetValue(QVTwinCatRegistry::kSystemKey, L"AmsNetId", l_case.dwType, l_case.data);
        QVMachineConfig l_config;
        l_config.ScanLocalSystem();
        EXPECT_EQ(l_config.GetAmsNetIdText(), l_case.text) << l_case.what;
        // Type and size are part of the text, so a line logged for an earlier row cannot answer
        // for a later one: four bytes log type 3 with 4 bytes, the DWORD type 4 with 4 bytes. For
        // the good value the line with 6 bytes must be absent.
        EXPECT_EQ(Logged("AmsNetId is of type " + std::to_string(l_case.dwType) + " with " +
                         std::to_string(l_case.data.size()) + " bytes"),
                  l_case.bLogged)
            << l_case.what;
    }
}

TEST_F(ScanTest, TheTwinCatTextNamesTheRuntimeAndABuildAsTextIsNoTwinCat) {
    // The temporaries here are not scanned and still show the registry as it stands, so each is
    // made after the installation it is to report.
    EXPECT_EQ(QVMachineConfig().GetTwinCatText(), L"");
    InstallTwinCat(4022, false);
    EXPECT_EQ(QVMachineConfig().GetTwinCatText(), L"TWinCAT PLC (4022)");
    InstallTwinCat(4024, true);
    EXPECT_EQ(QVMachineConfig().GetTwinCatText(), L"TWinCAT NC/PLC (4024)");
    // With its terminator the text takes two characters, which is 4 bytes where wchar_t has two,
    // the size of a DWORD. The size would not give it away; the type must be checked.
    SetString(QVTwinCatRegistry::kSystemKey, L"Build", L"4");
    EXPECT_FALSE(QVMachineConfig().GetTwinCat().IsInstalled());
    EXPECT_TRUE(Logged("Build is of type 1 with"));
}

// Item 1's driver serves two screens, the registry is set up for one; items 2 and 3 fit, their
// image paths written as the service loader reads them; item 4's file is missing.
TEST_F(ScanTest, TheLastTouchItemThatFitsIsTheTouchType) {
    m_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                        "[Touch]\r\nCntItems=4\r\n"
                        "Item1=ELO\r\nDriver1=EloTouch\r\nNumberOfScreens1=2\r\n"
                        "NumberOfScreensHKEY1=HKEY_LOCAL_MACHINE\r\n"
                        "NumberOfScreensKey1=SOFTWARE\\Elo\r\nNumberOfScreensValue1=Screens\r\n"
                        "Item2=MicroTouch\r\nDriver2=MtTouch\r\n"
                        "Item3=Egalax\r\nDriver3=EgTouch\r\n"
                        "Item4=Gone\r\nDriver4=GoneTouch\r\n");
    // One screen against the two that NumberOfScreens1 asks for rules out item 1, although its
    // driver file exists.
    SetDword(L"SOFTWARE\\Elo", L"Screens", 1);
    const std::wstring l_strServices = L"SYSTEM\\CurrentControlSet\\Services\\";
    SetString(l_strServices + L"EloTouch", L"ImagePath", L"system32\\drivers\\elo.sys",
              win::REG_EXPAND_SZ);
    SetString(l_strServices + L"MtTouch", L"ImagePath", L"\\SystemRoot\\System32\\drivers\\mt.sys",
              win::REG_EXPAND_SZ);
    SetString(l_strServices + L"EgTouch", L"ImagePath", L"%SystemRoot%\\system32\\drivers\\eg.sys",
              win::REG_EXPAND_SZ);
    SetString(l_strServices + L"GoneTouch", L"ImagePath", L"C:\\Drivers\\gone.sys");
    // gone.sys is left out on purpose, so item 4 has a service entry but no file. Were it to fit,
    // the touch type would be 4.
    for (const wchar_t* l_pszFile : {L"elo.sys", L"mt.sys", L"eg.sys"})
        m_machine.WriteFile(std::wstring(L"C:\\Windows\\System32\\drivers\\") + l_pszFile, "MZ");

    QVMachineConfig l_config;
    l_config.ScanLocalSystem();
    EXPECT_TRUE(l_config.IsTouchInstalled());
    // Items 2 and 3 both fit and both stay in the component list, but the type is a single number
    // and the later item sets it.
    EXPECT_EQ(l_config.GetTouchType(), 3u);
    std::vector<unsigned> l_items;
    for (const QVComponent& l_component : l_config.GetInstalledComponents())
        if (l_component.GetType() == QVMachineConfig::kTouchComponent)
            l_items.push_back(l_component.GetItemNo());
    EXPECT_EQ(l_items, (std::vector<unsigned>{2, 3}));
    EXPECT_TRUE(Logged("Touch driver image C:\\Windows\\System32\\drivers\\mt.sys"));
    // The image of item 1 was found too, so it is the screen count that keeps it off the list.
    EXPECT_TRUE(Logged("Touch driver image C:\\Windows\\system32\\drivers\\elo.sys"));
}

// Active is 1 here and 0 in the Computer.xml of the next test, so IsSecurityActive tells which of
// the two was loaded.
const char kXmlWithPlainPassword[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<SysMgmt Active=\"1\">\r\n"
    "  <Users>\r\n"
    "    <Service><Password>s3cret</Password><Flags>0</Flags></Service>\r\n"
    "  </Users>\r\n"
    "</SysMgmt>\r\n";

TEST_F(ScanTest, ComputerXmlIsTheSecurityDocumentAndDefaultXmlStaysUntouched) {
    m_machine.WriteFile(kComputerIni, kPcIni);
    m_machine.WriteFile(L"C:\\Computer.xml", "<SysMgmt Active=\"0\"><Users/></SysMgmt>");
    m_machine.WriteFile(L"C:\\Quovane\\Default.xml", kXmlWithPlainPassword);
    QVMachineConfig l_config;
    l_config.ScanLocalSystem();
    EXPECT_TRUE(l_config.IsValid());
    EXPECT_FALSE(l_config.IsSecurityActive());
    EXPECT_EQ(l_config.GetSecurityDocument().GetDoc(), L"<SysMgmt Active=\"0\"><Users/></SysMgmt>");
    // Compared byte for byte: with a Computer.xml present the template is not converted, even
    // though it holds a plain password.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Quovane\\Default.xml"), kXmlWithPlainPassword);
}

// Without Computer.xml the template's plain passwords are scrambled, in the file and in the
// text the configuration carries on into Computer.xml and the backups.
TEST_F(ScanTest, DefaultXmlLeavesOnlyScrambledPasswords) {
    m_machine.WriteFile(kComputerIni, kPcIni);
    m_machine.WriteFile(L"C:\\Quovane\\Default.xml", kXmlWithPlainPassword);
    QVMachineConfig l_config;
    l_config.ScanLocalSystem();
    EXPECT_TRUE(l_config.IsValid());
    EXPECT_TRUE(l_config.IsSecurityActive());
    // The element changes its name along with its content, from Password to PasswordEncr. The
    // comparison needs ScramblePassword to give the same result for the same input on every call.
    const std::string l_strScrambled =
        "<PasswordEncr>" + win::text::WideToUtf8(ScramblePassword(L"s3cret")) + "</PasswordEncr>";
    const std::string l_strFile = m_machine.ReadFile(L"C:\\Quovane\\Default.xml");
    const std::string l_strDocument =
        win::text::WideToUtf8(l_config.GetSecurityDocument().GetDoc());
    // Both checks are needed for both texts: an empty file or document would also lack the plain
    // password, and finding the scrambled one shows that the entry was converted and not dropped.
    for (const std::string& l_strText : {l_strFile, l_strDocument}) {
        EXPECT_EQ(l_strText.find("s3cret"), std::string::npos) << l_strText;
        EXPECT_NE(l_strText.find(l_strScrambled), std::string::npos) << l_strText;
    }
}

// A save that cannot write the template still leaves no plain password in the configuration.
TEST_F(ScanTest, AReadOnlyDefaultXmlIsConvertedInTheDocumentAlone) {
    m_machine.WriteFile(kComputerIni, kPcIni);
    m_machine.WriteFile(L"C:\\Quovane\\Default.xml", kXmlWithPlainPassword);
    // Must come before the scan, which would otherwise rewrite the file. If the attribute cannot
    // be set the test has no subject, so it stops.
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Quovane\\Default.xml", win::FILE_ATTRIBUTE_READONLY));
    QVMachineConfig l_config;
    l_config.ScanLocalSystem();
    // The file keeps its old text, so the scrambled password found below can only come from the
    // conversion in memory.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Quovane\\Default.xml"), kXmlWithPlainPassword);
    const std::wstring l_strDocument = l_config.GetSecurityDocument().GetDoc();
    EXPECT_EQ(l_strDocument.find(L"s3cret"), std::wstring::npos) << l_strDocument;
    EXPECT_NE(l_strDocument.find(ScramblePassword(L"s3cret")), std::wstring::npos);
}

} // namespace
