// HKEY_CLASSES_ROOT as Windows shows it: the user's classes merged over the machine's.

#include "win/registry/Registry.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace win;

// The user's half, reached through HKEY_USERS so a test can look at it apart from the machine's.
// The SID must stay the MachineSid of the fixture, S-1-5-21-7-7-7, with RID 1000 after it; if only
// one of them changes, the fixture fills a key the merged view does not read.
const wchar_t kUserClasses[] = L"S-1-5-21-7-7-7-1000\\Software\\Classes";

// The caller owns the returned handle and must close it. A failure is recorded with its path but
// does not stop the test.
HKEY Create(HKEY p_hRoot, const std::wstring& p_strPath) {
    HKEY l_h = nullptr;
    EXPECT_EQ(RegCreateKeyEx(p_hRoot, p_strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &l_h, nullptr),
              0)
        << p_strPath;
    return l_h;
}

// Writes the default value, which is the one with the empty name. The byte count takes in the
// terminator: "txtfile" is 8 characters, so 8 * sizeof(wchar_t).
void SetSz(HKEY p_hRoot, const std::wstring& p_strPath, const std::wstring& p_strValue) {
    HKEY l_h = Create(p_hRoot, p_strPath);
    EXPECT_EQ(RegSetValueEx(l_h, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(p_strValue.c_str()),
                            static_cast<DWORD>((p_strValue.size() + 1) * sizeof(wchar_t))),
              0);
    RegCloseKey(l_h);
}

// The default value of the key, or "<missing>" / "<no key>".
std::wstring GetSz(HKEY p_hRoot, const std::wstring& p_strPath) {
    HKEY l_h = nullptr;
    if (RegOpenKeyEx(p_hRoot, p_strPath.c_str(), 0, KEY_READ, &l_h)) return L"<no key>";
    // Texts must fit in 64 characters with the terminator; a longer one makes the query fail and
    // reads as "<missing>".
    wchar_t l_sz[64] = {};
    DWORD l_cb = sizeof l_sz;
    LSTATUS l_n = RegQueryValueEx(l_h, L"", nullptr, nullptr, reinterpret_cast<BYTE*>(l_sz), &l_cb);
    RegCloseKey(l_h);
    return l_n ? L"<missing>" : l_sz;
}

// A key that cannot be opened gives an empty list, just like a key without subkeys.
std::vector<std::wstring> SubkeyNames(HKEY p_hRoot, const std::wstring& p_strPath) {
    std::vector<std::wstring> l_names;
    HKEY l_h = nullptr;
    if (RegOpenKeyEx(p_hRoot, p_strPath.c_str(), 0, KEY_READ, &l_h)) return l_names;
    wchar_t l_sz[256];
    for (DWORD l_i = 0;; ++l_i) {
        // Capacity going in, length without the terminator coming out, so it is set again for
        // every call.
        DWORD l_cch = 256;
        if (RegEnumKeyEx(l_h, l_i, l_sz, &l_cch, nullptr, nullptr, nullptr, nullptr)) break;
        l_names.emplace_back(l_sz, l_cch);
    }
    // The reported count must agree with the enumeration. The fixture makes four top keys in the
    // two halves, but .txt is shared, so both must say three.
    DWORD l_nSubkeys = 0;
    EXPECT_EQ(RegQueryInfoKey(l_h, nullptr, nullptr, nullptr, &l_nSubkeys, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(l_nSubkeys, l_names.size()) << p_strPath;
    RegCloseKey(l_h);
    return l_names;
}

class ClassesRoot : public ::testing::Test {
protected:
    // The machine is built in the initialiser, before the body makes its first registry call.
    ClassesRoot() : m_machine("[Security]\nMachineSid=S-1-5-21-7-7-7\n") {
        // .txt in both halves, .log only the machine's, .usr only the user's.
        SetSz(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.txt", L"txtfile");
        SetSz(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.txt\\ShellNew", L"machine");
        SetSz(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.log", L"logfile");
        // Same key as the .txt of the next line, since case is ignored. Being created first, this
        // spelling is the one the listing shows.
        SetSz(HKEY_USERS, std::wstring(kUserClasses) + L"\\.TXT", L"usertxt");
        SetSz(HKEY_USERS, std::wstring(kUserClasses) + L"\\.txt\\OpenWith", L"user");
        SetSz(HKEY_USERS, std::wstring(kUserClasses) + L"\\.usr", L"usrfile");
    }
    qvtest::TestMachine m_machine;
};

// ShellNew exists only below the machine's .txt, so the lookup has to fall back for the whole path
// and not stop at the user's .txt.
TEST_F(ClassesRoot, ReadsSeeTheUsersKeysFirst) {
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".txt"), L"usertxt");
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".log"), L"logfile");
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".usr"), L"usrfile");
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".txt\\ShellNew"), L"machine");
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".none"), L"<no key>");
}

TEST_F(ClassesRoot, ListingsShowBothHalvesOnce) {
    EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, L""),
              (std::vector<std::wstring>{L".log", L".TXT", L".usr"}));
    EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, L".txt"),
              (std::vector<std::wstring>{L"OpenWith", L"ShellNew"}));
}

// Writes through the merged view, then reads both halves directly, so a write that landed in the
// wrong half shows up too.
TEST_F(ClassesRoot, WritesGoWhereTheKeyAlreadyIs) {
    SetSz(HKEY_CLASSES_ROOT, L".txt", L"changed");           // both halves: the user's
    SetSz(HKEY_CLASSES_ROOT, L".log", L"changed");           // the machine's only
    SetSz(HKEY_CLASSES_ROOT, L".new", L"made");              // nowhere: the machine's
    SetSz(HKEY_CLASSES_ROOT, L".usr\\shell\\open", L"made"); // below a key only the user has
    SetSz(HKEY_CLASSES_ROOT, L".txt\\ShellNew\\x", L"made"); // below a key only the machine has

    const std::wstring l_strUser = kUserClasses;
    struct Case {
        HKEY hRoot;
        std::wstring strPath;
        const wchar_t* pszValue;
    };
    const Case l_cases[] = {
        {HKEY_USERS, l_strUser + L"\\.txt", L"changed"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.txt", L"txtfile"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.log", L"changed"},
        {HKEY_USERS, l_strUser + L"\\.log", L"<no key>"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.new", L"made"},
        {HKEY_USERS, l_strUser + L"\\.new", L"<no key>"},
        {HKEY_USERS, l_strUser + L"\\.usr\\shell\\open", L"made"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.usr", L"<no key>"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.txt\\ShellNew\\x", L"made"},
    };
    for (const auto& c : l_cases) EXPECT_EQ(GetSz(c.hRoot, c.strPath), c.pszValue) << c.strPath;
}

// The user's .txt has a subkey, so it takes RegDeleteTree; .usr has none and RegDeleteKey is
// enough.
TEST_F(ClassesRoot, DeleteTakesTheKeyTheViewShows) {
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, L".txt"), 0);
    // The user's key is gone; the machine's shows through.
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".txt"), L"txtfile");
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, L".usr"), 0);
    EXPECT_EQ(GetSz(HKEY_CLASSES_ROOT, L".usr"), L"<no key>");
    // An empty path means the root itself, which is refused.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, L""), ERROR_ACCESS_DENIED);
}

} // namespace
