// Descriptors of files, folders, drive roots and keys; account rights; shares.

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/fs/FileOps.h"
#include "win/fs/Find.h"
#include "win/registry/Registry.h"
#include "win/security/Descriptors.h"
#include "win/security/FileSecurity.h"
#include "win/security/Lsa.h"
#include "win/security/NetShare.h"
#include "win/security/Sddl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace win;

// Reads the DACL of a file or key and returns it as SDDL text, which makes descriptors easy to
// compare. A failed read gives "error" and the code, for instance "error 2". An object without a
// descriptor gives an empty string.
std::wstring DaclOf(const wchar_t* p_pszPath, SE_OBJECT_TYPE p_type = SE_FILE_OBJECT) {
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    PACL l_pDacl = nullptr;
    if (DWORD l_dw = GetNamedSecurityInfo(p_pszPath, p_type, DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, &l_pDacl, nullptr, &l_pSd))
        return L"error " + std::to_wstring(l_dw);
    wchar_t* l_psz = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptor(l_pSd, SDDL_REVISION_1,
                                                        DACL_SECURITY_INFORMATION, &l_psz, nullptr);
    // Copied first, because the text belongs to a LocalAlloc block released on the next line.
    // l_pDacl is not freed: it points into l_pSd.
    std::wstring l_str = l_psz;
    LocalFree(l_psz);
    LocalFree(l_pSd);
    return l_str;
}

// Returns 0 or the error of whichever step failed, the parsing of the text or the setting on the
// file. The code is taken before LocalFree so that the cleanup cannot replace it.
DWORD SetDacl(const wchar_t* p_pszPath, const wchar_t* p_pszSddl) {
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptor(p_pszSddl, SDDL_REVISION_1, &l_pSd,
                                                             nullptr))
        return GetLastError();
    DWORD l_dw = SetFileSecurity(p_pszPath, DACL_SECURITY_INFORMATION, l_pSd) ? 0 : GetLastError();
    LocalFree(l_pSd);
    return l_dw;
}

TEST(FileSecurity, KeptByPathCarriedByMovesDroppedByDeletes) {
    qvtest::TestMachine l_machine;
    // The folders Line and Recipes come into being with this file, and the test sets or reads
    // descriptors on them too.
    l_machine.WriteFile(L"D:\\Line\\Recipes\\r1.dat", "1");
    l_machine.WriteFile(L"D:\\Line\\Plan.txt", "p");
    const wchar_t* l_pszRead = L"D:(A;OICI;FR;;;BU)";
    const wchar_t* l_pszFull = L"D:(A;OICI;FA;;;BA)";
    for (const wchar_t* l_psz : {L"D:\\", L"D:\\Line", L"D:\\Line\\Recipes\\r1.dat"})
        ASSERT_EQ(SetDacl(l_psz, l_pszFull), 0u) << l_psz;
    // Written with other upper and lower case than the path read back below: both spellings must
    // reach the same descriptor.
    ASSERT_EQ(SetDacl(L"d:\\LINE\\plan.TXT", l_pszRead), 0u);
    EXPECT_EQ(DaclOf(L"D:\\"), l_pszFull);
    EXPECT_EQ(DaclOf(L"D:\\Line\\Plan.txt"), l_pszRead);
    // Never given one: an empty descriptor, as a key has.
    EXPECT_EQ(DaclOf(L"D:\\Line\\Recipes"), L"");
    // The two codes tell apart a missing file in an existing folder and a missing folder.
    EXPECT_EQ(SetDacl(L"D:\\Line\\Missing.txt", l_pszRead), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetDacl(L"D:\\Nowhere\\x.txt", l_pszRead), ERROR_PATH_NOT_FOUND);

    // A move to another drive has to carry the descriptor as well, not just a rename within one
    // drive.
    ASSERT_TRUE(MoveFile(L"D:\\Line\\Plan.txt", L"C:\\Plan.txt"));
    EXPECT_EQ(DaclOf(L"C:\\Plan.txt"), l_pszRead);
    // Moving a folder must take along the descriptors of what lies in it: r1.dat, two levels down,
    // was given its own before the move and shows it under the new path.
    ASSERT_TRUE(MoveFile(L"D:\\Line", L"D:\\Cell"));
    EXPECT_EQ(DaclOf(L"D:\\Cell"), l_pszFull);
    EXPECT_EQ(DaclOf(L"D:\\Cell\\Recipes\\r1.dat"), l_pszFull);
    // A new file where an old one was does not inherit its descriptor.
    l_machine.WriteFile(L"D:\\Line\\Recipes\\r1.dat", "again");
    EXPECT_EQ(DaclOf(L"D:\\Line\\Recipes\\r1.dat"), L"");

    // Deleting has to drop the descriptor with the file. Otherwise the new file of the same name
    // would take over the full access entry that its predecessor had.
    ASSERT_TRUE(DeleteFile(L"D:\\Cell\\Recipes\\r1.dat"));
    l_machine.WriteFile(L"D:\\Cell\\Recipes\\r1.dat", "new");
    EXPECT_EQ(DaclOf(L"D:\\Cell\\Recipes\\r1.dat"), L"");

    // A SACL needs the security privilege, which the token does not hold.
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    // Parsing an empty SACL needs no privilege, so the refusal below comes from the setting
    // itself.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(L"S:", SDDL_REVISION_1, &l_pSd,
                                                                    nullptr));
    EXPECT_FALSE(SetFileSecurity(L"D:\\Cell", SACL_SECURITY_INFORMATION, l_pSd));
    EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD);
    LocalFree(l_pSd);
}

TEST(FileSecurity, HostLinksAreReparsePoints) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"D:\\Tree\\Sub");
    // Loop points back to Tree, which contains it, so a walk that followed it would never end. The
    // reparse attribute is how a program can tell such a link from a plain folder like Sub.
    std::filesystem::create_directory_symlink(l_machine.HostPath(L"D:\\Tree"),
                                              l_machine.HostPath(L"D:\\Tree\\Sub\\Loop"));
    const DWORD l_dwAttributes = GetFileAttributes(L"D:\\Tree\\Sub\\Loop");
    EXPECT_EQ(l_dwAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributes(L"D:\\Tree\\Sub"), FILE_ATTRIBUTE_DIRECTORY);
    WIN32_FIND_DATAW l_data;
    HANDLE l_h = FindFirstFile(L"D:\\Tree\\Sub\\*.*", &l_data);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::wstring, DWORD>> l_entries;
    // FindFirstFile has already filled l_data with the first entry, so it is stored before
    // FindNextFile overwrites it.
    do l_entries.emplace_back(l_data.cFileName, l_data.dwFileAttributes);
    while (FindNextFile(l_h, &l_data));
    FindClose(l_h);
    // The listing must report the same attributes as GetFileAttributes did. Entries ahead of the
    // link are not checked.
    EXPECT_EQ(l_entries.back(),
              std::make_pair(std::wstring(L"Loop"),
                             FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

TEST(FileSecurity, NamedCallsReachKeysToo) {
    qvtest::TestMachine l_machine;
    HKEY l_hKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tolvek", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &l_hKey, nullptr),
              0);
    // The handle can go now, since the calls below find the key by its name.
    RegCloseKey(l_hKey);
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(
        L"D:P(A;CI;KA;;;BA)(A;CI;KR;;;BU)", SDDL_REVISION_1, &l_pSd, nullptr));
    BOOL l_bPresent = FALSE, l_bDefaulted = FALSE;
    PACL l_pDacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(l_pSd, &l_bPresent, &l_pDacl, &l_bDefaulted));
    // Just the list is passed here, not the descriptor with its control bits, so the protection
    // has to be asked for by its own flag. It is what brings back the P in the text read below.
    // l_pDacl points into l_pSd, which therefore is freed after this call.
    EXPECT_EQ(SetNamedSecurityInfo(L"MACHINE\\SOFTWARE\\Tolvek", SE_REGISTRY_KEY,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, l_pDacl, nullptr),
              0u);
    LocalFree(l_pSd);
    EXPECT_EQ(DaclOf(L"MACHINE\\SOFTWARE\\Tolvek", SE_REGISTRY_KEY),
              L"D:P(A;CI;KA;;;BA)(A;CI;KR;;;BU)");
    // Error 2 is a key that does not exist; error 87 is a first part that names no known root.
    EXPECT_EQ(DaclOf(L"MACHINE\\SOFTWARE\\Missing", SE_REGISTRY_KEY), L"error 2");
    EXPECT_EQ(DaclOf(L"NOWHERE\\SOFTWARE", SE_REGISTRY_KEY), L"error 87");
}

// Lists the rights of an account given as a SID string or a two-letter alias such as BG. A failure
// becomes one entry holding the Win32 code, so a test can compare it like any other list.
std::vector<std::wstring> RightsOf(LSA_HANDLE p_hPolicy, const wchar_t* p_pszSid) {
    PSID l_pSid = nullptr;
    ConvertStringSidToSid(p_pszSid, &l_pSid);
    LSA_UNICODE_STRING* l_pRights = nullptr;
    ULONG l_nCount = 0;
    NTSTATUS l_status = LsaEnumerateAccountRights(p_hPolicy, l_pSid, &l_pRights, &l_nCount);
    LocalFree(l_pSid);
    if (l_status) return {L"status " + std::to_wstring(LsaNtStatusToWinError(l_status))};
    std::vector<std::wstring> l_names;
    // Length counts bytes, so it is divided by the character size, and the text is taken by length
    // without relying on a terminator. The array goes back through LsaFreeMemory, the counterpart
    // of the LSA call that made it.
    for (ULONG l_n = 0; l_n < l_nCount; ++l_n)
        l_names.emplace_back(l_pRights[l_n].Buffer, l_pRights[l_n].Length / sizeof(wchar_t));
    LsaFreeMemory(l_pRights);
    return l_names;
}

// Length leaves out the terminator and the maximum length includes it, both in bytes. For the 23
// letters of SeDenyNetworkLogonRight that is 23 and 24 times the character size. The result points
// at the caller's text, which must outlive it.
LSA_UNICODE_STRING Lsa(const wchar_t* p_psz) {
    const WORD l_n = static_cast<WORD>(std::wcslen(p_psz) * sizeof(wchar_t));
    return {l_n, static_cast<WORD>(l_n + sizeof(wchar_t)), const_cast<wchar_t*>(p_psz)};
}

TEST(Lsa, RightsAreGrantedAndRevokedAllOrNone) {
    qvtest::TestMachine l_machine;
    LSA_HANDLE l_hPolicy = nullptr;
    ASSERT_EQ(LsaOpenPolicy(nullptr, nullptr, POLICY_ALL_ACCESS, &l_hPolicy), STATUS_SUCCESS);
    PSID l_pGuests = nullptr;
    ASSERT_TRUE(ConvertStringSidToSid(L"BG", &l_pGuests));
    // An account that holds no rights answers with "file not found" rather than an empty list.
    EXPECT_EQ(RightsOf(l_hPolicy, L"BG"), (std::vector<std::wstring>{L"status 2"}));
    // The second name is in lower case on purpose; it is read back in its proper spelling.
    LSA_UNICODE_STRING l_rights[] = {Lsa(L"SeDenyNetworkLogonRight"), Lsa(L"seshutdownprivilege")};
    EXPECT_EQ(LsaAddAccountRights(l_hPolicy, l_pGuests, l_rights, 2), STATUS_SUCCESS);
    EXPECT_EQ(RightsOf(l_hPolicy, L"BG"),
              (std::vector<std::wstring>{L"SeDenyNetworkLogonRight", L"SeShutdownPrivilege"}));
    // The first name is valid, the second is not. The list read after the removal below lacks
    // SeBackupPrivilege, so the valid one was not granted either.
    LSA_UNICODE_STRING l_unknown[] = {Lsa(L"SeBackupPrivilege"), Lsa(L"SeFlyPrivilege")};
    NTSTATUS l_status = LsaAddAccountRights(l_hPolicy, l_pGuests, l_unknown, 2);
    EXPECT_EQ(LsaNtStatusToWinError(l_status), ERROR_NO_SUCH_PRIVILEGE);
    // Starts at the second element with a count of 1, so just the shutdown privilege is taken
    // away. FALSE means the named rights, not everything the account has.
    EXPECT_EQ(LsaRemoveAccountRights(l_hPolicy, l_pGuests, FALSE, l_rights + 1, 1), STATUS_SUCCESS);
    EXPECT_EQ(RightsOf(l_hPolicy, L"BG"), (std::vector<std::wstring>{L"SeDenyNetworkLogonRight"}));
    // A fresh machine's administrators hold what Windows gives them.
    auto l_admins = RightsOf(l_hPolicy, L"BA");
    EXPECT_NE(std::find(l_admins.begin(), l_admins.end(), L"SeBackupPrivilege"), l_admins.end());
    EXPECT_EQ(LsaClose(l_hPolicy), STATUS_SUCCESS);
    // The closed handle is refused, although the SID and the right are still good.
    EXPECT_EQ(LsaAddAccountRights(l_hPolicy, l_pGuests, l_rights, 1), STATUS_INVALID_HANDLE);
    LocalFree(l_pGuests);
}

// Fills a level 502 record whatever level is passed. That works for level 2 because its fields are
// the leading ones of 502. A null p_pszSddl leaves the share without a descriptor. The descriptor
// is freed as soon as the call returns, so what a later read shows comes from the stored share.
NET_API_STATUS AddShare(const wchar_t* p_pszName, const wchar_t* p_pszPath,
                        const wchar_t* p_pszSddl, DWORD p_dwLevel = 502,
                        DWORD* p_pdwParmErr = nullptr) {
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    if (p_pszSddl)
        ConvertStringSecurityDescriptorToSecurityDescriptor(p_pszSddl, SDDL_REVISION_1, &l_pSd,
                                                            nullptr);
    SHARE_INFO_502 l_info = {};
    l_info.shi502_netname = const_cast<wchar_t*>(p_pszName);
    l_info.shi502_type = STYPE_DISKTREE;
    l_info.shi502_remark = const_cast<wchar_t*>(L"line data");
    l_info.shi502_max_uses = SHI_USES_UNLIMITED;
    l_info.shi502_path = const_cast<wchar_t*>(p_pszPath);
    l_info.shi502_security_descriptor = l_pSd;
    NET_API_STATUS l_n =
        NetShareAdd(nullptr, p_dwLevel, reinterpret_cast<BYTE*>(&l_info), p_pdwParmErr);
    LocalFree(l_pSd);
    return l_n;
}

TEST(Shares, AddedListedReadAndDeleted) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"D:\\Data");
    l_machine.WriteFile(L"D:\\File.txt", "x");
    DWORD l_dwParm = 0;
    // The path differs from the folder in case and ends in a backslash. The share keeps the case
    // as given but drops the backslash, as the read below shows.
    EXPECT_EQ(AddShare(L"Data", L"D:\\data\\", L"D:(A;;0x1301bf;;;WD)"), NERR_Success);
    EXPECT_EQ(AddShare(L"DATA", L"D:\\Data", nullptr), NERR_DuplicateShare);
    EXPECT_EQ(AddShare(L"Gone", L"D:\\Gone", nullptr), NERR_UnknownDevDir);
    // A file is refused with the same code as a folder that does not exist.
    EXPECT_EQ(AddShare(L"File", L"D:\\File.txt", nullptr), NERR_UnknownDevDir);
    EXPECT_EQ(AddShare(L"Zero", L"D:\\Data", nullptr, 1), ERROR_INVALID_LEVEL);
    EXPECT_EQ(AddShare(L"Bad/Name", L"D:\\Data", nullptr, 502, &l_dwParm), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(l_dwParm, SHARE_NETNAME_PARMNUM);
    EXPECT_EQ(AddShare(L"Two", L"D:\\Data", nullptr, 2), NERR_Success);

    BYTE* l_p = nullptr;
    // Found by a name in other case, and answered with the name as it was added.
    ASSERT_EQ(NetShareGetInfo(nullptr, L"data", 502, &l_p), NERR_Success);
    auto* l_pInfo = reinterpret_cast<SHARE_INFO_502*>(l_p);
    EXPECT_EQ(std::wstring(l_pInfo->shi502_netname), L"Data");
    EXPECT_EQ(std::wstring(l_pInfo->shi502_path), L"D:\\data"); // the full form of what was given
    EXPECT_EQ(std::wstring(l_pInfo->shi502_remark), L"line data");
    wchar_t* l_psz = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptor(
        l_pInfo->shi502_security_descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &l_psz,
        nullptr));
    EXPECT_EQ(std::wstring(l_psz), L"D:(A;;0x1301bf;;;WD)");
    LocalFree(l_psz);
    NetApiBufferFree(l_p);

    DWORD l_nRead = 0, l_nTotal = 0;
    ASSERT_EQ(NetShareEnum(nullptr, 1, &l_p, MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal, nullptr),
              NERR_Success);
    // Data and Two, the two adds that succeeded; the refused ones left no share.
    ASSERT_EQ(l_nRead, 2u);
    EXPECT_EQ(std::wstring(reinterpret_cast<SHARE_INFO_1*>(l_p)[1].shi1_netname), L"Two");
    NetApiBufferFree(l_p);

    EXPECT_EQ(NetShareDel(nullptr, L"Data", 0), NERR_Success);
    // The second delete finds nothing, which shows that the first one really removed the share.
    EXPECT_EQ(NetShareDel(nullptr, L"Data", 0), NERR_NetNameNotFound);
    EXPECT_EQ(NetShareGetInfo(nullptr, L"Data", 2, &l_p), NERR_NetNameNotFound);
}

} // namespace
