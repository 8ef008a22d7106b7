// The descriptor string format: text to descriptor and back, and what is refused.

#include "win/security/Sddl.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/security/Acl.h"
#include "win/security/Descriptors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace win;

// The parts asked for when converting back. The SACL is not among them, and no row below has one.
constexpr SECURITY_INFORMATION kAll =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// One conversion and its expected outcome. Refused rows have a null pszOut, which the test never
// reads because it goes on to the next row first.
struct Case {
    const wchar_t* pszIn;
    DWORD dwError;         // 0: converts
    const wchar_t* pszOut; // the text the descriptor converts back to
};

// Most accepted rows come back unchanged. Where the output differs it shows the normal form: a
// mask of 1 returns as CC, and blanks and line breaks are gone. The refused rows each spoil one
// thing, such as the entry type, a flag, the mask, a closing bracket or a part given twice.
const Case kCases[] = {
    // The forms the security settings use, accounts already resolved.
    {L"D:(A;OICI;FA;;;BA)(A;;0x1200a9;;;WD)", 0, L"D:(A;OICI;FA;;;BA)(A;;0x1200a9;;;WD)"},
    {L"D:(A;;FR;;;S-1-5-21-11-22-33-1005)(D;OICI;FW;;;BG)", 0,
     L"D:(A;;FR;;;S-1-5-21-11-22-33-1005)(D;OICI;FW;;;BG)"},
    {L"D:", 0, L"D:"},
    {L"D:NO_ACCESS_CONTROL", 0, L"D:NO_ACCESS_CONTROL"},
    {L"D:PAI(A;OICIIOID;GA;;;CO)", 0, L"D:PAI(A;OICIIOID;GA;;;CO)"},
    {L"O:BAG:SYD:(A;;KA;;;SY)(A;;KR;;;BU)", 0, L"O:BAG:SYD:(A;;KA;;;SY)(A;;KR;;;BU)"},
    {L"D:(A;;RCSDWDWO;;;LA)(A;;1;;;LG)", 0, L"D:(A;;RCSDWDWO;;;LA)(A;;CC;;;LG)"},
    // Blanks and line breaks between the parts, as an XML file holds them.
    {L"D:\n  (A;OICI;FA;;;BA)\n  (A; ;FR;;; AU )\n", 0, L"D:(A;OICI;FA;;;BA)(A;;FR;;;AU)"},
    {L"", 0, L""},
    // Malformed.
    {L"D:(A;;FA;;;)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(X;;FA;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;QQ;FA;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;;ZZ;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;;0x1z;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;;FA;;;BA", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;;FA;;;$Operator$)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;;FA;guid;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:(A;;FA;;;BA)D:", ERROR_INVALID_PARAMETER, nullptr},
    {L"(A;;FA;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"X:(A;;FA;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    {L"D:ZZ(A;;FA;;;BA)", ERROR_INVALID_PARAMETER, nullptr},
    // An alias of an account only a domain has.
    {L"D:(A;;FA;;;DA)", ERROR_NONE_MAPPED, nullptr},
};

TEST(Sddl, ConvertsBothWays) {
    // LA and LG stand for accounts below the machine's own SID, so it is fixed here.
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    for (const auto& c : kCases) {
        PSECURITY_DESCRIPTOR l_pSd = nullptr;
        ULONG l_nSize = 0;
        BOOL l_bOk = ConvertStringSecurityDescriptorToSecurityDescriptor(c.pszIn, SDDL_REVISION_1,
                                                                         &l_pSd, &l_nSize);
        // The error is read straight after the failed call. There is no descriptor to examine or
        // free, hence the continue.
        if (c.dwError) {
            EXPECT_FALSE(l_bOk) << c.pszIn;
            EXPECT_EQ(GetLastError(), c.dwError) << c.pszIn;
            continue;
        }
        ASSERT_TRUE(l_bOk) << c.pszIn << " " << GetLastError();
        EXPECT_TRUE(IsValidSecurityDescriptor(l_pSd)) << c.pszIn;
        EXPECT_EQ(GetSecurityDescriptorLength(l_pSd), l_nSize) << c.pszIn;
        wchar_t* l_psz = nullptr;
        ULONG l_nLength = 0;
        ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptor(l_pSd, SDDL_REVISION_1,
                                                                        kAll, &l_psz, &l_nLength));
        EXPECT_EQ(std::wstring(l_psz), c.pszOut) << c.pszIn;
        // The reported length counts the terminator: "D:" gives 3, and the empty text gives 1.
        EXPECT_EQ(l_nLength, std::wstring(c.pszOut).size() + 1);
        LocalFree(l_psz);
        LocalFree(l_pSd);
    }
}

// The two look alike but mean opposite things in Windows: a list without entries grants nobody
// access, while a null list grants it to everyone. Both count as present, so a caller has to look
// at the pointer as well as the flag.
TEST(Sddl, EmptyDaclIsPresentWithoutEntriesAndNullDaclIsAbsentList) {
    qvtest::TestMachine l_machine;
    struct Dacl {
        const wchar_t* pszText;
        bool bNull;
    };
    for (const Dacl& c : {Dacl{L"D:", false}, Dacl{L"D:NO_ACCESS_CONTROL", true}}) {
        PSECURITY_DESCRIPTOR l_pSd = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(c.pszText, SDDL_REVISION_1,
                                                                        &l_pSd, nullptr));
        // Both flags start with the opposite of what is expected, so the call must really write
        // them.
        BOOL l_bPresent = FALSE, l_bDefaulted = TRUE;
        PACL l_pDacl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(l_pSd, &l_bPresent, &l_pDacl, &l_bDefaulted));
        EXPECT_TRUE(l_bPresent) << c.pszText;
        EXPECT_FALSE(l_bDefaulted);
        EXPECT_EQ(l_pDacl == nullptr, c.bNull) << c.pszText;
        if (l_pDacl) {
            EXPECT_EQ(l_pDacl->AceCount, 0);
        }
        LocalFree(l_pSd);
    }
}

TEST(Sddl, RefusesOtherRevisions) {
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptor(L"D:", 2, &l_pSd, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
}

// An absolute descriptor built part by part, as a program checks an account's rights with it.
TEST(Descriptor, BuiltByPartsReadsAsText) {
    qvtest::TestMachine l_machine;
    PSID l_pAdmins = nullptr;
    // Two sub-authorities, the builtin domain and its administrators alias, form the SID that SDDL
    // writes as BA. The zeros fill the unused places.
    ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &l_pAdmins));
    // The ACE structure already includes the first 4 bytes of the SID, so they are taken off once.
    // With the usual sizes that is 8 + 12 + 16 - 4 = 32 bytes, an exact fit for one entry.
    const DWORD l_nAcl = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(l_pAdmins) - 4;
    std::string l_acl(l_nAcl, '\0');
    auto* l_pAcl = reinterpret_cast<PACL>(&l_acl[0]);
    ASSERT_TRUE(InitializeAcl(l_pAcl, l_nAcl, ACL_REVISION));
    // Mask 3 is bits 1 and 2, which the text below shows as CC and DC.
    ASSERT_TRUE(AddAccessAllowedAce(l_pAcl, ACL_REVISION, 3, l_pAdmins));
    // Full: a second entry has no room.
    EXPECT_FALSE(AddAccessDeniedAce(l_pAcl, ACL_REVISION, 1, l_pAdmins));
    EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
    EXPECT_TRUE(IsValidAcl(l_pAcl));

    // An absolute descriptor holds pointers, not copies. The list in l_acl and the SID must both
    // stay in place while it is used, which is why FreeSid comes last.
    SECURITY_DESCRIPTOR l_sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&l_sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&l_sd, TRUE, l_pAcl, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&l_sd, l_pAdmins, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorGroup(&l_sd, l_pAdmins, FALSE));
    ASSERT_TRUE(IsValidSecurityDescriptor(&l_sd));
    wchar_t* l_psz = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptor(&l_sd, SDDL_REVISION_1, kAll,
                                                                    &l_psz, nullptr));
    EXPECT_EQ(std::wstring(l_psz), L"O:BAG:BAD:(A;;CCDC;;;BA)");
    LocalFree(l_psz);

    // An entry whose size runs past its list makes the descriptor invalid.
    reinterpret_cast<ACE_HEADER*>(&l_acl[sizeof(ACL)])->AceSize = 200;
    // The descriptor sees the changed bytes at once, as it points at the same list. A size of 200
    // cannot fit into the 32 bytes there.
    EXPECT_FALSE(IsValidSecurityDescriptor(&l_sd));
    FreeSid(l_pAdmins);
}

} // namespace
