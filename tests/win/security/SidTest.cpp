// SIDs: made, written as text and read back, as Windows writes them.

#include "win/security/Sid.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace win;

// One row of the text test: a null pszOut turns the row into a refusal, so the same loop covers
// accepted and refused texts.
struct TextCase {
    const wchar_t* pszIn;
    const wchar_t* pszOut; // null: refused with ERROR_INVALID_SID
};

// The expected text is the normal form, so it may differ from the input: a small s becomes S, and
// 0x5 comes back as 5 because that authority fits in the low four bytes. 4294967295 is the largest
// sub-authority 32 bits hold, so 4294967296 is refused. The long refused row has sixteen
// sub-authorities, one more than the fifteen a SID may have.
const TextCase kTexts[] = {
    {L"S-1-1-0", L"S-1-1-0"},
    {L"S-1-5-32-544", L"S-1-5-32-544"},
    {L"s-1-5-18", L"S-1-5-18"},
    // More than eight sub-authorities still have their text.
    {L"S-1-5-21-1-2-3-4-5-6-7-8-9-10", L"S-1-5-21-1-2-3-4-5-6-7-8-9-10"},
    {L"S-1-5-21-4294967295-1-2-1000", L"S-1-5-21-4294967295-1-2-1000"},
    // An authority with its high bytes set is written in hexadecimal.
    {L"S-1-0x010000000005-7", L"S-1-0x010000000005-7"},
    {L"S-1-0x5-7", L"S-1-5-7"},
    {L"BA", L"S-1-5-32-544"},
    {L"WD", L"S-1-1-0"},
    {L"LA", L"S-1-5-21-11-22-33-500"},
    // Refused.
    {L"S-2-5-18", nullptr},
    {L"S-1-5-4294967296", nullptr},
    {L"S-1-5-", nullptr},
    {L"S-1", nullptr},
    {L"S-1-5-x", nullptr},
    {L"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr},
    {L"XX", nullptr},
    {L"", nullptr},
};

TEST(Sid, TextRoundTrips) {
    // The machine's SID is fixed here because LA is relative to it: S-1-5-21-11-22-33 with RID 500
    // added gives the text in the table.
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    for (const auto& c : kTexts) {
        PSID l_pSid = nullptr;
        BOOL l_bOk = ConvertStringSidToSid(c.pszIn, &l_pSid);
        EXPECT_EQ(l_bOk != FALSE, c.pszOut != nullptr) << c.pszIn;
        // A refused row has no SID to write or to free, so it ends here.
        if (!l_bOk) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_SID) << c.pszIn;
            continue;
        }
        wchar_t* l_psz = nullptr;
        ASSERT_TRUE(ConvertSidToStringSid(l_pSid, &l_psz)) << c.pszIn;
        EXPECT_EQ(std::wstring(l_psz), c.pszOut);
        // Both conversions hand out local memory that the caller owns, so the string and the SID
        // are freed separately.
        LocalFree(l_psz);
        LocalFree(l_pSid);
    }
}

TEST(Sid, AliasOfAnAccountThisComputerLacksIsNotMapped) {
    qvtest::TestMachine l_machine;
    PSID l_pSid = nullptr;
    // DA needs a domain. The alias itself is known, hence ERROR_NONE_MAPPED and not the
    // ERROR_INVALID_SID that XX gets.
    EXPECT_FALSE(ConvertStringSidToSid(L"DA", &l_pSid));
    EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
}

TEST(Sid, AllocatedSidsCompareByValue) {
    PSID l_pAdmins = nullptr, l_pAgain = nullptr, l_pUsers = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &l_pAdmins));
    ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &l_pAgain));
    ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &l_pUsers));
    EXPECT_TRUE(IsValidSid(l_pAdmins));
    // Eight bytes for revision, count and authority, plus two sub-authorities of four bytes: 8 + 2
    // * 4 = 16.
    EXPECT_EQ(GetLengthSid(l_pAdmins), 16u);
    // The two SIDs lie in separate allocations, so equality has to come from their contents.
    EXPECT_TRUE(EqualSid(l_pAdmins, l_pAgain));
    EXPECT_FALSE(EqualSid(l_pAdmins, l_pUsers));
    EXPECT_EQ(*GetSidSubAuthority(l_pUsers, 1), DOMAIN_ALIAS_RID_USERS);
    // Eight bytes are a full SID header with no sub-authorities, so the revision is what makes it
    // invalid.
    BYTE l_abBad[8] = {2, 0, 0, 0, 0, 0, 0, 5}; // revision 2
    EXPECT_FALSE(IsValidSid(l_abBad));
    EXPECT_FALSE(EqualSid(l_pAdmins, l_abBad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
    PSID l_pNine = nullptr;
    // The function has parameters for eight sub-authorities, so a count of nine is refused.
    EXPECT_FALSE(
        AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 9, 0, 0, 0, 0, 0, 0, 0, 0, &l_pNine));
    for (PSID l_p : {l_pAdmins, l_pAgain, l_pUsers}) FreeSid(l_p);
}

} // namespace
