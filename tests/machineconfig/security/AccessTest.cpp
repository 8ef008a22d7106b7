// Access texts resolved on this PC and put on shares, file trees and key trees; account rights;
// local groups.

#include "tests/machineconfig/security/SecurityFixture.h"

#include "win/core/Errors.h"
#include "win/registry/Registry.h"
#include "win/security/Lookup.h"
#include "win/security/Lsa.h"
#include "win/security/NetShare.h"

#include <filesystem>
#include <iterator>
#include <vector>

namespace {

using qvtest::SecurityTest;
using namespace win;

// Operators is S-1-5-21-11-22-33-1001, Operator -1002 (Service, the running account, -1000).
struct Resolve {
    const wchar_t* pszAccess;
    const wchar_t* pszResolved; // empty: refused
};

const Resolve kResolve[] = {
    // A known group between dollar signs, then the format's alias for everyone.
    {L"(A;OICI;FA;;;$Operators$)(A;;0x1200a9;;;WD)",
     L"D:(A;OICI;FA;;;S-1-5-21-11-22-33-1001)(A;;0x1200a9;;;WD)"},
    {L"(A;;FR;;;$QVTEST\\operator$)", L"D:(A;;FR;;;S-1-5-21-11-22-33-1002)"},
    {L"(D;OICI;FW;;;$Operator$)(A;OICI;FA;;;BA)",
     L"D:(D;OICI;FW;;;S-1-5-21-11-22-33-1002)(A;OICI;FA;;;BA)"},
    {L"\n  (A;;FA;;;BA)\n  (A;;FR;;;$Everyone$)\n", L"D:\n  (A;;FA;;;BA)\n  (A;;FR;;;S-1-1-0)"},
    // An unknown account, even beside known ones, fails the item: dropped, a deny entry would
    // widen access; all dropped would lock everyone out.
    {L"(D;;FA;;;$Nobody$)(A;;FA;;;WD)", L""},
    {L"(A;;FA;;;$Nobody$)", L""},
    {L"(A;;FA;;;$Nobody$)(A;;FR;;;$Ghost$)", L""},
    {L"", L""},
    {L"  \n", L""},
};

TEST_F(SecurityTest, ResolveSddlAccounts) {
    for (const auto& c : kResolve)
        EXPECT_EQ(SC::ResolveSddlAccounts(c.pszAccess), c.pszResolved) << c.pszAccess;
    // What follows a NUL would be lost to the conversion, a denial with it.
    const wchar_t l_szNul[] = L"(A;;FA;;;WD)\0(D;;FW;;;BA)";
    EXPECT_EQ(SC::ResolveSddlAccounts(std::wstring(l_szNul, std::size(l_szNul) - 1)), L"");
    EXPECT_TRUE(Logged("Account not found, the access is not applied: Nobody"));
}

TEST_F(SecurityTest, FileTreeTakesTheAccessAndDoesNotFollowLinks) {
    m_machine.WriteFile(L"D:\\Tree\\a.txt", "a");
    m_machine.WriteFile(L"D:\\Tree\\Sub\\b.txt", "b");
    std::filesystem::create_directory_symlink(m_machine.HostPath(L"D:\\Tree"),
                                              m_machine.HostPath(L"D:\\Tree\\Sub\\Loop"));
    const std::wstring l_strAccess = L"(A;OICI;FA;;;BA)(A;OICI;FR;;;$Operators$)";
    const std::wstring l_strDacl = L"D:(A;OICI;FA;;;BA)(A;OICI;FR;;;S-1-5-21-11-22-33-1001)";
    ASSERT_TRUE(SC::SetFileAccess(L"D:\\Tree", l_strAccess));
    for (const wchar_t* l_psz :
         {L"D:\\Tree", L"D:\\Tree\\a.txt", L"D:\\Tree\\Sub", L"D:\\Tree\\Sub\\b.txt"})
        EXPECT_EQ(Dacl(l_psz), l_strDacl) << l_psz;
    EXPECT_EQ(Dacl(L"D:\\Tree\\Sub\\Loop"), L"");
    EXPECT_TRUE(Logged("1 links not entered below D:\\Tree"));

    // A drive root is no path the probe finds, and takes the access all the same.
    ASSERT_TRUE(SC::SetFileAccess(L"E:\\", l_strAccess));
    EXPECT_EQ(Dacl(L"E:\\"), l_strDacl);
    EXPECT_FALSE(SC::SetFileAccess(L"D:\\Missing", l_strAccess));
}

TEST_F(SecurityTest, FileTreeFailuresCountAndAnUnresolvedAccountChangesNothing) {
    m_machine.WriteFile(L"D:\\Tree\\a.txt", "a");
    // A host file whose name Windows refuses: listed, but no path reaches it.
    m_machine.WriteFile(L"D:\\Tree\\ok.txt", "ok");
    std::filesystem::rename(m_machine.HostPath(L"D:\\Tree\\ok.txt"),
                            m_machine.HostPath(L"D:\\Tree") + "/bad|name.txt");
    EXPECT_FALSE(SC::SetFileAccess(L"D:\\Tree", L"(A;;FA;;;BA)"));
    EXPECT_EQ(Dacl(L"D:\\Tree\\a.txt"), L"D:(A;;FA;;;BA)");
    EXPECT_TRUE(Logged("1 entries of D:\\Tree could not take the access"));

    EXPECT_FALSE(SC::SetFileAccess(L"D:\\Tree", L"(A;;FR;;;$Nobody$)(A;;FA;;;WD)"));
    EXPECT_FALSE(SC::SetFileAccess(L"D:\\Tree", L"(A;;QQ;;;BA)"));
    EXPECT_EQ(Dacl(L"D:\\Tree\\a.txt"), L"D:(A;;FA;;;BA)");
}

TEST_F(SecurityTest, KeyTreeTakesTheAccessAndAMissingKeyIsNotMade) {
    for (const wchar_t* l_psz : {L"SOFTWARE\\Tolvek\\Line", L"SOFTWARE\\Tolvek\\Line\\Axis",
                                 L"SOFTWARE\\Tolvek\\Line\\Drives"}) {
        HKEY l_h = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, l_psz, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &l_h, nullptr),
                  0);
        RegCloseKey(l_h);
    }
    ASSERT_TRUE(SC::SetRegistryAccess(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvek\\Line",
                                      L"(A;CI;KA;;;BA)(A;CI;KR;;;$Operators$)"));
    for (const wchar_t* l_psz :
         {L"MACHINE\\SOFTWARE\\Tolvek\\Line", L"MACHINE\\SOFTWARE\\Tolvek\\Line\\Axis",
          L"MACHINE\\SOFTWARE\\Tolvek\\Line\\Drives"})
        EXPECT_EQ(Dacl(l_psz, SE_REGISTRY_KEY),
                  L"D:(A;CI;KA;;;BA)(A;CI;KR;;;S-1-5-21-11-22-33-1001)")
            << l_psz;
    EXPECT_EQ(Dacl(L"MACHINE\\SOFTWARE\\Tolvek", SE_REGISTRY_KEY), L"");

    EXPECT_FALSE(
        SC::SetRegistryAccess(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvk\\Line", L"(A;CI;KA;;;BA)"));
    HKEY l_h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tolvk", 0, KEY_READ, &l_h),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    // A root alone, or nothing, is refused: every key of the hive would take the rights.
    EXPECT_FALSE(SC::SetRegistryAccess(L"HKEY_LOCAL_MACHINE\\", L"(A;CI;KA;;;BA)"));
    EXPECT_FALSE(SC::SetRegistryAccess(L"", L"(A;CI;KA;;;BA)"));
    EXPECT_FALSE(SC::SetRegistryAccess(L"HKEY_NOWHERE\\SOFTWARE", L"(A;CI;KA;;;BA)"));
    EXPECT_EQ(Dacl(L"MACHINE\\SOFTWARE", SE_REGISTRY_KEY), L"");
}

TEST_F(SecurityTest, AShareRedefinedOrKeptWhenTheNewDefinitionFails) {
    m_machine.MakeDir(L"D:\\Data");
    m_machine.MakeDir(L"D:\\Other");
    ASSERT_TRUE(SC::SetShare(L"D:\\Data", L"Data", L"line data", -1, L"(A;;FA;;;$Operators$)"));
    const std::wstring l_strFirst = L"D:\\Data line data -1 D:(A;;FA;;;S-1-5-21-11-22-33-1001)";
    EXPECT_EQ(ShareDescription(L"Data"), l_strFirst);
    ASSERT_TRUE(SC::SetShare(L"D:\\Other", L"Data", L"moved", 5, L"(A;;0x1200a9;;;WD)"));
    EXPECT_EQ(ShareDescription(L"Data"), L"D:\\Other moved 5 D:(A;;0x1200a9;;;WD)");
    ASSERT_TRUE(SC::SetShare(L"D:\\Data", L"Data", L"line data", -1, L"(A;;FA;;;$Operators$)"));

    // Refused by Windows (no such folder): the share as it was is back.
    EXPECT_FALSE(SC::SetShare(L"D:\\Gone", L"Data", L"gone", -1, L"(A;;FA;;;WD)"));
    EXPECT_EQ(ShareDescription(L"Data"), l_strFirst);
    EXPECT_TRUE(Logged("The share as it was is back: Data"));
    // A text that does not convert, or an unknown account: the share is not touched.
    EXPECT_FALSE(SC::SetShare(L"D:\\Other", L"Data", L"bad", -1, L"(A;;FA;QQ;;BA)"));
    EXPECT_TRUE(Logged("ConvertStringSecurityDescriptorToSecurityDescriptor error! (rc=The "
                       "parameter is incorrect."));
    EXPECT_FALSE(SC::SetShare(L"D:\\Other", L"Data", L"bad", -1, L"(A;;FA;;;$Nobody$)"));
    EXPECT_EQ(ShareDescription(L"Data"), l_strFirst);
    // A new share whose definition fails leaves nothing behind.
    EXPECT_FALSE(SC::SetShare(L"D:\\Gone", L"Fresh", L"", -1, L"(A;;FA;;;WD)"));
    EXPECT_EQ(ShareDescription(L"Fresh"), L"(none)");
}

TEST_F(SecurityTest, RightsAreGrantedAndRevokedWithTheirResults) {
    ASSERT_TRUE(SC::AddPrivelege(L"SeServiceLogonRight", L"Operator;Operators", true));
    EXPECT_EQ(RightsOf(L"Operator"), (std::vector<std::wstring>{L"SeServiceLogonRight"}));
    EXPECT_EQ(RightsOf(L"Operators"), (std::vector<std::wstring>{L"SeServiceLogonRight"}));
    ASSERT_TRUE(SC::AddPrivelege(L"SeServiceLogonRight", L"Operator", false));
    EXPECT_EQ(RightsOf(L"Operator"), std::vector<std::wstring>{});
    EXPECT_EQ(RightsOf(L"Operators"), (std::vector<std::wstring>{L"SeServiceLogonRight"}));

    // An unknown account fails the item; the others of the list still get the right.
    EXPECT_FALSE(SC::AddPrivelege(L"SeBatchLogonRight", L"Nobody,Operator", true));
    EXPECT_EQ(RightsOf(L"Operator"), (std::vector<std::wstring>{L"SeBatchLogonRight"}));
    EXPECT_FALSE(SC::AddPrivelege(L"SeFlyingPrivilege", L"Operator", true));
    EXPECT_TRUE(Logged("Granting SeFlyingPrivilege for Operator failed: A specified privilege does "
                       "not exist."));
    EXPECT_FALSE(SC::AddPrivelege(L"SeBatchLogonRight", L"", true));

    // A name too long for an LSA string would wrap to its first characters, another right.
    EXPECT_FALSE(
        SC::AddPrivelege(L"SeBackupPrivilege" + std::wstring(32768, L'x'), L"Operator", true));
    EXPECT_EQ(RightsOf(L"Operator"), (std::vector<std::wstring>{L"SeBatchLogonRight"}));
}

std::wstring SidOf(const wchar_t* p_pszAccount) {
    BYTE l_sid[SECURITY_MAX_SID_SIZE];
    DWORD l_cbSid = sizeof l_sid, l_cchDomain = 64;
    wchar_t l_szDomain[64];
    SID_NAME_USE l_use;
    if (!LookupAccountName(nullptr, p_pszAccount, l_sid, &l_cbSid, l_szDomain, &l_cchDomain,
                           &l_use))
        return L"(none)";
    wchar_t* l_psz = nullptr;
    ConvertSidToStringSid(l_sid, &l_psz);
    std::wstring l_str = l_psz;
    LocalFree(l_psz);
    return l_str;
}

TEST_F(SecurityTest, CreateGroupKeepsAnExistingGroupsSidAndMembers) {
    EXPECT_EQ(SidOf(L"Operators"), L"S-1-5-21-11-22-33-1001");
    ASSERT_TRUE(SC::CreateGroup(L"Operators", L"", L"the line's operators"));
    EXPECT_EQ(SidOf(L"Operators"), L"S-1-5-21-11-22-33-1001");
    EXPECT_EQ(qvtest::SecurityTest::Dacl(L"D:\\"), L""); // nothing else touched
    BYTE* l_p = nullptr;
    ASSERT_EQ(NetLocalGroupGetInfo(nullptr, L"Operators", 1, &l_p), NERR_Success);
    EXPECT_EQ(std::wstring(reinterpret_cast<LOCALGROUP_INFO_1*>(l_p)->lgrpi1_comment),
              L"the line's operators");
    NetApiBufferFree(l_p);
    DWORD l_nRead = 0, l_nTotal = 0;
    ASSERT_EQ(NetLocalGroupGetMembers(nullptr, L"Operators", 3, &l_p, MAX_PREFERRED_LENGTH,
                                      &l_nRead, &l_nTotal, nullptr),
              NERR_Success);
    ASSERT_EQ(l_nRead, 1u);
    EXPECT_EQ(std::wstring(reinterpret_cast<LOCALGROUP_MEMBERS_INFO_3*>(l_p)->lgrmi3_domainandname),
              L"QVTEST\\Operator");
    NetApiBufferFree(l_p);

    ASSERT_TRUE(SC::CreateGroup(L"Packers", L"", L""));
    EXPECT_EQ(SidOf(L"Packers"), L"S-1-5-21-11-22-33-1003");
    EXPECT_FALSE(SC::CreateGroup(L"Operator", L"", L"")); // a user's name
    EXPECT_TRUE(Logged("Create Group Fehler: 2224"));
    EXPECT_FALSE(SC::CreateGroup(L"Bad/Name", L"", L""));
    EXPECT_FALSE(SC::CreateGroup(L"Packers", L"\\\\OTHERPC", L""));
}

} // namespace
