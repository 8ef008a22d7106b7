// The section readers other than Users: what each applies, the order their children are looked
// for in, and how a failing item counts.

#include "tests/machineconfig/security/XmlFixture.h"

#include "foundation/registry/RegistryValues.h"
#include "machineconfig/security/QVXMLFileAccess.h"
#include "machineconfig/security/QVXMLGroupData.h"
#include "machineconfig/security/QVXMLIniSettings.h"
#include "machineconfig/security/QVXMLRegSettings.h"
#include "machineconfig/security/QVXMLRegistryAccess.h"
#include "machineconfig/security/QVXMLShares.h"
#include "machineconfig/security/QVXMLSystemPriveleges.h"
#include "win/Windows.h"

#include <string>
#include <vector>

namespace {

using qvtest::XmlTest;
using namespace win;

// One settings file goes through three section readers in turn, each of which applies its own
// section and passes over the others. Shares and FileAccess hold items that cannot be applied:
// their result is false, yet their good items take effect. Access texts may name an account
// between dollar signs, which becomes its SID.
TEST_F(XmlTest, SharesFileAndKeyTreesTakeTheirAccess) {
    // The targets must exist before the readers run. The files inside the folders show whether an
    // access reaches below the path that is named.
    m_machine.MakeDir(L"C:\\Temp\\Line");
    m_machine.WriteFile(L"D:\\Tree\\a.txt", "a");
    m_machine.WriteFile(L"D:\\Kept\\b.txt", "b");
    HKEY l_hKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line\\Sub", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr),
              ERROR_SUCCESS);
    // The key only has to exist, with Sub as the child whose access is looked at later; the handle
    // is not needed for that.
    RegCloseKey(l_hKey);
    // Child order matters per section. FileAccess looks for Path and then for an Access behind it,
    // so Reversed fails although it has both. RegistryAccess takes Access before Key. The share
    // Line has its children in another order than Closed and is still applied. Unset names a
    // variable that has no value.
    const std::string l_strFile = SettingsFile(
        "<Shares>\r\n"
        "  <Line><MaxUses> -1</MaxUses><Remark>line data</Remark><Path>%TEMP%\\Line</Path>"
        "<Access>(A;;FA;;;$Operators$)</Access></Line>\r\n"
        // An empty access would deny everyone: not applied.
        "  <Closed><Path>D:\\Tree</Path><Access></Access><Remark/><MaxUses>3</MaxUses></Closed>\r\n"
        "</Shares>\r\n"
        "<FileAccess>\r\n"
        "  "
        "<Tree><Path>D:\\Tree</Path><Access>(A;OICI;FA;;;BA)(A;OICI;FR;;;$Operator$)</Access></"
        "Tree>\r\n"
        "  <Reversed><Access>(A;;FA;;;WD)</Access><Path>D:\\Kept</Path></Reversed>\r\n"
        "  <Unset><Path>%NOT_SET%\\x</Path><Access>(A;;FA;;;WD)</Access></Unset>\r\n"
        "</FileAccess>\r\n"
        "<RegistryAccess>\r\n"
        "  "
        "<Line><Access>(A;CI;KA;;;BA)</Access><Key>HKEY_LOCAL_MACHINE\\SOFTWARE\\Line</Key></"
        "Line>\r\n"
        "</RegistryAccess>\r\n");

    QVXMLShares l_shares;
    ASSERT_TRUE(Load(l_shares, l_strFile));
    // False because of Closed, while Line before it is shared.
    EXPECT_FALSE(l_shares.WriteAccessToFileSystem());
    // Path, remark, use limit and access in one text: %TEMP% has become C:\Temp, the blank before
    // -1 is skipped, and $Operators$ is the SID ending in 1001.
    EXPECT_EQ(ShareDescription(L"Line"),
              L"C:\\Temp\\Line line data -1 D:(A;;FA;;;S-1-5-21-11-22-33-1001)");
    EXPECT_EQ(ShareDescription(L"Closed"), L"(none)");

    QVXMLFileAccess l_files;
    ASSERT_TRUE(Load(l_files, l_strFile));
    // False for Reversed and Unset; Tree is applied all the same.
    EXPECT_FALSE(l_files.WriteAccessToFileSystem());
    // The file below the named folder shows both entries as they stand in the settings, with
    // $Operator$ turned into the SID ending in 1002.
    EXPECT_EQ(Dacl(L"D:\\Tree\\a.txt"), L"D:(A;OICI;FA;;;BA)(A;OICI;FR;;;S-1-5-21-11-22-33-1002)");
    // Neither the file nor, in the next check, its folder has taken anything from Reversed: an
    // item without a usable Access changes nothing.
    EXPECT_EQ(Dacl(L"D:\\Kept\\b.txt"), L"");
    EXPECT_EQ(Dacl(L"D:\\Kept"), L"");
    EXPECT_TRUE(Logged("FileAccess item Reversed without Access"));

    QVXMLRegistryAccess l_keys;
    ASSERT_TRUE(Load(l_keys, l_strFile));
    EXPECT_TRUE(l_keys.WriteAccessToFileSystem());
    // Read at Sub, while the item names its parent key, so the access has gone down the tree.
    EXPECT_EQ(Dacl(L"MACHINE\\SOFTWARE\\Line\\Sub", SE_REGISTRY_KEY), L"D:(A;CI;KA;;;BA)");
}

TEST_F(XmlTest, RightsCountEveryGrantAndRevoke) {
    // Operator gets the batch right first, so that the Deny below has something to take away.
    ASSERT_TRUE(SC::AddPrivelege(L"SeBatchLogonRight", L"Operator", true));
    QVXMLSystemPriveleges l_rights;
    // A list separates its accounts with semicolons, and an empty list is no failure. Deny takes a
    // right back and does not set an opposite one. It may stand before or after Allow.
    ASSERT_TRUE(Load(l_rights, SettingsFile("<SystemPriveleges>\r\n"
                                            "<SeServiceLogonRight><Allow>Operator;Operators</Allow>"
                                            "<Deny></Deny></SeServiceLogonRight>\r\n"
                                            "<SeBatchLogonRight><Deny>Operator</Deny><Allow/>"
                                            "</SeBatchLogonRight>\r\n"
                                            "</SystemPriveleges>")));
    EXPECT_TRUE(l_rights.WriteAccessToFileSystem());
    // The whole list is compared: the service right was added and the batch right given above is
    // gone.
    EXPECT_EQ(RightsOf(L"Operator"), std::vector<std::wstring>{L"SeServiceLogonRight"});
    EXPECT_EQ(RightsOf(L"Operators"), std::vector<std::wstring>{L"SeServiceLogonRight"});

    // A revoke that fails counts as a grant that fails does.
    ASSERT_TRUE(Load(l_rights, SettingsFile("<SystemPriveleges><SeServiceLogonRight><Allow/>"
                                            "<Deny>Nobody</Deny></SeServiceLogonRight>"
                                            "</SystemPriveleges>")));
    EXPECT_FALSE(l_rights.WriteAccessToFileSystem());
    // The account exists but the right does not, so here the grant itself fails.
    ASSERT_TRUE(
        Load(l_rights, SettingsFile("<SystemPriveleges><SeFlyingPrivilege><Allow>Operator"
                                    "</Allow><Deny/></SeFlyingPrivilege></SystemPriveleges>")));
    EXPECT_FALSE(l_rights.WriteAccessToFileSystem());
}

TEST_F(XmlTest, EveryGroupCountsAndNoGroupsIsNoFailure) {
    QVXMLGroupData l_groups;
    // "Operator" is an account's name: no group can have it.
    ASSERT_TRUE(
        Load(l_groups, SettingsFile("<Groups><Operator><Comment/></Operator>"
                                    "<Packers/><Operators><Comment>line</Comment></Operators>"
                                    "</Groups>")));
    // The first item fails and the section reports it, but the walk goes on: the two groups behind
    // it are handled. The registry and ini sections, in contrast, stop at a failure.
    EXPECT_FALSE(l_groups.WriteAccessToFileSystem());
    BYTE* l_p = nullptr;
    // Level 1 data comes in a buffer that the network API allocates, which is why it is given back
    // with NetApiBufferFree.
    ASSERT_EQ(NetLocalGroupGetInfo(nullptr, L"Packers", 1, &l_p),
              NERR_Success); // made all the same
    NetApiBufferFree(l_p);
    // Operators is the last item, so its log line shows that the walk reached the end after the
    // failure of the first.
    EXPECT_TRUE(Logged("CreateGroup Operators"));
    EXPECT_TRUE(Logged("Result\t\t0"));

    ASSERT_TRUE(Load(l_groups, SettingsFile("<Groups/>")));
    EXPECT_TRUE(l_groups.WriteAccessToFileSystem());
}

// A text and what it must read as; dwValue counts only where bValid is true.
struct Dword {
    const char* pszText;
    bool bValid;
    DWORD dwValue;
};

// A plain TEST, since the readers of values need no machine and no document.
TEST(XmlValues, ADwordIsAStrict32BitDecimal) {
    // The range runs from -2147483648 to 4294967295, and a negative number takes its 32-bit
    // pattern: -1 gives 4294967295. One step outside at either end is refused. The number of
    // twenty nines exceeds even 64 bits, so an overflow while reading must not wrap into a valid
    // value. Blanks are accepted around the number but not within it.
    const Dword l_cases[] = {
        {"16", true, 16},
        {" 42 \r\n", true, 42},
        {"4294967295", true, 4294967295u},
        {"-1", true, 4294967295u},
        {"-2147483648", true, 0x80000000u},
        {"+7", true, 7},
        {"0x10", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999", false, 0},
        {"-2147483649", false, 0},
        {"12ab", false, 0},
        {"1 2", false, 0},
        {"", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : l_cases) {
        const std::optional<DWORD> l_dw = ReadXmlDword(win::text::Utf8ToWide(c.pszText));
        EXPECT_EQ(l_dw.has_value(), c.bValid) << c.pszText;
        // A missing value was already reported by the check above; the guard keeps it from being
        // dereferenced.
        if (l_dw) {
            EXPECT_EQ(*l_dw, c.dwValue) << c.pszText;
        }
    }
    // MaxUses reads as the runtime reads it.
    EXPECT_EQ(ReadXmlInteger(L" -1x"), -1);
    // Reading stops at the first character that is no digit, so 0x10 gives 0 here where
    // ReadXmlDword refuses it. An empty text gives 0 as well, which the caller cannot tell from a
    // written 0.
    EXPECT_EQ(ReadXmlInteger(L"0x10"), 0);
    EXPECT_EQ(ReadXmlInteger(L""), 0);
}

// Six items, a to f, with the failure in e: what a to d wrote stays, as nothing is rolled back,
// and f is not touched.
TEST_F(XmlTest, RegistrySettingsStopAtTheFirstFailingItem) {
    const std::wstring l_strKey = L"SOFTWARE\\Line";
    QVXMLRegSettings l_values;
    // In b the DWORD comes first and still counts, and in c both MultiSzString elements are
    // collected although one stands before Key. A String, however, is looked for behind its
    // Variable, which is why d writes its DWORD.
    ASSERT_TRUE(
        Load(l_values, SettingsFile("<RegistrySettings>\r\n"
                                    "<a><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
                                    "<Variable>Text</Variable><String>on</String></a>\r\n"
                                    "<b><DWORD>-1</DWORD><HKEY>HKEY_LOCAL_MACHINE</HKEY>"
                                    "<Key>SOFTWARE\\Line</Key><Variable>Count</Variable></b>\r\n"
                                    // The string, then the multi-string under the same name.
                                    "<c><HKEY>HKEY_LOCAL_MACHINE</HKEY><MultiSzString>one"
                                    "</MultiSzString><Key>SOFTWARE\\Line</Key><Variable>List"
                                    "</Variable><String>single</String><MultiSzString>two"
                                    "</MultiSzString></c>\r\n"
                                    // A String before its Variable is none: the DWORD is written.
                                    "<d><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
                                    "<String>no</String><Variable>Early</Variable><DWORD>7</DWORD>"
                                    "</d>\r\n"
                                    "<e><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
                                    "<Variable>Hex</Variable><DWORD>0x10</DWORD></e>\r\n"
                                    "<f><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
                                    "<Variable>After</Variable><String>x</String></f>\r\n"
                                    "</RegistrySettings>")));
    EXPECT_FALSE(l_values.WriteAccessToFileSystem());
    std::wstring l_str;
    ASSERT_TRUE(RegReadString(L"HKEY_LOCAL_MACHINE", l_strKey, L"Text", l_str));
    EXPECT_EQ(l_str, L"on");
    DWORD l_dw = 0;
    ASSERT_TRUE(RegReadDword(L"HKEY_LOCAL_MACHINE", l_strKey, L"Count", l_dw));
    // The -1 of item b is stored as its 32-bit pattern.
    EXPECT_EQ(l_dw, 4294967295u);
    std::vector<std::wstring> l_strings;
    ASSERT_TRUE(RegReadMultiString(L"HKEY_LOCAL_MACHINE", l_strKey, L"List", l_strings));
    // The multi-string was written after the single string under the same name and has replaced
    // it; its parts keep document order.
    EXPECT_EQ(l_strings, (std::vector<std::wstring>{L"one", L"two"}));
    ASSERT_TRUE(RegReadDword(L"HKEY_LOCAL_MACHINE", l_strKey, L"Early", l_dw));
    EXPECT_EQ(l_dw, 7u);
    // The refused 0x10 leaves no value at all, not a 0.
    EXPECT_FALSE(RegReadDword(L"HKEY_LOCAL_MACHINE", l_strKey, L"Hex", l_dw));
    EXPECT_FALSE(RegReadString(L"HKEY_LOCAL_MACHINE", l_strKey, L"After", l_str));
    EXPECT_TRUE(Logged("Skipped after a failed item: f"));
    EXPECT_FALSE(Logged("single")); // values may be passwords: only their places are logged

    // A multi-string that cannot be written fails its item too.
    ASSERT_TRUE(
        Load(l_values, SettingsFile("<RegistrySettings>"
                                    "<a><HKEY>HKEY_NOWHERE</HKEY><Key>SOFTWARE\\Line</Key>"
                                    "<Variable>M</Variable><MultiSzString>x</MultiSzString></a>"
                                    "<b><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\Line</Key>"
                                    "<Variable>Next</Variable><String>x</String></b>"
                                    "</RegistrySettings>")));
    // HKEY_NOWHERE is no root key, so the write in a fails, and the valid item b behind it is
    // skipped.
    EXPECT_FALSE(l_values.WriteAccessToFileSystem());
    EXPECT_FALSE(RegReadString(L"HKEY_LOCAL_MACHINE", l_strKey, L"Next", l_str));
}

TEST_F(XmlTest, IniSettingsInTheirOrderAndStopAtTheFirstFailingItem) {
    QVXMLIniSettings l_entries;
    ASSERT_TRUE(
        Load(l_entries, SettingsFile("<IniSettings>\r\n"
                                     "<a><Filename>C:\\Line.ini</Filename><Key>Line</Key>"
                                     "<Variable>Speed</Variable><String>40</String></a>\r\n"
                                     // No String: nothing written, no failure.
                                     "<b><Filename>C:\\Line.ini</Filename><Key>Line</Key>"
                                     "<Variable>Empty</Variable></b>\r\n"
                                     "<c><Key>Line</Key><Filename>C:\\Line.ini</Filename>"
                                     "<Variable>Swapped</Variable><String>1</String></c>\r\n"
                                     "<d><Filename>C:\\Line.ini</Filename><Key>Line</Key>"
                                     "<Variable>Later</Variable><String>2</String></d>\r\n"
                                     "</IniSettings>")));
    // Fails at c: Filename is looked for first and Key behind it, so a Key that comes before
    // Filename is not found.
    EXPECT_FALSE(l_entries.WriteAccessToFileSystem());
    // The whole file is compared. Item b left no empty entry, c wrote nothing, and d was not
    // reached.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Line.ini"), "[Line]\r\nSpeed=40\r\n");
    EXPECT_TRUE(Logged("IniSettings item c without Key"));

    // A write that fails fails the section.
    ASSERT_TRUE(Load(l_entries, SettingsFile("<IniSettings><a><Filename>C:\\No\\Such.ini</Filename>"
                                             "<Key>S</Key><Variable>K</Variable><String>v</String>"
                                             "</a></IniSettings>")));
    EXPECT_FALSE(l_entries.WriteAccessToFileSystem());
}

TEST_F(XmlTest, EachItemDispatchesTheMessagesWaitingBeforeIt) {
    // A window that posts itself again whenever it is called, as a progress display does:
    // the walk goes on, and each item dispatches the one message waiting before it.
    int l_nCalls = 0;
    // Declared before the window is made, because the handler captures it by reference and posts
    // to it; it must hold the handle before the first message is dispatched.
    HWND l_hWnd = nullptr;
    l_hWnd = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++l_nCalls;
        // Each call puts one new message in the queue, so the queue does not run empty. A loop
        // that dispatched until nothing was left would not end.
        PostMessage(l_hWnd, WM_APP, 0, 0);
        return 0;
    });
    ASSERT_TRUE(PostMessage(l_hWnd, WM_APP, 0, 0));
    QVXMLIniSettings l_entries;
    ASSERT_TRUE(Load(l_entries, SettingsFile("<IniSettings><a/><b/><c/></IniSettings>")));
    // The three items are equally empty, so the first already fails. The items behind it still
    // dispatch their message, as the count of three shows: a takes the one posted above, b the one
    // posted during a, and c the one posted during b.
    EXPECT_FALSE(l_entries.WriteAccessToFileSystem());
    EXPECT_EQ(l_nCalls, 3);
    // The handler refers to locals of this test, so the window has to go before they do.
    DestroyWindow(l_hWnd);
}

} // namespace
