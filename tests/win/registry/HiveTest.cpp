/*
 * Saves registry subtrees to files, restores and mounts them again, and checks the privileges this
 * takes; a last test lets several processes write one registry at once. The tests start with a
 * TestMachine, and most then build the small Line tree, enable a privilege, save the tree and
 * change it, so that old and new contents can be told apart. The backup privilege has to be
 * enabled before a save, and the restore privilege before a restore or a load. Results are read
 * back through freshly opened handles.
 */
#include "win/registry/Registry.h"
#include "win/security/Token.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/process/Threads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace win;

// The path is relative to p_hRoot, which may be a predefined root or an open key. The caller
// closes the handle.
HKEY Create(HKEY p_hRoot, const wchar_t* p_pszPath) {
    HKEY l_h = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(p_hRoot, p_pszPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &l_h, nullptr),
        0)
        << p_pszPath;
    return l_h;
}

// Hands the status back instead of checking it, so a forked child can count failures itself.
LSTATUS SetDword(HKEY p_h, const wchar_t* p_pszName, DWORD p_dw) {
    return RegSetValueEx(p_h, p_pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&p_dw), 4);
}

// The value, or -1 when it cannot be read.
long long GetDword(HKEY p_hRoot, const wchar_t* p_pszPath, const wchar_t* p_pszName) {
    HKEY l_h = nullptr;
    if (RegOpenKeyEx(p_hRoot, p_pszPath, 0, KEY_READ, &l_h)) return -1;
    // The buffer takes exactly one DWORD; a longer value fails to read and gives -1.
    DWORD l_dw = 0, l_cb = 4;
    LSTATUS l_n =
        RegQueryValueEx(l_h, p_pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&l_dw), &l_cb);
    RegCloseKey(l_h);
    // The wider return type keeps -1 apart from every DWORD: 0xFFFFFFFF comes back as 4294967295.
    return l_n ? -1LL : static_cast<long long>(l_dw);
}

bool KeyExists(const wchar_t* p_pszPath) {
    HKEY l_h = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, p_pszPath, 0, KEY_READ, &l_h)) return false;
    RegCloseKey(l_h);
    return true;
}

// Enables or disables one privilege of the process token; the last error tells whether it held.
void SetPrivilege(const wchar_t* p_pszName, bool p_bEnable) {
    HANDLE l_hToken = nullptr;
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(
        OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &l_hToken));
    TOKEN_PRIVILEGES l_tp;
    l_tp.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValue(nullptr, p_pszName, &l_tp.Privileges[0].Luid));
    l_tp.Privileges[0].Attributes = p_bEnable ? SE_PRIVILEGE_ENABLED : 0;
    // The call succeeds even when the token does not hold the privilege. Only the last error
    // tells, as ERROR_NOT_ALL_ASSIGNED.
    ASSERT_TRUE(AdjustTokenPrivileges(l_hToken, FALSE, &l_tp, 0, nullptr, nullptr));
    // Kept over CloseHandle, which could replace the last error the callers check.
    DWORD l_dwError = GetLastError();
    CloseHandle(l_hToken);
    SetLastError(l_dwError);
}

// A small tree: Line{Speed=1, Old=7}, Line\Axis{Count=3}.
void MakeLine() {
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line");
    SetDword(l_h, L"Speed", 1);
    SetDword(l_h, L"Old", 7);
    HKEY l_hAxis = Create(l_h, L"Axis");
    SetDword(l_hAxis, L"Count", 3);
    RegCloseKey(l_hAxis);
    RegCloseKey(l_h);
}

// Read access to the key is enough here; what decides is the backup privilege, whose lack comes
// back as the status.
LSTATUS SaveLine(const wchar_t* p_pszFile) {
    HKEY l_h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line", 0, KEY_READ, &l_h), 0);
    LSTATUS l_n = RegSaveKey(l_h, p_pszFile, nullptr);
    RegCloseKey(l_h);
    return l_n;
}

LSTATUS RestoreLine(const wchar_t* p_pszFile) {
    // Created rather than opened, so there is a key to restore into even if the tree is gone, and
    // the handle has full access.
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line");
    LSTATUS l_n = RegRestoreKey(l_h, p_pszFile, 0);
    RegCloseKey(l_h);
    return l_n;
}

TEST(Token, PrivilegesArePresentButDisabled) {
    qvtest::TestMachine l_machine;
    EXPECT_FALSE(token::IsPrivilegeEnabled(SE_BACKUP_NAME));
    SetPrivilege(SE_BACKUP_NAME, true);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(token::IsPrivilegeEnabled(SE_BACKUP_NAME));
    SetPrivilege(SE_BACKUP_NAME, false);
    EXPECT_FALSE(token::IsPrivilegeEnabled(SE_BACKUP_NAME));
    // The name is known, so the lookup inside SetPrivilege passes and only the adjustment falls
    // short. A name unknown to the system, as below, already fails at the lookup.
    SetPrivilege(L"SeDebugPrivilege", true); // not in the token
    EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);
    LUID l_luid;
    EXPECT_FALSE(LookupPrivilegeValue(nullptr, L"SeNoSuchPrivilege", &l_luid));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);
}

TEST(Hive, SaveNeedsTheBackupPrivilegeAndANewFile) {
    // A withheld privilege is missing from the token, so enabling it cannot help and the second
    // save fails like the first.
    qvtest::TestMachine l_machine("[Privileges]\nWithheld=SeBackupPrivilege\n");
    MakeLine();
    EXPECT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), ERROR_PRIVILEGE_NOT_HELD);
    SetPrivilege(SE_BACKUP_NAME, true);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED); // withheld by machine.ini
    EXPECT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), ERROR_PRIVILEGE_NOT_HELD);
    // The refused saves must not leave an empty file, which would make the later good save fail
    // with ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(l_machine.Exists(L"C:\\Temp\\Line1.rgs"));

    // Lifts the withholding; the privilege still has to be enabled before the save.
    l_machine.Reconfigure("");
    SetPrivilege(SE_BACKUP_NAME, true);
    EXPECT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), 0);
    EXPECT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(SaveLine(L"C:\\NoFolder\\Line1.rgs"), ERROR_PATH_NOT_FOUND);
}

TEST(Hive, RestoreReplacesTheWholeSubtree) {
    qvtest::TestMachine l_machine;
    MakeLine();
    SetPrivilege(SE_BACKUP_NAME, true);
    ASSERT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), 0);

    // Changed after the save: a value changed, one added, one removed, a key added.
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line");
    SetDword(l_h, L"Speed", 9);
    SetDword(l_h, L"New", 1);
    RegDeleteValue(l_h, L"Old");
    // A new key with a child of its own, so the restore has to remove a whole branch. Both handles
    // are closed before the restore.
    RegCloseKey(Create(l_h, L"Extra\\Deep"));
    RegCloseKey(l_h);

    // Only the backup privilege is on, and it does not cover restoring. Speed still being 9 shows
    // that the refusal came before any change.
    EXPECT_EQ(RestoreLine(L"C:\\Temp\\Line1.rgs"), ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line", L"Speed"), 9);
    SetPrivilege(SE_RESTORE_NAME, true);
    ASSERT_EQ(RestoreLine(L"C:\\Temp\\Line1.rgs"), 0);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line", L"Speed"), 1);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line", L"Old"), 7);
    // -1 stands for the missing value: the restore removes what was added after the save and does
    // not merge.
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line", L"New"), -1);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line\\Axis", L"Count"), 3);
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Line\\Extra"));
    EXPECT_EQ(RestoreLine(L"C:\\Temp\\Missing.rgs"), ERROR_FILE_NOT_FOUND);
}

TEST(Hive, DamagedFileIsRefusedAndChangesNothing) {
    qvtest::TestMachine l_machine;
    MakeLine();
    SetPrivilege(SE_BACKUP_NAME, true);
    SetPrivilege(SE_RESTORE_NAME, true);
    ASSERT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), 0);
    const std::string l_good = l_machine.ReadFile(L"C:\\Temp\\Line1.rgs");
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line");
    // Makes the registry differ from the file, so even a partly applied restore would show as
    // Speed going back to 1.
    SetDword(l_h, L"Speed", 9);
    RegCloseKey(l_h);

    std::string l_flipped = l_good;
    // One bit changes and the length does not, so only a check of the contents can notice it.
    l_flipped[l_flipped.size() - 3] ^= 0x40;
    std::string l_badMagic = l_good;
    l_badMagic[0] = 'X';
    // Too short by one byte, cut after 20 bytes, one bit flipped, wrong first byte, empty, and one
    // byte too long.
    const std::string l_damaged[] = {l_good.substr(0, l_good.size() - 1),
                                     l_good.substr(0, 20),
                                     l_flipped,
                                     l_badMagic,
                                     "",
                                     l_good + "x"};
    for (const auto& l_bytes : l_damaged) {
        l_machine.WriteFile(L"C:\\Temp\\Bad.rgs", l_bytes);
        EXPECT_EQ(RestoreLine(L"C:\\Temp\\Bad.rgs"), ERROR_REGISTRY_CORRUPT) << l_bytes.size();
        EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line", L"Speed"), 9);
        EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Line\\Axis", L"Count"), 3);
    }
}

TEST(Hive, LoadAndUnloadMountAFile) {
    qvtest::TestMachine l_machine;
    MakeLine();
    SetPrivilege(SE_BACKUP_NAME, true);
    ASSERT_EQ(SaveLine(L"C:\\Temp\\Line1.rgs"), 0);
    // The backup privilege, enough for the save, does not allow loading.
    EXPECT_EQ(RegLoadKey(HKEY_USERS, L"Mounted", L"C:\\Temp\\Line1.rgs"), ERROR_PRIVILEGE_NOT_HELD);
    SetPrivilege(SE_RESTORE_NAME, true);
    ASSERT_EQ(RegLoadKey(HKEY_USERS, L"Mounted", L"C:\\Temp\\Line1.rgs"), 0);
    // The name is taken by the first mount.
    EXPECT_EQ(RegLoadKey(HKEY_USERS, L"Mounted", L"C:\\Temp\\Line1.rgs"), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetDword(HKEY_USERS, L"Mounted\\Axis", L"Count"), 3);
    HKEY l_h = Create(HKEY_USERS, L"Mounted\\Axis");
    SetDword(l_h, L"Count", 4);
    // Closed before the unload, since Windows does not unload a hive while keys in it are open.
    RegCloseKey(l_h);

    // An ordinary key that RegLoadKey did not mount cannot be unloaded.
    EXPECT_EQ(RegUnLoadKey(HKEY_LOCAL_MACHINE, L"SOFTWARE"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegUnLoadKey(HKEY_USERS, L"Mounted"), 0);
    EXPECT_EQ(GetDword(HKEY_USERS, L"Mounted\\Axis", L"Count"), -1);
    // The change went back into the file.
    ASSERT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, L"Again", L"C:\\Temp\\Line1.rgs"), 0);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"Again\\Axis", L"Count"), 4);
    // A boot unloads it too, writing it back.
    HKEY l_hAgain = Create(HKEY_LOCAL_MACHINE, L"Again");
    SetDword(l_hAgain, L"Speed", 5);
    RegCloseKey(l_hAgain);
    // No RegUnLoadKey comes before this, so the 5 found below was written back by the reset
    // itself.
    ASSERT_EQ(registry::ResetForBoot(), 0u);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"Again", L"Speed"), -1);
    ASSERT_EQ(RegLoadKey(HKEY_USERS, L"Third", L"C:\\Temp\\Line1.rgs"), 0);
    EXPECT_EQ(GetDword(HKEY_USERS, L"Third", L"Speed"), 5);
}

TEST(Registry, TwoProcessesWriteOneRegistry) {
    qvtest::TestMachine l_machine;
    // Together 3 * 60 = 180 values, the count expected at the end.
    constexpr int kProcesses = 3, kValues = 60;
    std::vector<pid_t> l_children;
    for (int l_p = 0; l_p < kProcesses; ++l_p) {
        pid_t l_pid = ::fork();
        ASSERT_GE(l_pid, 0);
        // The child must leave through _exit: it skips destructors, so the inherited TestMachine
        // is not torn down under the others, and the child does not run on into the rest of the
        // test. The status has 8 bits, hence the cap at 255; 256 failures would otherwise read as
        // 0.
        if (l_pid == 0) {
            // Each process has its own connection: none was opened before the fork.
            int l_nFailures = 0;
            // The key is created or opened anew in each round, so the processes compete for that
            // as well as for the writes.
            for (int l_i = 0; l_i < kValues; ++l_i) {
                HKEY l_h = nullptr;
                if (LSTATUS l_n =
                        RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shared", 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &l_h, nullptr)) {
                    // Printed, because a test failure recorded in the child would not reach the
                    // parent.
                    std::fprintf(stderr, "process %d: create failed with %d\n", l_p, l_n);
                    ++l_nFailures;
                    continue;
                }
                // Process and index make the name unique, as in "p2_59", so no write replaces
                // another and a lost one lowers the count.
                std::wstring l_strName = L"p" + std::to_wstring(l_p) + L"_" + std::to_wstring(l_i);
                if (LSTATUS l_n = SetDword(l_h, l_strName.c_str(), static_cast<DWORD>(l_i))) {
                    std::fprintf(stderr, "process %d: write failed with %d\n", l_p, l_n);
                    ++l_nFailures;
                }
                RegCloseKey(l_h);
            }
            ::_exit(l_nFailures > 255 ? 255 : l_nFailures);
        }
        l_children.push_back(l_pid);
    }
    // All children must have ended before the values are counted.
    for (pid_t l_pid : l_children) {
        int l_nStatus = 0;
        ASSERT_EQ(::waitpid(l_pid, &l_nStatus, 0), l_pid);
        EXPECT_TRUE(WIFEXITED(l_nStatus));
        EXPECT_EQ(WEXITSTATUS(l_nStatus), 0);
    }
    DWORD l_nValues = 0;
    HKEY l_h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shared", 0, KEY_READ, &l_h), 0);
    ASSERT_EQ(RegQueryInfoKey(l_h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &l_nValues,
                              nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(l_nValues, static_cast<DWORD>(kProcesses * kValues));
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shared", L"p2_59"), 59);
    RegCloseKey(l_h);
}

} // namespace
