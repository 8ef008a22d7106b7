// The user restore: accounts the file names updated in place with their SIDs, the others
// deleted only once every account was applied, the built-in accounts and the running one never;
// the automatic logon only for an "Autologon" account that was applied.

#include "tests/machineconfig/restore/RestoreFixture.h"

#include "tests/support/ToolRun.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using qvtest::RestoreTest;

// One outcome of restoring accounts A and B onto a PC that also has C and Operator, which the file
// does not name. bApplied is the result the restore must return, and it also decides which
// password B has afterwards.
struct AccountCase {
    const char* pszName;
    std::string strPasswordOfB;
    bool bApplied;
    const wchar_t* pszBox; // the box the failing account shows; null for none
    std::vector<std::wstring> accountsAfter;
};

// Without this overload GoogleTest would print the parameter as raw bytes. It has to stay in the
// struct's namespace to be found.
void PrintTo(const AccountCase& p_case, std::ostream* p_pOut) {
    *p_pOut << p_case.pszName;
}

class AccountsTest : public RestoreTest, public ::testing::WithParamInterface<AccountCase> {};

TEST_P(AccountsTest, FileAccountsAreUpdatedInPlaceAndTheOthersGoOnlyWhenAllApplied) {
    const AccountCase& c = GetParam();
    // The minimum of 6 decides the case: "B-pass-99" has 9 characters and passes, "Bx9" has 3 and
    // is refused.
    m_machine.Reconfigure(std::string(qvtest::kSecurityIni) + "MinPasswordLength=6\n");
    // 501 is the RID of the built-in guest account. With its name in lower case, a check for
    // exactly "Guest" would miss it and delete the account.
    ChangeSecurityStore("UPDATE users SET name = 'guest' WHERE rid = 501;");
    for (const wchar_t* l_psz : {L"A", L"B", L"C"}) MakeAccount(l_psz, L"Old-pass-1");
    // Taken before the restore: an account that was deleted and made again under the same name
    // would come back with a new SID and lose whatever was granted to the old one.
    const std::wstring l_strSidA = SidOf(L"A"), l_strSidB = SidOf(L"B");
    qvtest::ScriptedBoxes l_boxes;
    if (c.pszBox) l_boxes.Expect(c.pszBox, win::IDOK);

    EXPECT_EQ(Restore(SettingsFile(Users(User("A", "A-pass-22", "kept by the file", true) +
                                         User("B", c.strPasswordOfB, "updated in place")))),
              c.bApplied);

    EXPECT_EQ(Accounts(), c.accountsAfter);
    EXPECT_EQ(SidOf(L"A"), l_strSidA);
    EXPECT_EQ(SidOf(L"B"), l_strSidB);
    EXPECT_EQ(CommentOf(L"A"), L"kept by the file");
    EXPECT_TRUE(LogsOn(L"A", L"A-pass-22"));
    // A refused password must leave the old one working, so B still logs on with "Old-pass-1" in
    // that case.
    const std::wstring l_strPasswordB = c.bApplied ? L"B-pass-99" : L"Old-pass-1";
    EXPECT_TRUE(LogsOn(L"B", l_strPasswordB.c_str()));
    // No plain password reaches Computer.xml, whether its accounts applied or not.
    const std::string l_strFile = m_machine.ReadFile(kComputerXml);
    EXPECT_EQ(l_strFile.find("<Password>"), std::string::npos);
    EXPECT_EQ(l_strFile.find(c.strPasswordOfB), std::string::npos);
    // The file does hold the passwords, but only in encrypted form under this other element.
    EXPECT_NE(l_strFile.find("<PasswordEncr>"), std::string::npos);
    EXPECT_FALSE(Logged("A-pass-22") || Logged(c.strPasswordOfB));
    // These two hold in both cases: a restore that ran but failed for one account still asks for a
    // reboot and marks the security settings as enabled.
    EXPECT_TRUE(g_bRebootRequired);
    EXPECT_EQ(SecurityProfileValue(), L"Enabled");
}

// C and Operator show the difference between the cases: both are gone when A and B were applied,
// and both stay when B was refused. The lists follow the order of Accounts, in which the
// lower-case "guest" comes after "Service".
INSTANTIATE_TEST_SUITE_P(
    Restore, AccountsTest,
    ::testing::Values(AccountCase{"Applied",
                                  "B-pass-99",
                                  true,
                                  nullptr,
                                  {L"A", L"Administrator", L"B", L"Service", L"guest"}},
                      // B's password is refused: B stays as it was, and nothing is deleted.
                      AccountCase{
                          "BRefused",
                          "Bx9",
                          false,
                          L"User:B\r\nNERR_PasswordTooShort",
                          {L"A", L"Administrator", L"B", L"C", L"Operator", L"Service", L"guest"}}),
    [](const ::testing::TestParamInfo<AccountCase>& p_info) { return p_info.param.pszName; });

TEST_F(RestoreTest, BuiltinAccountsAreKeptByTheirRidWhateverTheirName) {
    for (const wchar_t* l_psz : {L"DefaultAccount", L"WDAGUtilityAccount", L"Spare"})
        MakeAccount(l_psz, L"Old-pass-1");
    // Accounts made through the API cannot be given a chosen RID, so the store is edited directly.
    // 500, 501, 503 and 504 are the RIDs Windows reserves for built-in accounts. fold holds the
    // upper-case form of the name and has to change along with it.
    ChangeSecurityStore("UPDATE users SET name = 'Chef', fold = 'CHEF' WHERE rid = 500;"
                        "UPDATE users SET name = 'Visitor', fold = 'VISITOR' WHERE rid = 501;"
                        "UPDATE users SET rid = 503 WHERE fold = 'DEFAULTACCOUNT';"
                        "UPDATE users SET rid = 504 WHERE fold = 'WDAGUTILITYACCOUNT';");

    EXPECT_TRUE(Restore(SettingsFile(Users(User("Line", "Line-pass-1", "line")))));

    // "Service" is the account the program runs as.
    const std::vector<std::wstring> l_expected = {
        L"Chef", L"DefaultAccount", L"Line", L"Service", L"Visitor", L"WDAGUtilityAccount"};
    // Spare and Operator are deleted, as neither is named by the file nor built in. The renamed
    // Chef and Visitor stay, which a comparison by name would not achieve.
    EXPECT_EQ(Accounts(), l_expected);
}

TEST_F(RestoreTest, SettingsThatNameNoAccountDeleteNone) {
    // No Users section, an empty element, and a section with only white space in it. If an empty
    // list were taken literally, every account outside it would be due for deletion.
    const std::string l_files[] = {
        SettingsFile("  <Groups><Packers><Comment>packers</Comment></Packers></Groups>\r\n"),
        SettingsFile("  <Users/>\r\n"),
        SettingsFile(Users("")),
    };
    for (const auto& l_strFile : l_files) {
        EXPECT_TRUE(Restore(l_strFile)) << l_strFile;
        EXPECT_EQ(Accounts(),
                  (std::vector<std::wstring>{L"Administrator", L"Guest", L"Operator", L"Service"}))
            << l_strFile;
    }
}

// The last three fields are the Winlogon values expected afterwards; "(none)" means that the value
// was not written.
struct AutologonCase {
    const char* pszName;
    std::string strItems;
    bool bApplied;
    const wchar_t* pszBox;
    const wchar_t* pszUserName;
    const wchar_t* pszPassword;
    const wchar_t* pszAutoAdminLogon;
};

void PrintTo(const AutologonCase& p_case, std::ostream* p_pOut) {
    *p_pOut << p_case.pszName;
}

class AutologonTest : public RestoreTest, public ::testing::WithParamInterface<AutologonCase> {};

TEST_P(AutologonTest, TheLogonIsTurnedOnOnlyForAnAppliedAutologonItem) {
    const AutologonCase& c = GetParam();
    m_machine.Reconfigure(std::string(qvtest::kSecurityIni) + "MinPasswordLength=6\n");
    // The account exists in every case, so its presence alone must not turn the logon on. In the
    // refused case it also gives the restore an account to update rather than create.
    MakeAccount(L"Autologon", L"Old-pass-1");
    qvtest::ScriptedBoxes l_boxes;
    if (c.pszBox) l_boxes.Expect(c.pszBox, win::IDOK);

    EXPECT_EQ(Restore(SettingsFile(Users(c.strItems))), c.bApplied);

    EXPECT_EQ(Winlogon(L"DefaultUserName"), c.pszUserName);
    EXPECT_EQ(Winlogon(L"DefaultPassword"), c.pszPassword);
    EXPECT_EQ(Winlogon(L"AutoAdminLogon"), c.pszAutoAdminLogon);
    // Winlogon holds this password in plain text when the logon is on, but the log must not.
    EXPECT_FALSE(Logged("Auto-pass-1"));
}

// Each case changes one condition: the item's exact name, its presence in the file, or whether its
// password passes. "Ax1" has 3 characters against the minimum of 6.
INSTANTIATE_TEST_SUITE_P(
    Restore, AutologonTest,
    ::testing::Values(
        AutologonCase{"Named", RestoreTest::User("Autologon", "Auto-pass-1", "panel"), true,
                      nullptr, L"Autologon", L"Auto-pass-1", L"1"},
        // The name is compared with case, as Windows' logon takes it.
        AutologonCase{"OtherCase", RestoreTest::User("AUTOLOGON", "Auto-pass-1", "panel"), true,
                      nullptr, L"(none)", L"(none)", L"(none)"},
        AutologonCase{"Absent", RestoreTest::User("Line", "Line-pass-1", "line"), true, nullptr,
                      L"(none)", L"(none)", L"(none)"},
        // Its password is refused: the account keeps the old one, which the logon would miss.
        AutologonCase{"Refused", RestoreTest::User("Autologon", "Ax1", "panel"), false,
                      L"User:Autologon\r\nNERR_PasswordTooShort", L"(none)", L"(none)", L"(none)"}),
    [](const ::testing::TestParamInfo<AutologonCase>& p_info) { return p_info.param.pszName; });

TEST_F(RestoreTest, TheMachineToolShowsTheOutcome) {
    MakeAccount(L"Spare", L"Old-pass-1");
    // Read before the restore, so that the tool's line below also proves that Operator kept its
    // SID.
    const std::wstring l_strSid = SidOf(L"Operator");
    ASSERT_TRUE(Restore(SettingsFile(Users(User("Operator", "Line-pass-8", "updated") +
                                           User("Autologon", "Auto-pass-1", "panel")))));

    const qvtest::ToolRun l_accounts = qvtest::RunTool({"accounts", m_machine.Root()});
    EXPECT_EQ(l_accounts.nExit, 0);
    // The item lists only Users, so Operators in this line is a membership the restore left in
    // place.
    EXPECT_NE(l_accounts.strOut.find("Operator\t" + win::text::WideToUtf8(l_strSid) +
                                     "\tOperators;Users\t\tupdated\n"),
              std::string::npos)
        << l_accounts.strOut;
    EXPECT_EQ(l_accounts.strOut.find("Spare"), std::string::npos) << l_accounts.strOut;
    const qvtest::ToolRun l_winlogon = qvtest::RunTool(
        {"reg", m_machine.Root(), "list", "HKLM\\" + win::text::WideToUtf8(kWinlogon)});
    EXPECT_EQ(l_winlogon.nExit, 0);
    // The whole output is compared, so a further value under the key would fail the test as well.
    EXPECT_EQ(l_winlogon.strOut, "\"DefaultUserName\"=sz:\"Autologon\"\n"
                                 "\"DefaultPassword\"=sz:\"Auto-pass-1\"\n"
                                 "\"AutoAdminLogon\"=sz:\"1\"\n");
}

} // namespace
