// The whole restore: nothing without active settings, nothing when Computer.xml cannot be
// written, else every section in its order with its progress, each one whatever the others gave.

#include "tests/machineconfig/restore/RestoreFixture.h"

#include "machineconfig/security/QVLocalUserData.h"
#include "win/Windows.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using qvtest::RestoreTest;
using namespace win;

// One item in every section. Each leans on a section before it: the account joins the group
// the file makes, and the share, the rights and both access lists name the two; the key whose
// access is set is the one the registry settings make.
std::string AllSections(const std::string& p_strIniItem) {
    // A name between dollar signs stands for an account or group and is turned into its SID during
    // the restore: $Packers$ in the share's Access comes back as the group's SID in
    // ExpectAllButIniApplied. That can only work once groups and users exist.
    return RestoreTest::SettingsFile(
        "  <RegistrySettings><a><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
        "<Variable>Speed</Variable><String>40</String></a></RegistrySettings>\r\n"
        "  <IniSettings>" +
        p_strIniItem +
        "</IniSettings>\r\n"
        "  <Groups><Packers><Comment>packers</Comment></Packers></Groups>\r\n" +
        RestoreTest::Users(RestoreTest::User("Packer", "Pack-pass-1", "packer", false, "Packers")) +
        "  <Shares><Line><Path>D:\\Line</Path><Access>(A;;FA;;;$Packers$)</Access>"
        "<Remark>line</Remark><MaxUses>-1</MaxUses></Line></Shares>\r\n"
        "  <FileAccess><a><Path>D:\\Line</Path><Access>(A;OICI;FA;;;$Packer$)</Access></a>"
        "</FileAccess>\r\n"
        "  <SystemPriveleges><SeServiceLogonRight><Allow>Packer</Allow><Deny/>"
        "</SeServiceLogonRight></SystemPriveleges>\r\n"
        "  <RegistryAccess><a><Key>HKEY_LOCAL_MACHINE\\SOFTWARE\\Line</Key>"
        "<Access>(A;CI;KA;;;$Packer$)</Access></a></RegistryAccess>\r\n");
}

// A complete entry: Key is the ini section and Variable the key inside it, so it puts Speed=40
// under [Line] in C:\Line.ini, where IniSpeed reads it back. The test of a failing section passes
// the same entry without Key.
const char* const kIniItem = "<a><Filename>C:\\Line.ini</Filename><Key>Line</Key>"
                             "<Variable>Speed</Variable><String>40</String></a>";

// Both whole restores share these checks and differ only in the ini entry they pass to
// AllSections, which is why the ini result is checked apart.
class WholeRestoreTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        // The share and the file access item both point at this folder, and no item in the
        // settings text creates it.
        m_machine.MakeDir(L"D:\\Line");
    }
    // Every section's item but the ini entry is in effect.
    void ExpectAllButIniApplied() const {
        std::wstring l_strSpeed;
        EXPECT_TRUE(RegReadString(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Line", L"Speed", l_strSpeed));
        EXPECT_EQ(l_strSpeed, L"40");
        // The item names only Packers, yet the account is expected in Users as well.
        EXPECT_EQ(QVLocalUserData::GetLocalGroups(L"Packer"), L"Packers;Users");
        EXPECT_TRUE(LogsOn(L"Packer", L"Pack-pass-1"));
        // The SIDs are looked up after the restore because the two accounts do not exist before
        // it. The expected access lists below are built from them.
        const std::wstring l_strPacker = SidOf(L"Packer"), l_strPackers = SidOf(L"Packers");
        // The description runs path, remark, maximum uses and access list together, so the -1 is
        // the item's MaxUses carried through unchanged.
        EXPECT_EQ(ShareDescription(L"Line"), L"D:\\Line line -1 D:(A;;FA;;;" + l_strPackers + L")");
        EXPECT_EQ(Dacl(L"D:\\Line"), L"D:(A;OICI;FA;;;" + l_strPacker + L")");
        EXPECT_EQ(RightsOf(L"Packer"), std::vector<std::wstring>{L"SeServiceLogonRight"});
        // The settings text writes the root as HKEY_LOCAL_MACHINE, while the Windows security
        // functions call it MACHINE. The object type is needed too, or the name would be taken for
        // a file path.
        EXPECT_EQ(Dacl(L"MACHINE\\SOFTWARE\\Line", SE_REGISTRY_KEY),
                  L"D:(A;CI;KA;;;" + l_strPacker + L")");
        // This helper also runs after a restore with a failing section, so the reboot flag and the
        // profile value must be set in that case too.
        EXPECT_TRUE(g_bRebootRequired);
        EXPECT_EQ(SecurityProfileValue(), L"Enabled");
    }
    static std::wstring IniSpeed() {
        wchar_t l_sz[16] = {};
        // A missing file, section or key yields the default "(none)", which tells an entry that
        // was not written from an empty one.
        GetPrivateProfileString(L"Line", L"Speed", L"(none)", l_sz, 16, L"C:\\Line.ini");
        return l_sz;
    }
};

TEST_F(WholeRestoreTest, EverySectionIsAppliedInItsOrderWithItsProgress) {
    std::vector<WPARAM> l_progress;
    HWND l_hWnd = CreateMessageWindow([&](HWND, UINT p_uMsg, WPARAM p_wParam, LPARAM) -> LRESULT {
        // Only WM_USER + 2 carries progress, with the value in wParam; other messages reaching the
        // window are ignored.
        if (p_uMsg == WM_USER + 2) l_progress.push_back(p_wParam);
        return 0;
    });

    EXPECT_TRUE(Restore(AllSections(kIniItem), l_hWnd));

    // Eight sections in steps of ten: 10 comes first and 80 last. Comparing the whole vector
    // catches a value that is skipped, repeated or out of order.
    EXPECT_EQ(l_progress, (std::vector<WPARAM>{10, 20, 30, 40, 50, 60, 70, 80}));
    ExpectAllButIniApplied();
    EXPECT_EQ(IniSpeed(), L"40");
    EXPECT_TRUE(Logged("GroupsCreated"));
    // The window's handler holds a reference to l_progress, so the window has to go before that
    // vector does.
    DestroyWindow(l_hWnd);
}

TEST_F(WholeRestoreTest, AFailingSectionIsReportedAndTheOthersStillRun) {
    // The entry lacks its section name.
    EXPECT_FALSE(Restore(AllSections("<a><Filename>C:\\Line.ini</Filename>"
                                     "<Variable>Speed</Variable><String>40</String></a>"),
                         HWND(nullptr)));

    // The registry settings stand before the ini entries in the text and the groups, users, shares
    // and rights after them; all must be in effect although the ini section failed.
    ExpectAllButIniApplied();
    EXPECT_EQ(IniSpeed(), L"(none)");
    EXPECT_TRUE(Logged("Security settings restored with failures in: IniSettings"));
}

TEST_F(RestoreTest, SettingsThatAreInactiveEmptyOrNoneChangeNothing) {
    const std::string l_users = Users(User("Line", "Line-pass-1", "line"));
    // In turn: no text, settings switched off, no Active attribute, another root element, a root
    // that is never closed, and plain text. The middle four carry an account "Line" that would
    // show up in the account list if they were applied.
    const std::string l_texts[] = {
        "",
        "<SysMgmt Active=\"0\">" + l_users + "</SysMgmt>",
        "<SysMgmt>" + l_users + "</SysMgmt>",
        "<Settings Active=\"1\">" + l_users + "</Settings>",
        "<SysMgmt Active=\"1\">" + l_users,
        "not XML at all",
    };
    for (const auto& l_strText : l_texts) {
        QVMachineConfig l_config;
        l_config.SetSecurityDocument(win::text::Utf8ToWide(l_strText));
        EXPECT_FALSE(l_config.IsSecurityActive()) << l_strText;
        // Having nothing to restore counts as success; false is kept for a restore that was due
        // and failed.
        EXPECT_TRUE(l_config.RestoreSecuritySettings()) << l_strText;
        EXPECT_FALSE(m_machine.Exists(kComputerXml)) << l_strText;
    }
    EXPECT_EQ(Accounts(),
              (std::vector<std::wstring>{L"Administrator", L"Guest", L"Operator", L"Service"}));
    EXPECT_FALSE(g_bRebootRequired);
    EXPECT_EQ(SecurityProfileValue(), L"(none)");
}

TEST_F(RestoreTest, AComputerXmlThatCannotBeWrittenStopsTheRestoreBeforeAnySection) {
    // D: fills up at the first write; the file there is another configuration's.
    m_machine.Reconfigure(std::string(qvtest::kSecurityIni) +
                          "[Drive D]\nFreeBytes=16\nTotalBytes=1048576\n");
    m_machine.WriteFile(L"C:\\Quovane\\Quovane.ini",
                        "[Quovane]\r\nCOMPUTER_XML=D:\\Computer.xml\r\n");
    // SetUp worked out the paths before the program ini existed, so they are worked out again
    // here; otherwise Computer.xml would still be looked for on C:.
    InitSettingsPaths();
    const std::string l_strOld = SettingsFile(Users(User("Old", "Old-pass-1", "old")));
    m_machine.WriteFile(L"D:\\Computer.xml", l_strOld);

    EXPECT_FALSE(Restore(SettingsFile(
        Users(User("New", "New-pass-1", "new")) +
        "  <RegistrySettings><a><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
        "<Variable>Speed</Variable><String>40</String></a></RegistrySettings>\r\n")));

    // The failed write must leave the earlier file whole, neither cut short nor partly
    // overwritten.
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Computer.xml"), l_strOld);
    // "New" is absent because no section ran, and "Old" because the restore did not go on with the
    // file already on the disk.
    EXPECT_EQ(Accounts(),
              (std::vector<std::wstring>{L"Administrator", L"Guest", L"Operator", L"Service"}));
    std::wstring l_strSpeed;
    EXPECT_FALSE(RegReadString(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Line", L"Speed", l_strSpeed));
    EXPECT_FALSE(g_bRebootRequired);
    EXPECT_EQ(SecurityProfileValue(), L"(none)");
    EXPECT_TRUE(Logged("D:\\Computer.xml could not be written"));
}

TEST_F(RestoreTest, ASectionThatCannotBeReadLogsItsMessage) {
    struct Case {
        std::function<bool()> restore;
        const char* pszMessage;
    };
    // The test writes no Computer.xml, so each of these functions finds nothing to read. They are
    // called without a configuration object and must report the failure through their result and
    // the log.
    const Case l_cases[] = {
        {&QVMachineConfig::RestoreRegistrySettings,
         "Unable to read registry settings from XML file!"},
        {&QVMachineConfig::RestoreIniSettings, "Unable to read ini entries from XML file!"},
        {&QVMachineConfig::RestoreGroups, "Could not read groups from file"},
        {&QVMachineConfig::RestoreUserData, "Unable to read user data from XML file!"},
        {&QVMachineConfig::RestoreShares, "Unable to read share data from XML file!"},
        {&QVMachineConfig::RestoreFileAccess, "Unable to read file access from XML file!"},
        {&QVMachineConfig::RestorePrivileges, "Unable to read system priveleges from XML file!"},
        {&QVMachineConfig::RestoreRegistryAccess, "Unable to read registry access from XML file!"},
    };
    for (const auto& c : l_cases) {
        EXPECT_FALSE(c.restore()) << c.pszMessage;
        EXPECT_TRUE(Logged(c.pszMessage)) << c.pszMessage;
    }
    EXPECT_EQ(Accounts(),
              (std::vector<std::wstring>{L"Administrator", L"Guest", L"Operator", L"Service"}));
    EXPECT_FALSE(g_bRebootRequired);
}

TEST_F(RestoreTest, AGroupThatFailsIsLoggedAsNotWritten) {
    // "Operator" is already the name of an account, and Windows does not allow a local group the
    // same name as a local user. Packers comes first and has no such conflict, so one bad item is
    // enough to fail the section.
    m_machine.WriteFile(kComputerXml,
                        SettingsFile("  <Groups><Packers><Comment>packers</Comment></Packers>"
                                     "<Operator><Comment/></Operator></Groups>\r\n"));
    EXPECT_FALSE(QVMachineConfig::RestoreGroups());
    EXPECT_TRUE(Logged("Could not Write groups"));
    EXPECT_FALSE(Logged("GroupsCreated"));
}

TEST_F(RestoreTest, ProgressGoesOnlyToAWindowThatExists) {
    int l_nCalls = 0;
    HWND l_hWnd = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++l_nCalls;
        return 0;
    });
    QVMachineConfig::ReportProgress(l_hWnd, 50);
    // No message loop runs between the call and this check, so the message has to be handled
    // before ReportProgress returns. A posted message would leave the count at 0.
    EXPECT_EQ(l_nCalls, 1);
    DestroyWindow(l_hWnd);
    QVMachineConfig::ReportProgress(l_hWnd, 60);
    QVMachineConfig::ReportProgress(nullptr, 70);
    MSG l_msg;
    // A message posted to a null window lands in the thread's own queue, where no handler would
    // count it. Peeking without a window filter finds such a message as well.
    EXPECT_FALSE(PeekMessage(&l_msg, nullptr, 0, 0, PM_REMOVE));
}

} // namespace
