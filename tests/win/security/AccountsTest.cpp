// Local accounts and groups through the network-management calls, with Windows' codes.

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/security/Lsa.h"
#include "win/security/NetUser.h"
#include "win/security/Token.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace win;

// Fills a level 1 record and returns the status of NetUserAdd unchanged. The casts are there
// because the record's fields are not const. A caller that passes p_pdwParmErr learns which field
// was refused.
NET_API_STATUS AddUser(const wchar_t* p_pszName, const wchar_t* p_pszPassword,
                       DWORD p_dwFlags = UF_SCRIPT, DWORD p_dwPriv = USER_PRIV_USER,
                       DWORD* p_pdwParmErr = nullptr) {
    USER_INFO_1 l_info = {};
    l_info.usri1_name = const_cast<wchar_t*>(p_pszName);
    l_info.usri1_password = const_cast<wchar_t*>(p_pszPassword);
    l_info.usri1_priv = p_dwPriv;
    l_info.usri1_flags = p_dwFlags;
    l_info.usri1_comment = const_cast<wchar_t*>(L"made by the test");
    return NetUserAdd(nullptr, 1, reinterpret_cast<BYTE*>(&l_info), p_pdwParmErr);
}

NET_API_STATUS AddGroup(const wchar_t* p_pszName) {
    LOCALGROUP_INFO_1 l_info = {const_cast<wchar_t*>(p_pszName), const_cast<wchar_t*>(L"")};
    return NetLocalGroupAdd(nullptr, 1, reinterpret_cast<BYTE*>(&l_info), nullptr);
}

// Sends the names in one level 3 call, not one call per name, so a test can see whether a bad name
// undoes the good ones beside it. Names may come with or without a machine prefix.
NET_API_STATUS AddMembers(const wchar_t* p_pszGroup, std::vector<const wchar_t*> p_names) {
    std::vector<LOCALGROUP_MEMBERS_INFO_3> l_members;
    for (const wchar_t* l_psz : p_names) l_members.push_back({const_cast<wchar_t*>(l_psz)});
    return NetLocalGroupAddMembers(nullptr, p_pszGroup, 3,
                                   reinterpret_cast<BYTE*>(l_members.data()),
                                   static_cast<DWORD>(l_members.size()));
}

// Gives the group names in the order the call returns them, and the tests compare that order too.
// A failed call yields the single entry "(failed)", which cannot be mistaken for an empty list.
// Names are copied out before the buffer holding them is freed.
std::vector<std::wstring> LocalGroupsOf(const wchar_t* p_pszUser) {
    BYTE* l_p = nullptr;
    DWORD l_nRead = 0, l_nTotal = 0;
    std::vector<std::wstring> l_names;
    if (NetUserGetLocalGroups(nullptr, p_pszUser, 0, LG_INCLUDE_INDIRECT, &l_p,
                              MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal) != NERR_Success)
        return {L"(failed)"};
    auto* l_pGroups = reinterpret_cast<LOCALGROUP_USERS_INFO_0*>(l_p);
    for (DWORD l_n = 0; l_n < l_nRead; ++l_n) l_names.push_back(l_pGroups[l_n].lgrui0_name);
    NetApiBufferFree(l_p);
    return l_names;
}

// Level 3 returns names as domain\name where there is a domain, so a local user reads as
// QVTEST\Operator while Everyone stands alone. Failure gives "(failed)", as in LocalGroupsOf.
std::vector<std::wstring> GroupMembers(const wchar_t* p_pszGroup) {
    BYTE* l_p = nullptr;
    DWORD l_nRead = 0, l_nTotal = 0;
    if (NetLocalGroupGetMembers(nullptr, p_pszGroup, 3, &l_p, MAX_PREFERRED_LENGTH, &l_nRead,
                                &l_nTotal, nullptr) != NERR_Success)
        return {L"(failed)"};
    std::vector<std::wstring> l_names;
    auto* l_pMembers = reinterpret_cast<LOCALGROUP_MEMBERS_INFO_3*>(l_p);
    for (DWORD l_n = 0; l_n < l_nRead; ++l_n)
        l_names.push_back(l_pMembers[l_n].lgrmi3_domainandname);
    NetApiBufferFree(l_p);
    return l_names;
}

// Turns a logon into one number: 0 for success, otherwise the last error. The domain "." asks for
// the local accounts. The token is closed at once, since the tests look only at whether the logon
// was accepted.
DWORD Logon(const wchar_t* p_pszUser, const wchar_t* p_pszPassword) {
    HANDLE l_hToken = nullptr;
    if (!LogonUser(p_pszUser, L".", p_pszPassword, LOGON32_LOGON_INTERACTIVE,
                   LOGON32_PROVIDER_DEFAULT, &l_hToken))
        return GetLastError();
    CloseHandle(l_hToken);
    return 0;
}

// One row of the table below. The call is stored rather than made while the table is built, so it
// sees the state left by the rows before it.
struct Call {
    const char* pszWhat;
    std::function<NET_API_STATUS()> call;
    NET_API_STATUS nExpected;
};

TEST(Accounts, CallsAnswerWindowsCodes) {
    // The minimum length of 4 is what makes the three-letter password "abc" fail. The other tests
    // do not set it, and use "pw".
    qvtest::TestMachine l_machine(
        "[Security]\nMachineSid=S-1-5-21-11-22-33\nMinPasswordLength=4\n");
    // Captured by reference: a refused add writes the number of the bad field here, and the row
    // right after it reads that number. Such pairs must stay together and in order.
    DWORD l_dwParm = 0;
    // One character more than the 20 that Windows allows in a local user name.
    const std::wstring l_strLong(21, L'x');
    // In order: later rows see what earlier ones made.
    const Call l_calls[] = {
        {"add Operator", [] { return AddUser(L"Operator", L"s3cret!"); }, NERR_Success},
        {"add it again", [] { return AddUser(L"operator", L"other1"); }, NERR_UserExists},
        {"add a group's name", [] { return AddUser(L"Users", L"other1"); }, NERR_GroupExists},
        {"add a short password", [] { return AddUser(L"Short", L"abc"); }, NERR_PasswordTooShort},
        {"add none where none is needed",
         [] { return AddUser(L"Kiosk", nullptr, UF_SCRIPT | UF_PASSWD_NOTREQD); }, NERR_Success},
        {"add a bad name",
         [&] { return AddUser(L"a/b", L"s3cret!", UF_SCRIPT, USER_PRIV_USER, &l_dwParm); },
         ERROR_INVALID_PARAMETER},
        {"... names the name", [&] { return l_dwParm == USER_NAME_PARMNUM ? 0u : l_dwParm; }, 0},
        {"add an over-long name", [&] { return AddUser(l_strLong.c_str(), L"s3cret!"); },
         ERROR_INVALID_PARAMETER},
        {"add an administrator",
         [&] { return AddUser(L"Boss", L"s3cret!", UF_SCRIPT, USER_PRIV_ADMIN, &l_dwParm); },
         ERROR_INVALID_PARAMETER},
        {"... names the privilege", [&] { return l_dwParm == USER_PRIV_PARMNUM ? 0u : l_dwParm; },
         0},
        {"delete nobody", [] { return NetUserDel(nullptr, L"Nobody"); }, NERR_UserNotFound},
        {"delete Administrator", [] { return NetUserDel(nullptr, L"administrator"); },
         ERROR_SPECIAL_ACCOUNT},
        {"delete Guest", [] { return NetUserDel(nullptr, L"Guest"); }, ERROR_SPECIAL_ACCOUNT},
        {"another computer", [] { return NetUserDel(L"\\\\OTHERPC", L"Operator"); },
         ERROR_BAD_NETPATH},
        {"add a group", [] { return AddGroup(L"Operators"); }, NERR_Success},
        {"add it again", [] { return AddGroup(L"OPERATORS"); }, ERROR_ALIAS_EXISTS},
        {"add a user's name", [] { return AddGroup(L"Operator"); }, NERR_UserExists},
        {"delete no group", [] { return NetLocalGroupDel(nullptr, L"Nobody"); },
         NERR_GroupNotFound},
        {"delete a built-in group", [] { return NetLocalGroupDel(nullptr, L"Administrators"); },
         ERROR_SPECIAL_ACCOUNT},
        {"add a member", [] { return AddMembers(L"Operators", {L"QVTEST\\Operator"}); },
         NERR_Success},
        {"add it again", [] { return AddMembers(L"Operators", {L"Operator"}); },
         ERROR_MEMBER_IN_ALIAS},
        {"add a well-known group", [] { return AddMembers(L"Operators", {L"Everyone"}); },
         NERR_Success},
        {"add a group as member", [] { return AddMembers(L"Operators", {L"Users"}); },
         ERROR_INVALID_MEMBER},
        {"add nobody, all or none",
         [] {
             // Kiosk exists and Nobody does not. The call must refuse both, which the member list
             // after the loop confirms by not showing Kiosk.
             return AddMembers(L"Operators", {L"Kiosk", L"Nobody"});
         },
         ERROR_NO_SUCH_MEMBER},
        {"to no group", [] { return AddMembers(L"Nobody", {L"Operator"}); }, NERR_GroupNotFound},
        {"read nobody",
         [] {
             BYTE* l_p = nullptr;
             return NetUserGetInfo(nullptr, L"Nobody", 1, &l_p);
         },
         NERR_UserNotFound},
        {"read at level 3",
         [] {
             // Operator exists, so the level alone is at fault here; other tests read the same
             // kind of account at levels 2 and 4.
             BYTE* l_p = nullptr;
             return NetUserGetInfo(nullptr, L"Operator", 3, &l_p);
         },
         ERROR_INVALID_LEVEL},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
    // tells which one failed. A failed early row can drag later ones along, as they build on it.
    for (const auto& c : l_calls) EXPECT_EQ(c.call(), c.nExpected) << c.pszWhat;

    // Two members remain from five attempts that named this group: the duplicate, the group Users
    // and the mixed batch left nothing behind.
    EXPECT_EQ(GroupMembers(L"Operators"),
              (std::vector<std::wstring>{L"QVTEST\\Operator", L"Everyone"}));
    // No row put Operator into Users; the membership comes with adding the account as
    // USER_PRIV_USER.
    EXPECT_EQ(LocalGroupsOf(L"Operator"), (std::vector<std::wstring>{L"Operators", L"Users"}));
    // A group that goes takes its memberships along.
    EXPECT_EQ(NetLocalGroupDel(nullptr, L"Operators"), NERR_Success);
    EXPECT_EQ(LocalGroupsOf(L"Operator"), (std::vector<std::wstring>{L"Users"}));
}

TEST(Accounts, PasswordsAreCheckedAndNeverStoredInTheClear) {
    qvtest::TestMachine l_machine;
    ASSERT_EQ(AddUser(L"Operator", L"Gl4ss-Line-7"), NERR_Success);
    EXPECT_EQ(Logon(L"Operator", L"Gl4ss-Line-7"), 0u);
    // The password differs from the right one only in case and is refused. The next line gets the
    // same code for an unknown name, so the answer does not tell which of the two was wrong.
    EXPECT_EQ(Logon(L"OPERATOR", L"gl4ss-line-7"), ERROR_LOGON_FAILURE);
    EXPECT_EQ(Logon(L"Nobody", L"Gl4ss-Line-7"), ERROR_LOGON_FAILURE);
    // A disabled account has a code of its own, apart from the one for a wrong name or password.
    EXPECT_EQ(Logon(L"Guest", L""), ERROR_ACCOUNT_DISABLED);

    // A null password keeps the one the account has; the other fields change.
    BYTE* l_p = nullptr;
    ASSERT_EQ(NetUserGetInfo(nullptr, L"Operator", 4, &l_p), NERR_Success);
    auto* l_pInfo = reinterpret_cast<USER_INFO_4*>(l_p);
    EXPECT_EQ(l_pInfo->usri4_password, nullptr);
    // AddUser passed UF_SCRIPT alone; the account type flag was added when the account was made.
    EXPECT_EQ(l_pInfo->usri4_flags, UF_SCRIPT | UF_NORMAL_ACCOUNT);
    l_pInfo->usri4_flags |= UF_DONT_EXPIRE_PASSWD;
    // The record is edited in place and handed back whole. The new texts are literals, not part of
    // the returned buffer, so freeing l_p still releases just what the read allocated.
    l_pInfo->usri4_comment = const_cast<wchar_t*>(L"line operator");
    l_pInfo->usri4_full_name = const_cast<wchar_t*>(L"Line Operator");
    ASSERT_EQ(NetUserSetInfo(nullptr, L"Operator", 4, l_p, nullptr), NERR_Success);
    NetApiBufferFree(l_p);
    EXPECT_EQ(Logon(L"Operator", L"Gl4ss-Line-7"), 0u);
    // Reading at another level than the one written shows that the change reached the account and
    // not merely one view of it.
    ASSERT_EQ(NetUserGetInfo(nullptr, L"Operator", 2, &l_p), NERR_Success);
    auto* l_pTwo = reinterpret_cast<USER_INFO_2*>(l_p);
    EXPECT_EQ(std::wstring(l_pTwo->usri2_comment), L"line operator");
    EXPECT_EQ(std::wstring(l_pTwo->usri2_full_name), L"Line Operator");
    EXPECT_EQ(l_pTwo->usri2_flags, UF_SCRIPT | UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD);
    EXPECT_EQ(l_pTwo->usri2_priv, USER_PRIV_USER);
    NetApiBufferFree(l_p);

    // An expired password refuses the logon until it is cleared.
    USER_INFO_4 l_four = {};
    ASSERT_EQ(NetUserGetInfo(nullptr, L"Operator", 4, &l_p), NERR_Success);
    // This copies the structure but not its texts: the pointers in l_four still lead into l_p.
    // That buffer must therefore stay until NetUserSetInfo has returned.
    l_four = *reinterpret_cast<USER_INFO_4*>(l_p);
    l_four.usri4_password_expired = 1;
    ASSERT_EQ(NetUserSetInfo(nullptr, L"Operator", 4, reinterpret_cast<BYTE*>(&l_four), nullptr),
              NERR_Success);
    NetApiBufferFree(l_p);
    EXPECT_EQ(Logon(L"Operator", L"Gl4ss-Line-7"), ERROR_PASSWORD_EXPIRED);

    std::ifstream l_db(l_machine.Root() + "/security.db", std::ios::binary);
    std::string l_bytes((std::istreambuf_iterator<char>(l_db)), std::istreambuf_iterator<char>());
    // Recent writes may still sit in the write-ahead log and not in the main file, so the bytes of
    // both are searched together.
    std::ifstream l_wal(l_machine.Root() + "/security.db-wal", std::ios::binary);
    l_bytes.append((std::istreambuf_iterator<char>(l_wal)), std::istreambuf_iterator<char>());
    // "$6$" marks a SHA-512 crypt hash. Finding it also proves that the files were really read;
    // with empty input the search for the plain password would pass for nothing.
    EXPECT_NE(l_bytes.find("$6$"), std::string::npos);
    EXPECT_EQ(l_bytes.find("Gl4ss-Line-7"), std::string::npos);
}

// Fetches one batch and hands back its status. p_dwResume goes in and out: start with 0, then pass
// the same variable again to go on where the last batch stopped.
std::vector<std::wstring> Batch(DWORD& p_dwResume, NET_API_STATUS& p_nStatus) {
    BYTE* l_p = nullptr;
    DWORD l_nRead = 0, l_nTotal = 0;
    p_nStatus = NetUserEnum(nullptr, 2, FILTER_NORMAL_ACCOUNT, &l_p, MAX_PREFERRED_LENGTH, &l_nRead,
                            &l_nTotal, &p_dwResume);
    std::vector<std::wstring> l_names;
    auto* l_pUsers = reinterpret_cast<USER_INFO_2*>(l_p);
    for (DWORD l_n = 0; l_n < l_nRead; ++l_n) l_names.push_back(l_pUsers[l_n].usri2_name);
    NetApiBufferFree(l_p);
    return l_names;
}

TEST(Accounts, EnumerationResumesInBatches) {
    // The configured batch size splits the walk although Batch asks for MAX_PREFERRED_LENGTH.
    // Three accounts are there from the start, so with the three added here six users make three
    // batches of two.
    qvtest::TestMachine l_machine("[Security]\nEnumBatch=2\n");
    for (const wchar_t* l_psz : {L"Anna", L"Bert", L"Cleo"}) ASSERT_EQ(AddUser(l_psz, L"pw"), 0u);
    DWORD l_dwResume = 0;
    NET_API_STATUS l_nStatus = 0;
    EXPECT_EQ(Batch(l_dwResume, l_nStatus),
              (std::vector<std::wstring>{L"Administrator", L"Guest"}));
    EXPECT_EQ(l_nStatus, ERROR_MORE_DATA);
    EXPECT_EQ(Batch(l_dwResume, l_nStatus), (std::vector<std::wstring>{L"Service", L"Anna"}));
    EXPECT_EQ(l_nStatus, ERROR_MORE_DATA);
    // Deleting between batches moves nobody out of the walk: the handle is where it goes on.
    ASSERT_EQ(NetUserDel(nullptr, L"Anna"), 0u);
    // A handle that merely counted users would stand at 4 here. With Anna gone the list is
    // Administrator, Guest, Service, Bert, Cleo, and position 4 would skip Bert.
    EXPECT_EQ(Batch(l_dwResume, l_nStatus), (std::vector<std::wstring>{L"Bert", L"Cleo"}));
    EXPECT_EQ(l_nStatus, NERR_Success);
    // The finished walk sets the handle back to 0, the value a new walk starts with.
    EXPECT_EQ(l_dwResume, 0u);
}

TEST(Accounts, ChangesNeedAnAdministrator) {
    qvtest::TestMachine l_machine;
    ASSERT_EQ(AddUser(L"Operator", L"pw"), NERR_Success);
    // This has to happen before the user is switched, as changing a group is refused afterwards.
    ASSERT_EQ(AddMembers(L"Administrators", {L"Guest"}), NERR_Success);
    // From here on the calls run as Operator, who is in Users alone. The check below makes sure
    // the switch took effect, or the refusals after it would have another cause.
    l_machine.Reconfigure("[Machine]\nUserName=Operator\n");
    EXPECT_FALSE(token::IsAdministrator());
    EXPECT_EQ(AddUser(L"Other", L"pw"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(NetUserDel(nullptr, L"Guest"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(AddGroup(L"Mine"), ERROR_ACCESS_DENIED);
    LSA_HANDLE l_hPolicy = nullptr;
    EXPECT_EQ(LsaOpenPolicy(nullptr, nullptr, POLICY_ALL_ACCESS, &l_hPolicy), STATUS_ACCESS_DENIED);
    // Reading is anyone's.
    EXPECT_EQ(LocalGroupsOf(L"Operator"), (std::vector<std::wstring>{L"Users"}));
    EXPECT_EQ(LocalGroupsOf(L"Guest"), (std::vector<std::wstring>{L"Administrators", L"Guests"}));
}

} // namespace
