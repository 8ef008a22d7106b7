// Local accounts: made and updated from the settings, read into the walk of the user restore,
// deleted; the account the program runs as, and its administrator's rights.

#include "tests/machineconfig/security/SecurityFixture.h"

#include "machineconfig/security/QVCurrentUser.h"
#include "machineconfig/security/QVLocalUserData.h"
#include "machineconfig/security/SCSid.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/security/Token.h"

#include <vector>

namespace {

using qvtest::SecurityTest;
using namespace win;

// The structure is returned by value, but its strings still lie in p_pBuffer: read them first,
// then free the buffer with NetApiBufferFree. A null buffer gives a zeroed structure.
USER_INFO_2 Info(const wchar_t* p_pszUser, BYTE*& p_pBuffer) {
    EXPECT_EQ(NetUserGetInfo(nullptr, p_pszUser, 2, &p_pBuffer), NERR_Success) << p_pszUser;
    return p_pBuffer ? *reinterpret_cast<USER_INFO_2*>(p_pBuffer) : USER_INFO_2{};
}

// One row type serves both directions: text in and flags expected for TextToFlags, the reverse for
// FlagsToText.
struct Flags {
    const wchar_t* pszText;
    DWORD dwFlags;
};

TEST(AccountFlags, TextToFlagsMatchesNamesWithCase) {
    // The first row gives 0x10000 + 0x1, as the lower-case name counts for nothing. The third
    // splits at a line break as well as at semicolons, skips the empty item and adds 0x100000 +
    // 0x40 + 0x8. In the fourth, UF_NORMAL_ACCOUNT adds no bit, which leaves 0x80.
    const Flags l_cases[] = {
        {L"UF_SCRIPT;uf_lockout;UF_DONT_EXPIRE_PASSWD", 0x10001},
        {L"UF_ACCOUNTDISABLE, UF_PASSWD_NOTREQD", 0x2}, // " UF_..." is no name
        {L"UF_NOT_DELEGATED\r\nUF_PASSWD_CANT_CHANGE;;UF_HOMEDIR_REQUIRED", 0x100048},
        {L"UF_ENCRYPTED_TEXT_PASSWORD_ALLOWED;UF_NORMAL_ACCOUNT", 0x80},
        {L"", 0},
    };
    for (const auto& c : l_cases) EXPECT_EQ(SC::TextToFlags(c.pszText), c.dwFlags) << c.pszText;
}

TEST(AccountFlags, FlagsToTextInItsOwnOrder) {
    // The separator stands before each name after UF_SCRIPT's place, so a text without UF_SCRIPT
    // begins with a semicolon. UF_NORMAL_ACCOUNT has no name in the output. The order is not that
    // of the bits: UF_LOCKOUT (0x10) follows UF_PASSWD_CANT_CHANGE (0x40). 0x1100FB sets all nine
    // named flags at once.
    const Flags l_cases[] = {
        {L";UF_ACCOUNTDISABLE", UF_ACCOUNTDISABLE | UF_NORMAL_ACCOUNT},
        {L"UF_SCRIPT;UF_PASSWD_CANT_CHANGE;UF_LOCKOUT;UF_DONT_EXPIRE_PASSWD",
         UF_LOCKOUT | UF_SCRIPT | UF_DONT_EXPIRE_PASSWD | UF_PASSWD_CANT_CHANGE},
        {L"UF_SCRIPT;UF_ACCOUNTDISABLE;UF_HOMEDIR_REQUIRED;UF_PASSWD_NOTREQD;UF_PASSWD_CANT_"
         L"CHANGE;UF_LOCKOUT;UF_DONT_EXPIRE_PASSWD;UF_ENCRYPTED_TEXT_PASSWORD_ALLOWED;UF_NOT_"
         L"DELEGATED",
         0x1100FB},
        {L"", 0},
    };
    for (const auto& c : l_cases) EXPECT_EQ(SC::FlagsToText(c.dwFlags), c.pszText) << c.dwFlags;
}

TEST_F(SecurityTest, AddUserUpdatesAnExistingAccountInPlace) {
    BYTE* l_p = nullptr;
    USER_INFO_2 l_info = Info(L"Operator", l_p);
    // The fixture passed an empty flags text, so both bits are there without being asked for.
    EXPECT_EQ(l_info.usri2_flags, UF_SCRIPT | UF_NORMAL_ACCOUNT);
    NetApiBufferFree(l_p);
    EXPECT_TRUE(LogsOn(L"Operator", L"Line-7"));

    // The file has no password: the account keeps its own; flags and comment are applied.
    ASSERT_TRUE(SC::AddUser(L"operator", std::nullopt,
                            L"UF_DONT_EXPIRE_PASSWD;UF_PASSWD_CANT_CHANGE", L"Operators;Users",
                            L"night shift", L"1"));
    // The update named "operator" in lower case and reached this same account: names match
    // whatever their case.
    l_info = Info(L"Operator", l_p);
    EXPECT_EQ(l_info.usri2_flags,
              UF_NORMAL_ACCOUNT | UF_SCRIPT | UF_DONT_EXPIRE_PASSWD | UF_PASSWD_CANT_CHANGE);
    EXPECT_EQ(std::wstring(l_info.usri2_comment), L"night shift");
    NetApiBufferFree(l_p);
    EXPECT_TRUE(LogsOn(L"Operator", L"Line-7"));
    // With a password, that one.
    ASSERT_TRUE(SC::AddUser(L"Operator", std::wstring(L"Line-8"), L"", L"", L"", L"0"));
    EXPECT_TRUE(LogsOn(L"Operator", L"Line-8"));
    EXPECT_FALSE(LogsOn(L"Operator", L"Line-7"));
    // The last call had an empty group list, which takes no membership away; the groups from
    // before remain.
    EXPECT_EQ(QVLocalUserData::GetLocalGroups(L"Operator"), L"Operators;Users");
    // No password ever reaches the log.
    EXPECT_EQ(Log().find("Line-"), std::string::npos);
    // The log keeps the name as the caller wrote it, here in lower case.
    EXPECT_TRUE(Logged("p_strUserName\t\toperator"));
}

TEST_F(SecurityTest, AddUserShowsWhatWindowsRefused) {
    m_machine.Reconfigure(std::string(qvtest::kSecurityIni) + "MinPasswordLength=6\n");
    qvtest::ScriptedBoxes l_boxes;
    // One box for each of the first three refusals, in the order of the calls below. The empty
    // user name at the end has no box and is only logged.
    l_boxes.Expect(L"User:Kiosk\r\nNERR_PasswordTooShort", win::IDOK)
        .Expect(L"NERR_GroupNotFound: Packers\r\nUsername: Packer", win::IDOK)
        .Expect(L"User:Bad/Name\r\nParameter Error", win::IDOK);
    // "abc" has 3 characters against the minimum of 6. "Pack-it" has 7, so the later calls get
    // past that rule and fail for other reasons.
    EXPECT_FALSE(SC::AddUser(L"Kiosk", std::wstring(L"abc"), L"", L"Operators", L"", L""));
    EXPECT_EQ(QVLocalUserData::GetLocalGroups(L"Kiosk"), L""); // no group touched
    // A group it is in already is no failure; a missing one is, and the others are still tried.
    EXPECT_FALSE(SC::AddUser(L"Packer", std::wstring(L"Pack-it"), L"", L"Users;Packers;Operators",
                             L"", L""));
    // A result of false does not undo what worked: the account exists and is in both groups that
    // were found.
    EXPECT_EQ(QVLocalUserData::GetLocalGroups(L"Packer"), L"Operators;Users");
    EXPECT_FALSE(SC::AddUser(L"Bad/Name", std::wstring(L"Pack-it"), L"", L"", L"", L""));
    EXPECT_FALSE(SC::AddUser(L"", std::wstring(L"Pack-it"), L"", L"", L"", L""));
    EXPECT_TRUE(Logged("Username is empty!"));
}

std::vector<std::wstring> Walk(QVLocalUserData& p_users) {
    std::vector<std::wstring> l_names;
    // First puts the walk before the first entry and Next steps onto one, so the loop misses none.
    // Afterwards the walk stands at its end, without a current user.
    for (p_users.First(); p_users.Next();) l_names.push_back(p_users.GetUserName());
    return l_names;
}

TEST_F(SecurityTest, LocalUsersAreWalkedInNameOrderWithCaseAcrossBatches) {
    // With two accounts to a batch, the eight names expected below need several reads, so a reader
    // that stopped after the first would fail here.
    m_machine.Reconfigure(std::string(qvtest::kSecurityIni) + "EnumBatch=2\n");
    for (const wchar_t* l_psz : {L"anna", L"Bert", L"zeta", L"Zora"})
        ASSERT_TRUE(
            SC::AddUser(l_psz, std::wstring(L"pw"), L"UF_DONT_EXPIRE_PASSWD", L"", L"c", L""));
    QVLocalUserData l_users;
    EXPECT_EQ(l_users.GetUserName(), L"");
    ASSERT_TRUE(l_users.ReadLocalUsers());
    // Upper-case letters sort before lower-case ones, which puts Zora ahead of anna.
    EXPECT_EQ(Walk(l_users),
              (std::vector<std::wstring>{L"Administrator", L"Bert", L"Guest", L"Operator",
                                         L"Service", L"Zora", L"anna", L"zeta"}));
    EXPECT_EQ(l_users.GetUserName(), L""); // the walk has ended
    l_users.First();
    ASSERT_TRUE(l_users.Next());
    ASSERT_TRUE(l_users.Next());
    // Two steps from the start lead past Administrator to Bert; its fields are checked before the
    // walk moves on.
    const QVUserRecord& l_bert = l_users.Current();
    EXPECT_EQ(l_bert.m_strFlags, L"UF_SCRIPT;UF_DONT_EXPIRE_PASSWD");
    EXPECT_EQ(l_bert.m_strGroups, L"Users");
    EXPECT_EQ(l_bert.m_strComment, L"c");
    EXPECT_EQ(l_bert.m_strPasswordExpired, L"0");
    // Windows never gives a password back, so the record's stays empty although the account has
    // one.
    EXPECT_EQ(l_bert.m_strPassword, L"");
    // Guest is next, with several flags set, so the names are also checked joined in a record.
    ASSERT_TRUE(l_users.Next());
    EXPECT_EQ(l_users.Current().m_strFlags,
              L"UF_SCRIPT;UF_ACCOUNTDISABLE;UF_PASSWD_NOTREQD;UF_PASSWD_CANT_CHANGE;UF_DONT_"
              L"EXPIRE_PASSWD");
}

TEST_F(SecurityTest, AWalkThatDeletesGoesOnAndDeletionsAreReported) {
    for (const wchar_t* l_psz : {L"Anna", L"Bert", L"Cleo"})
        ASSERT_TRUE(SC::AddUser(l_psz, std::wstring(L"pw"), L"", L"", L"", L""));
    QVLocalUserData l_users;
    l_users.ReadLocalUsers();
    std::vector<std::wstring> l_seen;
    for (l_users.First(); l_users.Next();) {
        const std::wstring l_strName = l_users.GetUserName();
        l_seen.push_back(l_strName);
        // The current one goes, and one further on: the walk must neither stop nor see it.
        if (l_strName == L"Anna") {
            EXPECT_TRUE(l_users.DeleteUser(L"Anna"));
            EXPECT_TRUE(l_users.DeleteUser(L"Cleo"));
        }
    }
    // Anna is here because her name was noted before the deletion; Cleo went before the walk could
    // reach her.
    EXPECT_EQ(l_seen, (std::vector<std::wstring>{L"Administrator", L"Anna", L"Bert", L"Guest",
                                                 L"Operator", L"Service"}));
    BYTE* l_p = nullptr;
    // Asks Windows itself, since a name missing from the walk would only prove that the list had
    // dropped it.
    EXPECT_EQ(NetUserGetInfo(nullptr, L"Cleo", 0, &l_p), NERR_UserNotFound);

    // A name the list never read: refused, though Windows has the account.
    ASSERT_TRUE(SC::AddUser(L"Late", std::wstring(L"pw"), L"", L"", L"", L""));
    // DeleteUser goes by the list as ReadLocalUsers filled it, and Late was added after that.
    EXPECT_FALSE(l_users.DeleteUser(L"Late"));
    EXPECT_TRUE(Logged("Error erasing user!"));
    EXPECT_EQ(NetUserGetInfo(nullptr, L"Late", 0, &l_p), NERR_Success);
    NetApiBufferFree(l_p);
    // Windows refuses the built-in account; the list lets it go all the same.
    EXPECT_FALSE(l_users.DeleteUser(L"Guest"));
    EXPECT_TRUE(Logged("Unknown error!"));
    // False again, but for another reason: the first call already took Guest off the list, so the
    // name is no longer found there.
    EXPECT_FALSE(l_users.DeleteUser(L"Guest"));
    l_users.Clear();
    EXPECT_EQ(Walk(l_users), std::vector<std::wstring>{});
}

struct Admin {
    const char* pszWhat;
    std::string strIni;
    bool bAdmin;
};

TEST_F(SecurityTest, IsUserAdminAndTheNamesOfTheToken) {
    // The third row changes only the token, not the account: an administrator whose token is
    // filtered does not count as one.
    const Admin l_cases[] = {
        {"administrator", qvtest::kSecurityIni, true},
        {"plain user", std::string(qvtest::kSecurityIni) + "[Machine]\nUserName=Operator\n", false},
        {"filtered token", std::string(qvtest::kSecurityIni) + "[Machine]\nFilteredToken=1\n",
         false},
    };
    for (const auto& c : l_cases) {
        m_machine.Reconfigure(c.strIni);
        EXPECT_EQ(QVCurrentUser::IsUserAdmin(), c.bAdmin) << c.pszWhat;
    }
    m_machine.Reconfigure(std::string(qvtest::kSecurityIni) + "[Machine]\nUserName=Operator\n");
    // Made after Reconfigure, so that it sees Operator as the running account.
    QVCurrentUser l_user;
    EXPECT_EQ(l_user.GetUserName(), L"Operator");
    EXPECT_EQ(l_user.GetDomain(), L"QVTEST");
    // "Operator" needs 9 characters with its NUL and is offered 4; "QVTEST" needs 7 and would fit
    // in its 8. The name alone causes the refusal.
    wchar_t l_szName[8], l_szDomain[8];
    EXPECT_FALSE(QVCurrentUser::ReadFromToken(l_szName, 4, l_szDomain, 8)); // too short
}

TEST(SCSidTest, LooksUpOnceAndGivesTheTextOfEverySid) {
    // Nine sub-authorities in the machine SID: its accounts' SIDs have ten.
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-1-2-3-4-5-6-7-8\n");
    SCSid l_sid;
    EXPECT_EQ(l_sid.GetSid(), nullptr);
    EXPECT_EQ(l_sid.ToString(), L"");
    ASSERT_TRUE(l_sid.LookupAccount(L"", L"Administrator"));
    EXPECT_EQ(l_sid.ToString(), L"S-1-5-21-1-2-3-4-5-6-7-8-500");
    // Guest exists, yet the call is refused: one object holds one SID, and a second account needs
    // a second object.
    EXPECT_FALSE(l_sid.LookupAccount(L"", L"Guest")); // it holds one already
    // Neither failed lookup, of an unknown account or on another PC, leaves a SID behind.
    SCSid l_unknown;
    EXPECT_FALSE(l_unknown.LookupAccount(L"", L"Nobody"));
    EXPECT_FALSE(l_unknown.LookupAccount(L"OTHERPC", L"Administrator"));
    EXPECT_EQ(l_unknown.GetSid(), nullptr);
}

} // namespace
