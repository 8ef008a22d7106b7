/*
 * Holds the registry calls to the behaviour Windows programs rely on: dispositions, sizes,
 * enumeration order, error codes, access rights, security descriptors and volatile keys. A test
 * begins with its own TestMachine, makes the keys it needs through Create, and then works on the
 * returned handles with the small read and write helpers or with direct calls. Many checks concern
 * failing calls, so the helpers for writing return the status instead of testing it. Handles are
 * closed by the test that opened them.
 */
#include "win/registry/Registry.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/process/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace win;

// The path may be relative to an open key. The disposition may be left out, and then a null
// pointer is passed on. The caller closes the handle.
HKEY Create(HKEY p_hRoot, const wchar_t* p_pszPath, DWORD* p_pdwDisposition = nullptr) {
    HKEY l_h = nullptr;
    EXPECT_EQ(RegCreateKeyEx(p_hRoot, p_pszPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &l_h,
                             p_pdwDisposition),
              0)
        << p_pszPath;
    return l_h;
}

// Other string types share the layout, so only the type number changes. The status is returned
// because some tests expect the write to fail.
LSTATUS SetSz(HKEY p_h, const wchar_t* p_pszName, const std::wstring& p_strValue,
              DWORD p_dwType = REG_SZ) {
    // The size is in bytes and includes the terminator: "text" is 5 * sizeof(wchar_t).
    return RegSetValueEx(p_h, p_pszName, 0, p_dwType,
                         reinterpret_cast<const BYTE*>(p_strValue.c_str()),
                         static_cast<DWORD>((p_strValue.size() + 1) * sizeof(wchar_t)));
}

std::wstring GetSz(HKEY p_h, const wchar_t* p_pszName) {
    wchar_t l_sz[256] = {};
    DWORD l_cb = sizeof l_sz, l_dwType = 0;
    // Every failure reads as "<missing>", also a deleted key or a text too long for the buffer.
    // The type is fetched but not judged.
    if (RegQueryValueEx(p_h, p_pszName, nullptr, &l_dwType, reinterpret_cast<BYTE*>(l_sz), &l_cb))
        return L"<missing>";
    return l_sz;
}

std::vector<std::wstring> SubkeyNames(HKEY p_h) {
    std::vector<std::wstring> l_names;
    wchar_t l_sz[256];
    // The index rises until a call fails. Key names have at most 255 characters, so with the
    // terminator they fit and the end of the list is what stops the loop.
    for (DWORD l_i = 0;; ++l_i) {
        DWORD l_cch = 256;
        if (RegEnumKeyEx(p_h, l_i, l_sz, &l_cch, nullptr, nullptr, nullptr, nullptr)) break;
        l_names.emplace_back(l_sz, l_cch);
    }
    return l_names;
}

std::vector<std::wstring> ValueNames(HKEY p_h) {
    std::vector<std::wstring> l_names;
    wchar_t l_sz[256];
    for (DWORD l_i = 0;; ++l_i) {
        // Capacity going in, length coming out; left alone, the last name's length would be the
        // next call's capacity.
        DWORD l_cch = 256;
        if (RegEnumValue(p_h, l_i, l_sz, &l_cch, nullptr, nullptr, nullptr, nullptr)) break;
        l_names.emplace_back(l_sz, l_cch);
    }
    return l_names;
}

TEST(Registry, CreateGivesDispositionAndNamesKeepTheirCase) {
    qvtest::TestMachine l_machine;
    DWORD l_dwDisp = 0;
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tolvek\\Line", &l_dwDisp);
    EXPECT_EQ(l_dwDisp, REG_CREATED_NEW_KEY);
    RegCloseKey(l_h);
    // Other case and a trailing backslash still name the same key.
    l_h = Create(HKEY_LOCAL_MACHINE, L"software\\TOLVEK\\line\\", &l_dwDisp);
    EXPECT_EQ(l_dwDisp, REG_OPENED_EXISTING_KEY);
    RegCloseKey(l_h);

    HKEY l_hSoftware = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &l_hSoftware), 0);
    // Two of the keys are there from the start; the third shows the spelling of its creation, not
    // that of the second call.
    EXPECT_EQ(SubkeyNames(l_hSoftware),
              (std::vector<std::wstring>{L"Classes", L"Microsoft", L"Tolvek"}));
    RegCloseKey(l_hSoftware);

    // Starts as non-null so that the check below proves the failed open cleared it.
    HKEY l_hMissing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nope", 0, KEY_READ, &l_hMissing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(l_hMissing, nullptr);
    // A leading backslash is a malformed path, which is told apart from a key that is not there.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"\\SOFTWARE", 0, KEY_READ, &l_hMissing),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345678)), ERROR_INVALID_HANDLE);
}

TEST(Registry, ValuesRoundTripWithWindowsSizes) {
    qvtest::TestMachine l_machine;
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Values");
    const DWORD l_dw = 0x12345678;
    const BYTE l_bin[] = {1, 2, 3, 0, 5, 6};
    // The literal adds a last zero of its own: "one", zero, "two", zero and that one make 9
    // characters, the closing empty string included.
    const wchar_t l_multi[] = L"one\0two\0";
    ASSERT_EQ(SetSz(l_h, L"Sz", L"text"), 0);
    // Stored and read back as written; the variable is not expanded.
    ASSERT_EQ(SetSz(l_h, L"Expand", L"%windir%\\x", REG_EXPAND_SZ), 0);
    ASSERT_EQ(RegSetValueEx(l_h, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(l_multi),
                            sizeof l_multi),
              0);
    ASSERT_EQ(RegSetValueEx(l_h, L"Bin", 0, REG_BINARY, l_bin, sizeof l_bin), 0);
    ASSERT_EQ(RegSetValueEx(l_h, L"Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&l_dw), 4),
              0);

    // Some names are in another case than they were written with, so the lookup has to ignore it.
    // Sizes are in bytes with the terminator: the expandable text has 10 characters, so 11 are
    // counted.
    struct Case {
        const wchar_t* pszName;
        DWORD dwType;
        const void* pData;
        DWORD cb;
    };
    const std::wstring l_strExpand = L"%windir%\\x";
    const Case l_cases[] = {
        {L"sz", REG_SZ, L"text", 5 * sizeof(wchar_t)},
        {L"EXPAND", REG_EXPAND_SZ, l_strExpand.c_str(), 11 * sizeof(wchar_t)},
        {L"Multi", REG_MULTI_SZ, l_multi, sizeof l_multi},
        {L"Bin", REG_BINARY, l_bin, sizeof l_bin},
        {L"Dword", REG_DWORD, &l_dw, 4},
    };
    for (const auto& c : l_cases) {
        DWORD l_dwType = 0, l_cb = 0;
        // A null buffer asks for the size; one byte short is ERROR_MORE_DATA with the size.
        ASSERT_EQ(RegQueryValueEx(l_h, c.pszName, nullptr, &l_dwType, nullptr, &l_cb), 0);
        EXPECT_EQ(l_dwType, c.dwType);
        EXPECT_EQ(l_cb, c.cb);
        // Eight bytes more than needed, so the last query must lower the size from the capacity to
        // the real length.
        std::vector<BYTE> l_buf(c.cb + 8, 0xEE);
        // For the DWORD this offers 3 bytes; the call fails and still reports 4.
        l_cb = c.cb - 1;
        EXPECT_EQ(RegQueryValueEx(l_h, c.pszName, nullptr, nullptr, l_buf.data(), &l_cb),
                  ERROR_MORE_DATA);
        EXPECT_EQ(l_cb, c.cb);
        l_cb = static_cast<DWORD>(l_buf.size());
        ASSERT_EQ(RegQueryValueEx(l_h, c.pszName, nullptr, nullptr, l_buf.data(), &l_cb), 0);
        EXPECT_EQ(l_cb, c.cb);
        EXPECT_EQ(std::memcmp(l_buf.data(), c.pData, c.cb), 0) << c.pszName;
    }
    EXPECT_EQ(RegQueryValueEx(l_h, L"Nope", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // Deleting ignores case too, so the second call finds nothing under the other spelling.
    EXPECT_EQ(RegDeleteValue(l_h, L"BIN"), 0);
    EXPECT_EQ(RegDeleteValue(l_h, L"Bin"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(l_h);
}

TEST(Registry, SubkeysEnumerateSortedValuesInTheirOrder) {
    qvtest::TestMachine l_machine;
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Order");
    for (const wchar_t* l_psz : {L"beta", L"Alpha", L"gamma", L"Delta"})
        RegCloseKey(Create(l_h, l_psz));
    for (const wchar_t* l_psz : {L"z", L"A", L"m"}) ASSERT_EQ(SetSz(l_h, l_psz, L"1"), 0);
    ASSERT_EQ(SetSz(l_h, L"Z", L"2"), 0); // a rewrite keeps the value's place and name
    // Sorted without regard to case. By character code, "Delta" would come before "beta".
    EXPECT_EQ(SubkeyNames(l_h), (std::vector<std::wstring>{L"Alpha", L"beta", L"Delta", L"gamma"}));
    EXPECT_EQ(ValueNames(l_h), (std::vector<std::wstring>{L"z", L"A", L"m"}));
    EXPECT_EQ(GetSz(l_h, L"z"), L"2");

    DWORD l_nSubkeys = 0, l_nValues = 0, l_nMaxSub = 0, l_nMaxName = 0, l_nMaxData = 0;
    ASSERT_EQ(RegQueryInfoKey(l_h, nullptr, nullptr, nullptr, &l_nSubkeys, &l_nMaxSub, nullptr,
                              &l_nValues, &l_nMaxName, &l_nMaxData, nullptr, nullptr),
              0);
    // Name lengths are in characters without the terminator, 5 for "Alpha"; data length is in
    // bytes with it, so "1" counts as two characters.
    EXPECT_EQ(l_nSubkeys, 4u);
    EXPECT_EQ(l_nMaxSub, 5u);
    EXPECT_EQ(l_nValues, 3u);
    EXPECT_EQ(l_nMaxName, 1u);
    EXPECT_EQ(l_nMaxData, 2 * sizeof(wchar_t));

    // Too short for "Alpha", which needs 6 with its terminator.
    wchar_t l_szShort[3];
    DWORD l_cch = 3;
    EXPECT_EQ(RegEnumKeyEx(l_h, 0, l_szShort, &l_cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // Set again because the failed call may have changed it. Index 4 is past the last of four
    // subkeys, and the end is reported although the buffer is short.
    l_cch = 3;
    EXPECT_EQ(RegEnumKeyEx(l_h, 4, l_szShort, &l_cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(l_h);
}

TEST(Registry, HandleOfADeletedKeyFailsWithKeyDeleted) {
    qvtest::TestMachine l_machine;
    // Creates the missing parent along with the child.
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Gone\\Child");
    ASSERT_EQ(SetSz(l_h, L"v", L"1"), 0);
    HKEY l_hParent = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Gone");
    // RegDeleteKey refuses a key that has subkeys; RegDeleteTree takes them along.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Gone"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Gone"), 0);

    EXPECT_EQ(RegQueryValueEx(l_h, L"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(SetSz(l_h, L"v", L"2"), ERROR_KEY_DELETED);
    // The parent's handle is dead as well, so nothing can be created below it.
    HKEY l_hSub = nullptr;
    EXPECT_EQ(
        RegCreateKeyEx(l_hParent, L"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &l_hSub, nullptr),
        ERROR_KEY_DELETED);
    // Made again, the key is a new one: the old handle stays dead.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Gone\\Child"));
    EXPECT_EQ(RegQueryValueEx(l_h, L"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // A dead handle still has to be closed, and closing it succeeds.
    EXPECT_EQ(RegCloseKey(l_h), 0);
    EXPECT_EQ(RegCloseKey(l_hParent), 0);
}

TEST(Registry, ConnectOnlyToTheLocalComputer) {
    qvtest::TestMachine l_machine;
    struct Case {
        const wchar_t* pszMachine;
        HKEY hRoot;
        LSTATUS nExpected;
    };
    // A null name means this computer, and its own name works in any case, with or without the two
    // backslashes. The per-user roots are refused once a computer is named, even this one.
    const Case l_cases[] = {
        {nullptr, HKEY_LOCAL_MACHINE, 0},
        {L"QVTEST", HKEY_LOCAL_MACHINE, 0},
        {L"\\\\qvtest", HKEY_USERS, 0},
        {nullptr, HKEY_CURRENT_USER, 0},
        {L"QVTEST", HKEY_CURRENT_USER, ERROR_INVALID_HANDLE},
        {L"\\\\QVTEST", HKEY_CLASSES_ROOT, ERROR_INVALID_HANDLE},
        {L"OTHERPC", HKEY_LOCAL_MACHINE, ERROR_BAD_NETPATH},
        {nullptr, HKEY_DYN_DATA, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : l_cases) {
        HKEY l_h = nullptr;
        EXPECT_EQ(RegConnectRegistry(c.pszMachine, c.hRoot, &l_h), c.nExpected)
            << (c.pszMachine ? c.pszMachine : L"(null)");
        // A handle is given exactly when the call succeeds.
        EXPECT_EQ(l_h == nullptr, c.nExpected != 0);
        if (l_h) {
            EXPECT_EQ(RegCloseKey(l_h), 0);
        }
    }
}

// Nothing is created beforehand; these keys must come with the machine. The empty path opens the
// root itself.
TEST(Registry, AFreshMachineHasTheKeysWindowsAlwaysHas) {
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-7-7-7\n");
    struct Case {
        HKEY hRoot;
        const wchar_t* pszPath;
    };
    const Case l_cases[] = {
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services"},
        {HKEY_LOCAL_MACHINE, L"SAM"},
        {HKEY_CURRENT_CONFIG, L"Software"},
        {HKEY_CURRENT_CONFIG, L"System"},
        {HKEY_USERS, L".DEFAULT"},
        {HKEY_USERS, L"S-1-5-18"},
        {HKEY_CURRENT_USER, L"Software\\Classes"},
        {HKEY_CLASSES_ROOT, L""},
    };
    for (const auto& c : l_cases) {
        HKEY l_h = nullptr;
        EXPECT_EQ(RegOpenKeyEx(c.hRoot, c.pszPath, 0, KEY_READ, &l_h), 0) << c.pszPath;
        RegCloseKey(l_h);
    }
}

TEST(Registry, CurrentUserIsTheUsersKeyOfTheUser) {
    // The account of [Machine] UserName is made at first use, with the next RID.
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-7-7-7\n");
    // Written through one root and read through the other, which shows both lead to one key. RID
    // 1000 is the one expected for the first account.
    HKEY l_h = Create(HKEY_CURRENT_USER, L"Software\\Tolvek");
    ASSERT_EQ(SetSz(l_h, L"Restart", L"1"), 0);
    RegCloseKey(l_h);
    ASSERT_EQ(RegOpenKeyEx(HKEY_USERS, L"S-1-5-21-7-7-7-1000\\Software\\Tolvek", 0, KEY_READ, &l_h),
              0);
    EXPECT_EQ(GetSz(l_h, L"Restart"), L"1");
    RegCloseKey(l_h);
}

TEST(Registry, AccessOfTheHandleIsEnforced) {
    qvtest::TestMachine l_machine;
    // Made beforehand, since opening does not create a key.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ro"));
    HKEY l_h = nullptr;
    // The rights are fixed by this open. Create had full access to the same key, so the refusals
    // below come from the handle and not from the key.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ro", 0, KEY_READ, &l_h), 0);
    EXPECT_EQ(SetSz(l_h, L"v", L"1"), ERROR_ACCESS_DENIED);
    HKEY l_hSub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(l_h, L"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &l_hSub, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(l_h);
}

TEST(Registry, SecurityDescriptorIsStoredByParts) {
    qvtest::TestMachine l_machine;
    HKEY l_h = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Secured");
    // Self-relative: header, owner S-1-5-32-544, a DACL of no entries.
    std::vector<BYTE> l_sd = {1, 0,  0x04, 0x80, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                              0, 36, 0,    0,    0,  1, 2, 0, 0, 0, 0, 0, 5, 32, 0,
                              0, 0,  0x20, 2,    0,  0, 2, 0, 8, 0, 0, 0, 0, 0};
    ASSERT_EQ(
        RegSetKeySecurity(l_h, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, l_sd.data()),
        0);
    // Too small on purpose: the call must fail and report the size needed, 20 bytes of header and
    // 8 of DACL.
    DWORD l_cb = 4;
    std::vector<BYTE> l_out(64);
    EXPECT_EQ(RegGetKeySecurity(l_h, DACL_SECURITY_INFORMATION, l_out.data(), &l_cb),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(l_cb, 28u); // header and the DACL alone
    l_cb = static_cast<DWORD>(l_out.size());
    ASSERT_EQ(RegGetKeySecurity(l_h, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                l_out.data(), &l_cb),
              0);
    // With both parts it is 20 + 16 + 8 = 44 bytes, laid out just as they were set.
    ASSERT_EQ(l_cb, l_sd.size());
    EXPECT_EQ(std::memcmp(l_out.data(), l_sd.data(), l_sd.size()), 0);
    RegCloseKey(l_h);

    // Given at creation, the descriptor is the new key's.
    SECURITY_ATTRIBUTES l_sa;
    l_sa.lpSecurityDescriptor = l_sd.data();
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Secured\\Child", 0, nullptr, 0,
                             KEY_ALL_ACCESS, &l_sa, &l_h, nullptr),
              0);
    // Holds the size of the last answer by now, so the full capacity is set again.
    l_cb = static_cast<DWORD>(l_out.size());
    ASSERT_EQ(RegGetKeySecurity(l_h, OWNER_SECURITY_INFORMATION, l_out.data(), &l_cb), 0);
    EXPECT_EQ(l_cb, 36u); // header and owner
    RegCloseKey(l_h);
}

} // namespace

namespace {

TEST(Registry, VolatileKeysGoAtBoot) {
    qvtest::TestMachine l_machine;
    HKEY l_h = nullptr;
    // A volatile key lives only until the next boot.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Session", 0, nullptr,
                             REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &l_h, nullptr),
              0);
    HKEY l_hSub = nullptr;
    // A lasting key below it would lose its parent at boot, so it is refused.
    EXPECT_EQ(
        RegCreateKeyEx(l_h, L"Lasting", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &l_hSub, nullptr),
        ERROR_CHILD_MUST_BE_VOLATILE);
    RegCloseKey(l_h);
    // An ordinary key beside it, to show that the reset drops volatile keys and not everything.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept"));
    ASSERT_EQ(registry::ResetForBoot(), 0u);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Session", 0, KEY_READ, &l_h),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept", 0, KEY_READ, &l_h), 0);
    RegCloseKey(l_h);
}

} // namespace
