/*
 * Checks how version records are read from files and how strings are loaded from a table, against
 * a simulated machine. The version test follows the usual three calls, size, data, then query by
 * path, so a failure at each step shows up as its own marker text. It covers the program itself,
 * written files that carry a record or lack one, and a copy. The string test sets its own table
 * first and then loads from it.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <vector>

using namespace win;

namespace {

std::wstring FileVersion(const wchar_t* p_pszFile) {
    DWORD l_dwHandle = 0;
    DWORD l_n = GetFileVersionInfoSize(p_pszFile, &l_dwHandle);
    if (!l_n) return L"<none>";
    std::vector<unsigned char> l_data(l_n);
    if (!GetFileVersionInfo(p_pszFile, l_dwHandle, l_n, l_data.data())) return L"<error>";
    void* l_p = nullptr;
    UINT l_len = 0;
    if (!VerQueryValue(l_data.data(), L"\\StringFileInfo\\040904b0\\FileVersion", &l_p, &l_len))
        return L"<no entry>";
    return static_cast<wchar_t*>(l_p);
}

} // namespace

TEST(Resources, VersionRecordsOfTheProgramAndOfFilesThatCarryOne) {
    qvtest::TestMachine l_machine;
    EXPECT_EQ(FileVersion(L"c:\\quovane\\QUOVANE.EXE"), text::Utf8ToWide(QUOVANE_TEST_VERSION));
    // The explicit length 10 keeps the two NUL bytes; without it the string would end after "MZ".
    l_machine.WriteFile(L"C:\\Drivers\\touch.sys",
                        std::string("MZ\0\0binary", 10) +
                            "VS_VERSION_INFO: FileVersion=6.1.7601.17514; ProductName=Touch\n");
    EXPECT_EQ(FileVersion(L"C:\\Drivers\\touch.sys"), L"6.1.7601.17514");
    ASSERT_TRUE(CopyFile(L"C:\\Drivers\\touch.sys", L"D:\\touch.sys", FALSE));
    EXPECT_EQ(FileVersion(L"D:\\touch.sys"), L"6.1.7601.17514");

    DWORD l_dwHandle = 0;
    std::vector<unsigned char> l_data(GetFileVersionInfoSize(L"D:\\touch.sys", &l_dwHandle));
    ASSERT_TRUE(
        GetFileVersionInfo(L"D:\\touch.sys", 0, static_cast<DWORD>(l_data.size()), l_data.data()));
    void* l_p = nullptr;
    UINT l_len = 0;
    ASSERT_TRUE(VerQueryValue(l_data.data(), L"\\", &l_p, &l_len));
    auto* l_pFixed = static_cast<VS_FIXEDFILEINFO*>(l_p);
    // Two 16-bit numbers share each DWORD: 6.1 packs to 0x00060001, and 7601.17514 fills the low
    // one the same way.
    EXPECT_EQ(l_pFixed->dwFileVersionMS, (6u << 16) | 1u);
    EXPECT_EQ(l_pFixed->dwFileVersionLS, (7601u << 16) | 17514u);
    EXPECT_FALSE(
        VerQueryValue(l_data.data(), L"\\StringFileInfo\\040904b0\\CompanyName", &l_p, &l_len));

    l_machine.WriteFile(L"C:\\plain.txt", "no record here");
    EXPECT_EQ(FileVersion(L"C:\\plain.txt"), L"<none>");
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FileVersion(L"C:\\missing.dll"), L"<none>");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Resources, LoadStringCutsToTheBuffer) {
    SetStringTable({{101, L"Another instance of Quovane is already active!"}});
    // Eight characters leave room for seven and the terminator, so the text is cut after "Another"
    // and 7 is returned.
    wchar_t l_sz[8];
    EXPECT_EQ(LoadString(nullptr, 101, l_sz, 8), 7);
    EXPECT_STREQ(l_sz, L"Another");
    EXPECT_EQ(LoadString(nullptr, 999, l_sz, 8), 0);
}
