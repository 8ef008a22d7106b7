// The configuration a backup folder carries, as the restore reads it: which file gives it, its
// build and the service pack in that build's layout, its security settings, and what damaged
// files leave.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/settings/SettingsPaths.h"
#include "tests/machineconfig/backupconfig/BackupConfigFixture.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::ComputerIni;
using win::text::WideToUtf8;

// Number 0815 differs from the 4711 of the ini files in these tests, so the first machine's number
// tells which file was read.
const char kComputerTxt[] = "12\r\n1\r\n456\r\n0815\r\nNetworkCount 1\r\n";

class FromBackupTest : public qvtest::BackupConfigTest {
protected:
    // Each test starts with a components file that names one service pack, with C:\Servicepacks as
    // its folder. A test that needs a PC without one overwrites the file after this has run.
    void SetUp() override {
        BackupConfigTest::SetUp();
        m_machine.WriteFile(
            L"C:\\Quovane\\Components.ini",
            "[Servicepack]\r\nCntItems=1\r\nItem1=SP\r\nCopy1=C:\\Servicepacks\r\n");
    }
};

// programIni changes where the PC expects the files, while file says where the backup really has
// them. A row is valid only when the two agree.
struct SourceCase {
    const char* name;
    const char* programIni; // more lines of [Quovane]
    const wchar_t* file;    // inside D:\Backup
    bool bComputerTxt;
    const wchar_t* folder; // given to ReadFromBackup
    bool bValid;
};

const SourceCase kSourceCases[] = {
    {"Info\\Computer.ini", "", L"Info\\Computer.ini", false, L"D:\\Backup\\", true},
    {"a folder without a backslash", "", L"Info\\Computer.ini", false, L"D:\\Backup", true},
    {"Plc\\computer.txt", "", L"Plc\\computer.txt", true, L"D:\\Backup", true},
    // Where the save puts it too.
    {"Info\\PLC\\Computer.txt", "", L"Info\\PLC\\Computer.txt", true, L"D:\\Backup", true},
    {"the program ini's InfoDir", "InfoDir=Daten\\\r\n", L"Daten\\Computer.ini", false,
     L"D:\\Backup", true},
    {"the program ini's PlcDir", "PlcDir=Steuerung\\\r\n", L"Steuerung\\Computer.txt", true,
     L"D:\\Backup", true},
    {"Info\\Computer.ini beside another InfoDir", "InfoDir=Daten\\\r\n", L"Info\\Computer.ini",
     false, L"D:\\Backup", false},
    {"a Computer.txt elsewhere", "", L"Computer.txt", true, L"D:\\Backup", false},
    {"an empty folder text", "", L"Info\\Computer.ini", false, L"", false},
};

TEST_F(FromBackupTest, TheConfigurationComesFromTheBackupsComputerIniOrComputerTxt) {
    for (const auto& c : kSourceCases) {
        SCOPED_TRACE(c.name);
        // This runs for each row, also with an empty text, so that an InfoDir or PlcDir from the
        // row before does not steer the next one.
        ProgramIni(c.programIni);
        m_machine.WriteFile(std::wstring(L"D:\\Backup\\") + c.file,
                            c.bComputerTxt ? kComputerTxt : ComputerIni({{"123", "4711"}}));
        QVMachineConfig l_config;
        l_config.ReadFromBackup(c.folder);
        EXPECT_EQ(l_config.IsValid(), c.bValid);
        // The folder is kept exactly as given, without an added backslash and even when the read
        // failed. QVMachineConfigBackup differs here, as it returns the completed path.
        EXPECT_EQ(l_config.GetBackupFolder(), c.folder);
        if (c.bValid) {
            EXPECT_EQ(l_config.GetMachineNumber(0), c.bComputerTxt ? L"0815" : L"4711");
            EXPECT_EQ(l_config.GetAmsNetIdText(), l_config.GetIpAddress(1) + L".1.1");
        } else {
            // An invalid configuration gives an empty text, not a bare ".1.1".
            EXPECT_EQ(l_config.GetAmsNetIdText(), L"");
        }
        Remove(L"D:\\Backup");
    }
}

TEST_F(FromBackupTest, TheComputerIniComesBeforeTheComputerTxt) {
    // Both files are complete and usable and differ in their machine, so only the order of the
    // search decides between 4711 and 0815.
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", ComputerIni({{"123", "4711"}}));
    m_machine.WriteFile(L"D:\\Backup\\Plc\\computer.txt", kComputerTxt);
    QVMachineConfig l_config;
    l_config.ReadFromBackup(L"D:\\Backup");
    EXPECT_EQ(l_config.GetMachineNumber(0), L"4711");
}

TEST_F(FromBackupTest, ThePcsOwnIniNameGivesTheDataAndComputerIniTheBuild) {
    // Only the file name counts for the search in the backup: Line7Computer.ini is looked for in
    // its Info folder, and C:\Cfg plays no part there.
    ProgramIni("", "C:\\Cfg\\Line7Computer.ini");
    m_machine.WriteFile(L"D:\\Backup\\Info\\Line7Computer.ini", ComputerIni({{"123", "4711"}}));
    // This second ini is a trap for the machine data, as its 9999 must not appear, but it is the
    // source of the build. The capitals show that its name is matched regardless of case.
    m_machine.WriteFile(L"D:\\Backup\\Info\\COMPUTER.INI",
                        ComputerIni({{"999", "9999"}}) + "[Quovane]\r\nBuild=123\r\n");
    QVMachineConfig l_config;
    l_config.ReadFromBackup(L"D:\\Backup");
    ASSERT_TRUE(l_config.IsValid());
    EXPECT_EQ(l_config.GetMachineNumber(0), L"4711");
    EXPECT_EQ(l_config.GetBuild(), 123u);
}

// servicepack is where the pack really lies and bFound whether the reader looks there, so a row
// with false proves that the other layout is not tried as a fallback.
struct LayoutCase {
    const char* name;
    const char* quovane; // [Quovane] of the backup's Computer.ini
    const wchar_t* folder;
    const wchar_t* servicepack; // where InstallSp.ini lies in the backup
    bool bFound;
};

// Builds 99 and 100 stand on either side of the change: 100 expects Servicepacks\Servicepacks, 99
// a single Servicepacks. A missing build counts as older. With UseZip the first folder becomes
// Servicepacks.zip, and the path simply continues inside the archive.
const LayoutCase kLayoutCases[] = {
    {"build 100, current layout", "Build=100\r\n", L"D:\\Backup\\",
     L"D:\\Backup\\Servicepacks\\Servicepacks", true},
    {"build 100, a folder without a backslash", "Build=100\r\n", L"D:\\Backup",
     L"D:\\Backup\\Servicepacks\\Servicepacks", true},
    {"build 100 does not look in the older layout", "Build=100\r\n", L"D:\\Backup",
     L"D:\\Backup\\Servicepacks", false},
    {"build 99, older layout", "Build=99\r\n", L"D:\\Backup", L"D:\\Backup\\Servicepacks", true},
    {"build 99 does not look in the current layout", "Build=99\r\n", L"D:\\Backup",
     L"D:\\Backup\\Servicepacks\\Servicepacks", false},
    {"no build: the older layout", "", L"D:\\Backup", L"D:\\Backup\\Servicepacks", true},
    {"zipped", "Build=100\r\nUseZip=1\r\n", L"D:\\Backup",
     L"D:\\Backup\\Servicepacks.zip\\Servicepacks", true},
};

TEST_F(FromBackupTest, TheServicePackIsFoundInTheLayoutOfTheBackupsBuild) {
    for (const auto& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini",
                            ComputerIni({{"123", "4711"}}) + "[Quovane]\r\n" + c.quovane);
        m_machine.WriteFile(std::wstring(c.servicepack) + L"\\InstallSp.ini",
                            "[Servicepack]\r\nVersion=3.2\r\n");
        QVMachineConfig l_config;
        l_config.ReadFromBackup(c.folder);
        // The configuration must be valid even where no pack is expected, so that a pack not found
        // points to the layout and not to an ini that could not be read.
        ASSERT_TRUE(l_config.IsValid());
        EXPECT_EQ(l_config.HasServicepack(), c.bFound);
        // A version is filled up to four parts, so 3.2 reads 3.2.0.0. Without a pack it is
        // 0.0.0.0.
        EXPECT_EQ(l_config.GetServicepackVersion().ToString(), c.bFound ? L"3.2.0.0" : L"0.0.0.0");
        // Without this the rows would disturb each other: the pack of the second row lies in the
        // current layout, and the third row, which expects none there, would find it.
        Remove(L"D:\\Backup");
    }
}

TEST_F(FromBackupTest, WithoutAServicePackInTheComponentsFileTheBackupHasNone) {
    // This replaces the file from SetUp with one that has no [Servicepack] section. The backup
    // must still be valid, since the pack is no condition for its machine data.
    m_machine.WriteFile(L"C:\\Quovane\\Components.ini", "[Touch]\r\nCntItems=0\r\n");
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", ComputerIni({{"123", "4711"}}));
    QVMachineConfig l_config;
    l_config.ReadFromBackup(L"D:\\Backup");
    EXPECT_TRUE(l_config.IsValid());
    EXPECT_FALSE(l_config.HasServicepack());
}

// The password stands in plain text, so a search for it shows whether a file or document still
// gives it away.
const char kPlainDefault[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<SysMgmt Active=\"1\"><Users><Service><Password>Geheim42</Password></Service></Users>"
    "</SysMgmt>\r\n";

TEST_F(FromBackupTest, TheBackupsComputerXmlIsItsSecurityDocument) {
    const std::string l_strXml = "<SysMgmt Active=\"1\"><Users/></SysMgmt>";
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", ComputerIni({{"123", "4711"}}));
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.xml", l_strXml);
    // An active Default.xml is present on purpose. The backup's own document must win, and the
    // PC's file must not have its password scrambled when it is not used.
    m_machine.WriteFile(L"C:\\Quovane\\Default.xml", kPlainDefault);
    QVMachineConfig l_config;
    l_config.ReadFromBackup(L"D:\\Backup");
    EXPECT_TRUE(l_config.IsSecurityActive());
    EXPECT_EQ(WideToUtf8(l_config.GetSecurityDocument().GetDoc()), l_strXml);
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Quovane\\Default.xml"), kPlainDefault) << "untouched";
}

TEST_F(FromBackupTest, WithoutComputerXmlDefaultXmlIsTakenWithItsPasswordsScrambled) {
    m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", ComputerIni({{"123", "4711"}}));
    m_machine.WriteFile(L"C:\\Quovane\\Default.xml", kPlainDefault);
    QVMachineConfig l_config;
    l_config.ReadFromBackup(L"D:\\Backup");
    EXPECT_TRUE(l_config.IsSecurityActive());
    // Reading the backup changes a file of the PC: Default.xml is rewritten in place. Its text
    // must be fetched after ReadFromBackup, and both it and the document in memory are checked for
    // the password.
    const std::string l_strFile = m_machine.ReadFile(L"C:\\Quovane\\Default.xml");
    const std::string l_strDoc = WideToUtf8(l_config.GetSecurityDocument().GetDoc());
    for (const std::string& l_str : {l_strFile, l_strDoc}) {
        EXPECT_NE(l_str.find("<PasswordEncr>"), std::string::npos) << l_str;
        EXPECT_EQ(l_str.find("Geheim42"), std::string::npos) << l_str;
    }
    // The file and the document must agree from the first '<' on; whatever stands before it is
    // left out. If either had no '<', substr would throw instead of failing the check.
    EXPECT_EQ(l_strDoc.substr(l_strDoc.find('<')), l_strFile.substr(l_strFile.find('<')));
}

// A null pointer means that the file is absent, which is a different case from a file with damaged
// content. bEmptyDocument tells a document that was rejected from one that was read but does not
// switch security on.
struct SecurityCase {
    const char* name;
    const char* computerXml; // none: no Computer.xml in the backup
    const char* defaultXml;  // none: no Default.xml on the PC
    bool bActive;
    bool bEmptyDocument;
};

// Well-formed XML is kept as the document even if it activates nothing, while XML that is cut off
// leaves the document empty. Active="1" counts only on a SysMgmt root, so the row with Settings
// stays inactive.
const SecurityCase kSecurityCases[] = {
    {"inactive", "<SysMgmt Active=\"0\"/>", nullptr, false, false},
    {"another root", "<Settings Active=\"1\"/>", nullptr, false, false},
    {"damaged", "<SysMgmt Active=\"1\"><Users>", nullptr, false, true},
    {"binary", "\x01\xff\xfe<\x00\x00>", nullptr, false, true},
    {"neither file", nullptr, nullptr, false, true},
    {"a damaged Default.xml", nullptr, "<SysMgmt Active=\"1\">", false, true},
};

TEST_F(FromBackupTest, ADamagedOrInactiveSecurityFileActivatesNothing) {
    for (const auto& c : kSecurityCases) {
        SCOPED_TRACE(c.name);
        m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.ini", ComputerIni({{"123", "4711"}}));
        if (c.computerXml) m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.xml", c.computerXml);
        if (c.defaultXml) m_machine.WriteFile(L"C:\\Quovane\\Default.xml", c.defaultXml);
        QVMachineConfig l_config;
        l_config.ReadFromBackup(L"D:\\Backup");
        EXPECT_TRUE(l_config.IsValid());
        EXPECT_EQ(l_config.IsSecurityActive(), c.bActive);
        EXPECT_EQ(l_config.GetSecurityDocument().GetDoc().empty(), c.bEmptyDocument);
        Remove(L"D:\\Backup");
        // Default.xml lies outside the backup and needs its own removal; otherwise a later row
        // without a Computer.xml would fall back on it.
        Remove(L"C:\\Quovane\\Default.xml");
    }
}

// The damaged side counts no machines and the PC one, so the difference in the count (0x2) is
// certain. Only that bit is tested, because other differences may be reported along with it.
TEST_F(FromBackupTest, DamagedFilesGiveAConfigurationThatNeverPassesForThePcs) {
    auto l_pPc = Read(ComputerIni({{"123", "4711"}}));
    const std::string l_strGarbage("\xff\xfe\x00\x01[CD1_Setup\r\n=\x00RtsCount=\r\n\x80\x81", 24);
    for (const wchar_t* l_pszFile : {L"Info\\Computer.ini", L"Plc\\computer.txt"}) {
        SCOPED_TRACE(WideToUtf8(l_pszFile));
        m_machine.WriteFile(std::wstring(L"D:\\Backup\\") + l_pszFile, l_strGarbage);
        m_machine.WriteFile(L"D:\\Backup\\Info\\Computer.xml", l_strGarbage);
        QVMachineConfig l_backup;
        l_backup.ReadFromBackup(L"D:\\Backup");
        EXPECT_EQ(l_backup.GetMachineNumbers().GetCount(), 0u);
        EXPECT_FALSE(l_backup.IsSecurityActive());
        EXPECT_FALSE(*l_pPc == l_backup);
        EXPECT_NE(QVMachineConfig::GetCompareMask() & 0x2u, 0u);
        // The ini of the first round has to go, or the second would not depend on the text file
        // alone.
        Remove(L"D:\\Backup");
    }
}

} // namespace
