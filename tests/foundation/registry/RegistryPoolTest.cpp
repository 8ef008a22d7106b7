/*
 * Checks registry access at three levels: the RegRead and RegWrite functions, the shared pool of
 * open keys, and the CRegistry object that holds one key. The tests write through one level and
 * often read back through another, so that stale handles, lost letter case or half-done work show
 * up. A TestMachine made at the start of a test gives it a registry of its own, whereas the pool
 * is a single shared instance. The last part tests the pool template by itself, with an entry type
 * whose closing can be made to throw.
 */
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/KeyNameToHkey.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/registry/RegistryValues.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using win::DWORD;

const std::wstring kHklm = L"HKEY_LOCAL_MACHINE";

// Asks the registry directly and not through the pool, so the check adds no entry there. Opening
// creates nothing, and a result other than 0 means that the key could not be opened.
bool KeyExists(const wchar_t* p_pszPath) {
    win::HKEY l_h = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, p_pszPath, 0, win::KEY_READ, &l_h)) return false;
    win::RegCloseKey(l_h);
    return true;
}

TEST(KeyNameToHkey, KnowsThePredefinedNamesWithCase) {
    struct Case {
        const wchar_t* pszName;
        win::HKEY hExpected;
    };
    // The match is exact: lower case, the short form and an empty name all give a null handle.
    const Case l_cases[] = {
        {L"HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
        {L"HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
        {L"HKEY_PERFORMANCE_DATA", win::HKEY_PERFORMANCE_DATA},
        {L"HKEY_USERS", win::HKEY_USERS},
        {L"HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
        {L"HKEY_CURRENT_CONFIG", win::HKEY_CURRENT_CONFIG},
        {L"HKEY_DYN_DATA", win::HKEY_DYN_DATA},
        {L"hkey_local_machine", nullptr},
        {L"HKLM", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : l_cases) EXPECT_EQ(KeyNameToHkey(c.pszName), c.hExpected) << c.pszName;
}

TEST(RegistryPool, OneEntryForTwoLetterCases) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(RegWriteDword(kHklm, L"SOFTWARE\\Tolvek\\Pool", L"x", 1));
    QVRegistryPool& l_pool = QVRegistryPool::Instance();
    CRegistry* l_pFirst = l_pool.GetKey(kHklm, L"SOFTWARE\\Tolvek\\Pool", win::KEY_READ);
    // Counts are compared with each other and not with a fixed number, because the pool is shared
    // and the write above may have left entries in it.
    size_t l_nCount = l_pool.GetCount();
    // KeyNameToHkey refuses the lower-case root name, yet the pool accepts it, so the pool must
    // bring names to one case before it looks them up.
    CRegistry* l_pSecond =
        l_pool.GetKey(L"hkey_local_machine", L"software\\TOLVEK\\pool", win::KEY_READ);
    ASSERT_NE(l_pFirst, nullptr);
    EXPECT_EQ(l_pFirst, l_pSecond);
    EXPECT_EQ(l_pool.GetCount(), l_nCount);
    // The entry carries the key name in upper case, whichever spelling asked for it first.
    EXPECT_EQ(l_pFirst->GetKeyName(), L"SOFTWARE\\TOLVEK\\POOL");
    // Other access is another entry.
    EXPECT_NE(l_pool.GetKey(kHklm, L"SOFTWARE\\Tolvek\\Pool", win::KEY_ALL_ACCESS), l_pFirst);
    // An unknown root gives a null pointer, which callers of GetKey have to expect.
    EXPECT_EQ(l_pool.GetKey(L"HKEY_NOWHERE", L"SOFTWARE", win::KEY_READ), nullptr);
}

TEST(RegistryPool, WriteCreatesMissingKeysReadCreatesNothing) {
    qvtest::TestMachine l_machine;
    std::wstring l_str = L"unchanged";
    // A failed read reports false and leaves the caller's string as it was, so a default put there
    // beforehand survives.
    EXPECT_FALSE(RegReadString(kHklm, L"SOFTWARE\\Beckhoff\\TwinCAT\\System", L"Name", l_str));
    EXPECT_EQ(l_str, L"unchanged");
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Beckhoff"));

    ASSERT_TRUE(RegWriteString(kHklm, L"SOFTWARE\\Beckhoff\\TwinCAT\\System", L"Name", L"PLC"));
    ASSERT_TRUE(RegReadString(kHklm, L"software\\beckhoff\\twincat\\system", L"Name", l_str));
    EXPECT_EQ(l_str, L"PLC");
    // The keys keep the case they were written with.
    win::HKEY l_h = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, win::KEY_READ, &l_h), 0);
    wchar_t l_szName[64];
    DWORD l_cch = 64;
    // Index 0 is the first subkey of SOFTWARE, and on this new machine the write above made the
    // only one expected there. The length passed in is the buffer's size in characters, 64.
    ASSERT_EQ(win::RegEnumKeyEx(l_h, 0, l_szName, &l_cch, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::wstring(l_szName), L"Beckhoff");
    win::RegCloseKey(l_h);
    // A subkey of one element is made as well.
    ASSERT_TRUE(RegWriteDword(L"HKEY_CURRENT_USER", L"Tolvek", L"Count", 7));
    win::DWORD l_dw = 0;
    ASSERT_TRUE(RegReadDword(L"HKEY_CURRENT_USER", L"TOLVEK", L"Count", l_dw));
    EXPECT_EQ(l_dw, 7u);
}

TEST(RegistryPool, ValueFunctionsOfEachType) {
    qvtest::TestMachine l_machine;
    const std::wstring l_strKey = L"SOFTWARE\\Tolvek\\Types";
    const std::vector<win::BYTE> l_ams = {10, 10, 10, 1, 1, 1};
    ASSERT_TRUE(RegWriteBinary(kHklm, l_strKey, L"AmsNetId", l_ams));
    ASSERT_TRUE(RegWriteDword(kHklm, l_strKey, L"Build", 4024));
    ASSERT_TRUE(RegWriteMultiString(kHklm, l_strKey, L"IPAddress", {L"a", L"b", L"c"}));

    // Binary reads append as well: the one byte already here stays in front of the six that are
    // read, which makes 7. The failed read after it must leave those 7 alone.
    std::vector<win::BYTE> l_bytes = {0xFF};
    EXPECT_TRUE(RegReadBinary(kHklm, l_strKey, L"AmsNetId", l_bytes));
    EXPECT_EQ(l_bytes, (std::vector<win::BYTE>{0xFF, 10, 10, 10, 1, 1, 1}));
    EXPECT_FALSE(RegReadBinary(kHklm, l_strKey, L"Nope", l_bytes));
    EXPECT_EQ(l_bytes.size(), 7u);
    DWORD l_dw = 0;
    // Value names are found whatever their case: it was written as "Build".
    EXPECT_TRUE(RegReadDword(kHklm, l_strKey, L"build", l_dw));
    EXPECT_EQ(l_dw, 4024u);

    // Multi-strings append to what the array holds.
    std::vector<std::wstring> l_strings = {L"x", L"y"};
    EXPECT_TRUE(RegReadMultiString(kHklm, l_strKey, L"IPAddress", l_strings));
    EXPECT_EQ(l_strings, (std::vector<std::wstring>{L"x", L"y", L"a", L"b", L"c"}));
    l_strings = {L"x", L"y"};
    EXPECT_FALSE(RegReadMultiString(kHklm, l_strKey, L"Missing", l_strings));
    EXPECT_EQ(l_strings.size(), 2u);
}

TEST(CRegistry, StringValuesUpTo1023Characters) {
    qvtest::TestMachine l_machine;
    CRegistry l_reg;
    ASSERT_TRUE(l_reg.Connect(win::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(l_reg.Create(L"SOFTWARE\\Tolvek\\Long"));
    // With its terminator this string takes 1024 characters and is the longest that can be read
    // back. One more character can still be written, but reading it fails with ERROR_MORE_DATA.
    ASSERT_TRUE(l_reg.SetStringValue(L"fits", std::wstring(1023, L'x')));
    ASSERT_TRUE(l_reg.SetStringValue(L"long", std::wstring(1024, L'y')));
    std::wstring l_str = L"old";
    EXPECT_TRUE(l_reg.GetStringValue(L"fits", l_str));
    EXPECT_EQ(l_str, std::wstring(1023, L'x'));
    EXPECT_FALSE(l_reg.GetStringValue(L"long", l_str));
    EXPECT_EQ(l_reg.GetErrorCode(), static_cast<win::LONG>(win::ERROR_MORE_DATA));
    // Unlike RegReadString with a missing key, this failed read empties the string; the text of
    // the previous read is gone.
    EXPECT_TRUE(l_str.empty());
    EXPECT_FALSE(l_reg.GetStringValue(nullptr, l_str));
    EXPECT_EQ(l_reg.GetErrorCode(), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
}

TEST(CRegistry, ConnectPerUserRootsOnlyLocally) {
    qvtest::TestMachine l_machine;
    CRegistry l_remote;
    // QVTEST is this machine's own name, as the check of GetMachineName below shows. Naming a
    // machine at all is thus enough for HKEY_CURRENT_USER to be refused, while HKEY_LOCAL_MACHINE
    // accepts the same name.
    EXPECT_FALSE(l_remote.Connect(win::HKEY_CURRENT_USER, L"QVTEST"));
    EXPECT_EQ(l_remote.GetErrorCode(), static_cast<win::LONG>(win::ERROR_INVALID_HANDLE));
    CRegistry l_local;
    ASSERT_TRUE(l_local.Connect(win::HKEY_CURRENT_USER));
    EXPECT_EQ(l_local.GetRootName(), L"HKEY_CURRENT_USER");
    EXPECT_EQ(l_local.GetMachineName(), L"QVTEST");
    EXPECT_TRUE(l_local.Create(L"Software\\Tolvek"));
    CRegistry l_machineRoot;
    EXPECT_TRUE(l_machineRoot.Connect(win::HKEY_LOCAL_MACHINE, L"QVTEST"));
}

TEST(CRegistry, DeleteKeyRefusesAnEmptyLastElement) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(RegWriteDword(kHklm, L"SOFTWARE\\Tolvek\\Line\\Axis", L"n", 1));
    CRegistry l_reg;
    ASSERT_TRUE(l_reg.Connect(win::HKEY_LOCAL_MACHINE));
    // An empty path and a path that ends in a backslash name no key to delete. They must fail
    // without touching the keys in front of the backslash.
    for (const wchar_t* l_psz : {L"", L"SOFTWARE\\Tolvek\\", L"SOFTWARE\\"}) {
        EXPECT_FALSE(l_reg.DeleteKey(l_psz)) << l_psz;
        EXPECT_EQ(l_reg.GetErrorCode(), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(KeyExists(L"SOFTWARE\\Tolvek\\Line\\Axis"));
    // The key goes together with its subkey Axis, while its parent Tolvek stays.
    EXPECT_TRUE(l_reg.DeleteKey(L"SOFTWARE\\Tolvek\\Line"));
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Tolvek\\Line"));
    EXPECT_TRUE(KeyExists(L"SOFTWARE\\Tolvek"));
    // Without "\": a subkey of the current key.
    ASSERT_TRUE(l_reg.Open(L"SOFTWARE"));
    EXPECT_TRUE(l_reg.DeleteKey(L"Tolvek"));
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Tolvek"));
}

TEST(RegistryPool, KeyDeletedAndMadeAgainIsOpenedAfresh) {
    qvtest::TestMachine l_machine;
    const std::wstring l_strKey = L"SOFTWARE\\Tolvek\\Restored";
    ASSERT_TRUE(RegWriteDword(kHklm, l_strKey, L"n", 1));
    DWORD l_dw = 0;
    ASSERT_TRUE(RegReadDword(kHklm, l_strKey, L"n", l_dw));
    // A write and a read have both run by now, so the entries that either needs are already
    // counted. Different access means a different entry.
    const size_t l_nCount = QVRegistryPool::Instance().GetCount();

    // What a hive restore does: the key goes and comes back, outside the pool.
    CRegistry l_reg;
    ASSERT_TRUE(l_reg.Connect(win::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(l_reg.DeleteKey(l_strKey.c_str()));
    ASSERT_TRUE(l_reg.Create(l_strKey.c_str()));
    ASSERT_TRUE(l_reg.SetDwordValue(L"n", 2));

    // The pooled entry was opened on the key that has since been deleted. The read has to reach
    // the new key and give 2, not fail or return the old 1.
    EXPECT_TRUE(RegReadDword(kHklm, l_strKey, L"n", l_dw));
    EXPECT_EQ(l_dw, 2u);
    EXPECT_TRUE(RegWriteDword(kHklm, l_strKey, L"n", 3));
    EXPECT_TRUE(RegReadDword(kHklm, l_strKey, L"n", l_dw));
    EXPECT_EQ(l_dw, 3u);
    // The outdated entries were renewed in place; nothing was added beside them.
    EXPECT_EQ(QVRegistryPool::Instance().GetCount(), l_nCount);
}

TEST(CRegistry, SaveAndRestoreEnableTheirPrivileges) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(RegWriteDword(kHklm, L"SOFTWARE\\Tolvek\\Visu", L"Speed", 1));
    CRegistry l_save;
    ASSERT_TRUE(l_save.Connect(win::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(l_save.Open(L"SOFTWARE\\Tolvek\\Visu"));
    ASSERT_TRUE(l_save.SaveKey(L"C:\\Temp\\Visu1.rgs")) << l_save.GetErrorCode();
    // An existing file is not overwritten, so a caller has to remove it or choose another name.
    EXPECT_FALSE(l_save.SaveKey(L"C:\\Temp\\Visu1.rgs"));
    EXPECT_EQ(l_save.GetErrorCode(), static_cast<win::LONG>(win::ERROR_ALREADY_EXISTS));

    // Changes the value after the save, so that reading 1 at the end can only come from the
    // restore.
    ASSERT_TRUE(RegWriteDword(kHklm, L"SOFTWARE\\Tolvek\\Visu", L"Speed", 9));
    CRegistry l_restore;
    ASSERT_TRUE(l_restore.Connect(win::HKEY_LOCAL_MACHINE));
    // The key is opened with full access for the restore, whereas the default access was enough
    // for the save.
    ASSERT_TRUE(l_restore.Open(L"SOFTWARE\\Tolvek\\Visu", win::KEY_ALL_ACCESS));
    ASSERT_TRUE(l_restore.RestoreKey(L"C:\\Temp\\Visu1.rgs")) << l_restore.GetErrorCode();
    DWORD l_dw = 0;
    EXPECT_TRUE(RegReadDword(kHklm, L"SOFTWARE\\Tolvek\\Visu", L"Speed", l_dw));
    EXPECT_EQ(l_dw, 1u);
}

TEST(CRegistry, SaveFailsWhenTheMachineWithholdsTheBackupPrivilege) {
    // The machine's settings withhold the privilege that saving needs. Connect and Open still
    // succeed, so the failure belongs to SaveKey alone, and it must leave no file behind.
    qvtest::TestMachine l_machine("[Privileges]\nWithheld=SeBackupPrivilege\n");
    ASSERT_TRUE(RegWriteDword(kHklm, L"SOFTWARE\\Tolvek\\Visu", L"Speed", 1));
    CRegistry l_save;
    ASSERT_TRUE(l_save.Connect(win::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(l_save.Open(L"SOFTWARE\\Tolvek\\Visu"));
    EXPECT_FALSE(l_save.SaveKey(L"C:\\Temp\\Visu1.rgs"));
    EXPECT_EQ(l_save.GetErrorCode(), static_cast<win::LONG>(win::ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_FALSE(l_machine.Exists(L"C:\\Temp\\Visu1.rgs"));
}

TEST(RegistryPool, WorkerThreadsShareThePool) {
    qvtest::TestMachine l_machine;
    std::atomic<int> l_nFailures{0};
    std::vector<std::thread> l_threads;
    for (int l_t = 0; l_t < 4; ++l_t)
        l_threads.emplace_back([&, l_t] {
            // Four threads share two keys: 0 and 2 use Thread0, 1 and 3 use Thread1. Each has a
            // value name of its own, v0 to v3, so a read must return just what the same thread
            // wrote last.
            const std::wstring l_strKey = L"SOFTWARE\\Tolvek\\Thread" + std::to_wstring(l_t % 2);
            for (DWORD l_i = 0; l_i < 25; ++l_i) {
                DWORD l_dw = 0;
                const std::wstring l_strName = L"v" + std::to_wstring(l_t);
                if (!RegWriteDword(kHklm, l_strKey, l_strName, l_i) ||
                    !RegReadDword(kHklm, l_strKey, l_strName, l_dw) || l_dw != l_i)
                    ++l_nFailures;
            }
        });
    for (auto& l_thread : l_threads) l_thread.join();
    EXPECT_EQ(l_nFailures, 0);
}

// A pool entry that counts its living objects, which lets the tests see whether the pool has
// deleted what it was given.
struct Fragile {
    static int s_nAlive;
    bool m_bThrows = false;
    Fragile() { ++s_nAlive; }
    ~Fragile() { --s_nAlive; }
};
int Fragile::s_nAlive = 0;

} // namespace

// A specialization has to stand in the namespace of its template, which is why the unnamed
// namespace is closed before it and opened again after it.
template <> struct QVPoolTraits<Fragile> {
    static void Close(Fragile& p_entry) {
        if (p_entry.m_bThrows) throw std::logic_error("close failed");
    }
};

namespace {

// Reaches the pool's inner list to add entries directly. The pool owns them from then on and
// deletes them in ClearAll.
class FragilePool : public QVPool<Fragile> {
public:
    void Add(bool p_bThrows) {
        auto* l_p = new Fragile;
        l_p->m_bThrows = p_bThrows;
        m_list.push_back(l_p);
    }
};

TEST(QVPool, ClearAllDeletesEveryEntryThenReportsTheFailure) {
    FragilePool l_pool;
    l_pool.Add(false);
    // The failing entry stands in the middle, so the test shows that the entries on both sides of
    // it are deleted too.
    l_pool.Add(true);
    l_pool.Add(false);
    try {
        l_pool.ClearAll();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& l_e) {
        // Close throws a logic_error saying "close failed", but ClearAll reports a runtime_error
        // with a fixed text. The cause is not passed on to the caller.
        EXPECT_STREQ(l_e.what(), "Unknown exception!");
    }
    EXPECT_EQ(Fragile::s_nAlive, 0);
    l_pool.ClearAll(); // empty now: nothing to report
}

TEST(QVPool, DestructorSwallowsWhatClearAllThrows) {
    {
        FragilePool l_pool;
        l_pool.Add(true);
    } // would end the process through std::terminate if it threw
    // The entry is deleted even though closing it failed and the destructor kept quiet about it.
    EXPECT_EQ(Fragile::s_nAlive, 0);
}

} // namespace
