// The process token: its user and groups, duplicates and the access check against them; the
// lookups of names and SIDs.

#include "win/security/Token.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/process/Threads.h"
#include "win/security/Lookup.h"
#include "win/security/NetUser.h"
#include "win/security/Sddl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace win;

// Copies the text before freeing it, so callers have nothing to release. A SID that can't be
// written gives "(invalid)", which shows up in the failed comparison of the caller.
std::wstring SidText(PSID p_pSid) {
    wchar_t* l_psz = nullptr;
    if (!ConvertSidToStringSid(p_pSid, &l_psz)) return L"(invalid)";
    std::wstring l_str = l_psz;
    LocalFree(l_psz);
    return l_str;
}

// The caller closes the handle. EXPECT is used because ASSERT returns without a value and so can't
// stand in a function that returns one; after a failure the handle stays null.
HANDLE ProcessToken(DWORD p_dwAccess) {
    HANDLE l_h = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), p_dwAccess, &l_h));
    return l_h;
}

// The access check an administrator's test makes: a descriptor that grants Administrators alone.
BOOL CheckAdministratorsOnly(HANDLE p_hToken, BOOL& p_bStatus) {
    // The access check needs an owner and a group in the descriptor, so both are given as BA
    // beside the single entry.
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(
        L"O:BAG:BAD:(A;;0x3;;;BA)", SDDL_REVISION_1, &l_pSd, nullptr));
    // The order is read, write, execute, all. The access asked below is the specific bit 1, so no
    // generic right is mapped in this check.
    GENERIC_MAPPING l_mapping = {1, 2, 0, 3};
    PRIVILEGE_SET l_privileges;
    DWORD l_nPrivileges = sizeof l_privileges, l_dwGranted = 0;
    // Two results come out of this: the return value says whether the check could be made,
    // p_bStatus whether access was granted. A plain denial is a successful call with a FALSE
    // status.
    BOOL l_bOk = AccessCheck(l_pSd, p_hToken, 1, &l_mapping, &l_privileges, &l_nPrivileges,
                             &l_dwGranted, &p_bStatus);
    LocalFree(l_pSd);
    return l_bOk;
}

// Takes the route of a program that asks whether it runs as administrator: open the process token,
// duplicate it for impersonation, then check the duplicate. The duplicate is needed because
// AccessCheck refuses the primary token, as AccessCheckTakesOnlyImpersonationTokens shows.
bool ImpersonatedAdministratorCheck() {
    // TOKEN_DUPLICATE is the right DuplicateToken needs on its source handle.
    HANDLE l_hToken = ProcessToken(TOKEN_DUPLICATE | TOKEN_QUERY);
    HANDLE l_hImpersonation = nullptr;
    EXPECT_TRUE(DuplicateToken(l_hToken, SecurityImpersonation, &l_hImpersonation));
    BOOL l_bStatus = FALSE;
    EXPECT_TRUE(CheckAdministratorsOnly(l_hImpersonation, l_bStatus));
    CloseHandle(l_hImpersonation);
    CloseHandle(l_hToken);
    return l_bStatus != FALSE;
}

// Returns void because ASSERT_EQ leaves the function with a bare return. A fatal failure here ends
// the helper but not the test that called it.
void AddPlainUser(const wchar_t* p_pszName) {
    USER_INFO_1 l_info = {};
    // The structure takes a pointer to non-const text, hence the cast. The level 1 passed below
    // has to match USER_INFO_1.
    l_info.usri1_name = const_cast<wchar_t*>(p_pszName);
    l_info.usri1_priv = USER_PRIV_USER;
    l_info.usri1_flags = UF_SCRIPT;
    ASSERT_EQ(NetUserAdd(nullptr, 1, reinterpret_cast<BYTE*>(&l_info), nullptr), NERR_Success);
}

TEST(Token, UserAndGroupsOfTheRunningAccount) {
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    HANDLE l_hToken = ProcessToken(TOKEN_QUERY);
    DWORD l_nNeeded = 0;
    // With no buffer the call fails but still reports the size needed, which the second call then
    // uses.
    EXPECT_FALSE(GetTokenInformation(l_hToken, TokenUser, nullptr, 0, &l_nNeeded));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> l_buffer(l_nNeeded);
    ASSERT_TRUE(GetTokenInformation(l_hToken, TokenUser, l_buffer.data(), l_nNeeded, &l_nNeeded));
    // Service, the account of [Machine] UserName, was made with the first free RID.
    EXPECT_EQ(SidText(reinterpret_cast<TOKEN_USER*>(l_buffer.data())->User.Sid),
              L"S-1-5-21-11-22-33-1000");

    ASSERT_FALSE(GetTokenInformation(l_hToken, TokenGroups, nullptr, 0, &l_nNeeded));
    // The groups need another size than the user did, so the buffer is sized anew. The user's SID
    // pointed into the old contents and can't be read after this.
    l_buffer.assign(l_nNeeded, 0);
    ASSERT_TRUE(GetTokenInformation(l_hToken, TokenGroups, l_buffer.data(), l_nNeeded, &l_nNeeded));
    auto* l_pGroups = reinterpret_cast<TOKEN_GROUPS*>(l_buffer.data());
    std::vector<std::wstring> l_groups;
    for (DWORD l_n = 0; l_n < l_pGroups->GroupCount; ++l_n)
        l_groups.push_back(SidText(l_pGroups->Groups[l_n].Sid));
    // Comparing whole vectors fixes the order of the groups as well as their number.
    EXPECT_EQ(l_groups, (std::vector<std::wstring>{L"S-1-1-0", L"S-1-5-4", L"S-1-5-11", L"S-1-2-0",
                                                   L"S-1-5-32-544", L"S-1-5-32-545"}));
    CloseHandle(l_hToken);

    // No thread impersonates.
    HANDLE l_hThread = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &l_hThread));
    EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
    // A token opened without query access answers nothing.
    l_hToken = ProcessToken(TOKEN_ADJUST_PRIVILEGES);
    // The buffer still has the room made for the groups, so the refusal comes from the rights of
    // the handle and not from its size.
    EXPECT_FALSE(GetTokenInformation(l_hToken, TokenUser, l_buffer.data(), l_nNeeded, &l_nNeeded));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(l_hToken);
}

// One configuration of the account and the answer both administrator checks must give for it.
struct AdminCase {
    const char* pszWhat;
    const char* pszIni; // machine.ini after the account was made
    bool bAdministrator;
};

TEST(Token, AdministratorsAloneAreGrantedTheirAccess) {
    const AdminCase l_cases[] = {
        {"administrator", "", true},
        {"plain user", "[Machine]\nUserName=Operator\n", false},
        {"filtered administrator", "[Machine]\nFilteredToken=1\n", false},
        {"built-in Administrator", "[Machine]\nUserName=Administrator\n", true},
    };
    // A new machine for each row keeps the accounts and settings of one case out of the next.
    for (const auto& c : l_cases) {
        qvtest::TestMachine l_machine;
        // Operator has to exist before the second row names it as UserName. It is added under the
        // default account, before the new configuration takes effect.
        AddPlainUser(L"Operator");
        l_machine.Reconfigure(c.pszIni);
        // The full access check and the direct question must agree. The filtered row matters most:
        // its account is an administrator, but its token doesn't get the access.
        EXPECT_EQ(ImpersonatedAdministratorCheck(), c.bAdministrator) << c.pszWhat;
        EXPECT_EQ(token::IsAdministrator(), c.bAdministrator) << c.pszWhat;
    }
}

TEST(Token, AccessCheckTakesOnlyImpersonationTokens) {
    qvtest::TestMachine l_machine;
    HANDLE l_hToken = ProcessToken(TOKEN_DUPLICATE | TOKEN_QUERY);
    BOOL l_bStatus = FALSE;
    // The handle from ProcessToken is a primary token, so the call itself fails and no verdict is
    // given.
    EXPECT_FALSE(CheckAdministratorsOnly(l_hToken, l_bStatus));
    EXPECT_EQ(GetLastError(), ERROR_NO_IMPERSONATION_TOKEN);
    HANDLE l_hImpersonation = nullptr;
    ASSERT_TRUE(DuplicateToken(l_hToken, SecurityImpersonation, &l_hImpersonation));
    // A deny entry before the grant wins; one after it comes too late.
    struct Entries {
        const wchar_t* pszSddl;
        BOOL bGranted;
    };
    // Bit 1 is asked for, and entries are read in order until it is decided. In the first row the
    // deny for WD takes it before BA is reached; in the second it is already granted. A DACL
    // without entries grants nothing, while NO_ACCESS_CONTROL means no DACL and grants what is
    // asked. An IO entry serves inheritance and doesn't count for the object itself.
    const Entries l_entries[] = {
        {L"O:BAG:BAD:(D;;0x1;;;WD)(A;;0x3;;;BA)", FALSE},
        {L"O:BAG:BAD:(A;;0x3;;;BA)(D;;0x1;;;WD)", TRUE},
        {L"O:BAG:BAD:", FALSE},
        {L"O:BAG:BAD:NO_ACCESS_CONTROL", TRUE},
        {L"O:BAG:BAD:(A;IO;0x3;;;BA)", FALSE},
    };
    for (const auto& c : l_entries) {
        PSECURITY_DESCRIPTOR l_pSd = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(c.pszSddl, SDDL_REVISION_1,
                                                                        &l_pSd, nullptr));
        GENERIC_MAPPING l_mapping = {1, 2, 0, 3};
        PRIVILEGE_SET l_privileges;
        // Set anew in each pass because AccessCheck takes the size through a pointer and may write
        // to it.
        DWORD l_nPrivileges = sizeof l_privileges, l_dwGranted = 0;
        ASSERT_TRUE(AccessCheck(l_pSd, l_hImpersonation, 1, &l_mapping, &l_privileges,
                                &l_nPrivileges, &l_dwGranted, &l_bStatus));
        EXPECT_EQ(l_bStatus, c.bGranted) << c.pszSddl;
        // The granted mask holds the bit that was asked for, 1, although the entry for BA would
        // allow 0x3.
        EXPECT_EQ(l_dwGranted, c.bGranted ? 1u : 0u) << c.pszSddl;
        LocalFree(l_pSd);
    }
    CloseHandle(l_hImpersonation);
    CloseHandle(l_hToken);
}

TEST(Lookup, NamesAndSidsWithTheSizesAsked) {
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    struct Name {
        const wchar_t* pszName;
        const wchar_t* pszSid; // null: not mapped
        const wchar_t* pszDomain;
        SID_NAME_USE use;
    };
    // Names are found with or without their domain and in any case. The domain must be the right
    // one: Users belongs to BUILTIN, so QVTEST\\Users isn't mapped.
    const Name l_names[] = {
        {L"Administrator", L"S-1-5-21-11-22-33-500", L"QVTEST", SidTypeUser},
        {L"qvtest\\guest", L"S-1-5-21-11-22-33-501", L"QVTEST", SidTypeUser},
        // A user called as a well-known account is found first.
        {L"service", L"S-1-5-21-11-22-33-1000", L"QVTEST", SidTypeUser},
        {L"NT AUTHORITY\\SERVICE", L"S-1-5-6", L"NT AUTHORITY", SidTypeWellKnownGroup},
        {L"Administrators", L"S-1-5-32-544", L"BUILTIN", SidTypeAlias},
        {L"BUILTIN\\Users", L"S-1-5-32-545", L"BUILTIN", SidTypeAlias},
        {L"Everyone", L"S-1-1-0", L"", SidTypeWellKnownGroup},
        {L"SYSTEM", L"S-1-5-18", L"NT AUTHORITY", SidTypeWellKnownGroup},
        {L"Nobody", nullptr, nullptr, SidTypeUnknown},
        {L"OTHERPC\\Administrator", nullptr, nullptr, SidTypeUnknown},
        {L"QVTEST\\Users", nullptr, nullptr, SidTypeUnknown},
    };
    for (const auto& c : l_names) {
        DWORD l_cbSid = 0, l_cchDomain = 0;
        SID_NAME_USE l_use = SidTypeInvalid;
        // The first call passes no buffers. An unknown name gives ERROR_NONE_MAPPED, a known one
        // ERROR_INSUFFICIENT_BUFFER together with both sizes.
        EXPECT_FALSE(LookupAccountName(nullptr, c.pszName, nullptr, &l_cbSid, nullptr, &l_cchDomain,
                                       &l_use));
        if (!c.pszSid) {
            EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED) << c.pszName;
            continue;
        }
        ASSERT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << c.pszName;
        // The size asked for includes the terminating null, the length after success doesn't:
        // QVTEST gives 7 here and 6 further down, the empty domain of Everyone 1 and then 0.
        EXPECT_EQ(l_cchDomain, std::wstring(c.pszDomain).size() + 1) << c.pszName;
        std::vector<BYTE> l_sid(l_cbSid);
        std::vector<wchar_t> l_domain(l_cchDomain);
        ASSERT_TRUE(LookupAccountName(nullptr, c.pszName, l_sid.data(), &l_cbSid, l_domain.data(),
                                      &l_cchDomain, &l_use))
            << c.pszName;
        EXPECT_EQ(SidText(l_sid.data()), c.pszSid);
        EXPECT_EQ(std::wstring(l_domain.data()), c.pszDomain);
        EXPECT_EQ(l_cchDomain, std::wstring(c.pszDomain).size());
        EXPECT_EQ(l_use, c.use) << c.pszName;

        // And back from the SID.
        wchar_t l_szName[64], l_szDomain[64];
        DWORD l_cchName = 64;
        // The call above left the length of the domain here, so the capacity has to be set again
        // before the variable serves the next buffer.
        l_cchDomain = 64;
        ASSERT_TRUE(LookupAccountSid(nullptr, l_sid.data(), l_szName, &l_cchName, l_szDomain,
                                     &l_cchDomain, &l_use));
        // The domain alone is compared, since the names in the table may carry a prefix or another
        // case than the account's own, as qvtest\\guest does.
        EXPECT_EQ(std::wstring(l_szDomain), c.pszDomain);
    }
    PSID l_pUnknown = nullptr;
    // The SID is well formed and lies under this machine's own, so the failure below comes from
    // the missing account and not from the text.
    ASSERT_TRUE(ConvertStringSidToSid(L"S-1-5-21-11-22-33-4711", &l_pUnknown));
    wchar_t l_szName[64], l_szDomain[64];
    DWORD l_cchName = 64, l_cchDomain = 64;
    SID_NAME_USE l_use;
    EXPECT_FALSE(LookupAccountSid(nullptr, l_pUnknown, l_szName, &l_cchName, l_szDomain,
                                  &l_cchDomain, &l_use));
    EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
    LocalFree(l_pUnknown);
}

} // namespace
