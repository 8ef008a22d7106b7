#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/net/NetUse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace win;

namespace {

std::wstring Full(const std::wstring& p_str) {
    wchar_t l_sz[MAX_PATH];
    DWORD l_n = GetFullPathName(p_str.c_str(), MAX_PATH, l_sz, nullptr);
    return l_n ? std::wstring(l_sz, l_n) : L"<error " + std::to_wstring(GetLastError()) + L">";
}

} // namespace

TEST(PathMap, ElementsAreFoundWithoutCaseAndNewOnesKeepTheirCase) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Quovane\\Quovane.ini", "[Quovane]\r\n");
    path::Mapped l_m;
    ASSERT_EQ(path::Map(L"C:\\QUOVANE\\quovane.INI", l_m), ERROR_SUCCESS);
    EXPECT_TRUE(l_m.bExists);
    EXPECT_EQ(l_m.strHost, l_machine.HostPath(L"C:\\Quovane\\Quovane.ini"));

    HANDLE l_h =
        CreateFile(L"c:/quovane/NewFile.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    CloseHandle(l_h);
    EXPECT_TRUE(std::filesystem::exists(l_machine.Root() + "/drives/C/Quovane/NewFile.Txt"));
}

struct RefusedCase {
    const wchar_t* path;
    DWORD error;
};
const RefusedCase kRefused[] = {
    {L"\\\\srv\\..\\..\\x", ERROR_BAD_NETPATH},
    {L"C:\\a\0b", ERROR_INVALID_NAME},
    {L"C:\\a|b", ERROR_INVALID_NAME},
    {L"Q:\\x", ERROR_PATH_NOT_FOUND},
    {L"F:\\x", ERROR_NOT_READY},
    {L"\\\\nosrv\\share\\x", ERROR_BAD_NETPATH},
    {L"", ERROR_INVALID_NAME},
    // Device names are no files or folders, in any folder and with any extension.
    {L"C:\\Temp\\NUL", ERROR_FILE_NOT_FOUND},
    {L"C:\\Temp\\con.txt", ERROR_FILE_NOT_FOUND},
    {L"C:\\Temp\\Com9 .log", ERROR_FILE_NOT_FOUND},
    {L"C:\\LPT1\\x", ERROR_PATH_NOT_FOUND},
};

TEST(PathMap, PathsThatLeaveTheRootOrNameNothingAreRefused) {
    qvtest::TestMachine l_machine;
    for (const auto& l_c : kRefused) {
        std::wstring l_str = l_c.path;
        if (l_str == L"C:\\a") continue; // the NUL case, below
        path::Mapped l_m;
        EXPECT_EQ(path::Map(l_str, l_m), l_c.error) << text::WideToUtf8(l_str);
    }
    // The embedded NUL, spelt out: a C string would hide it.
    path::Mapped l_m;
    EXPECT_EQ(path::Map(std::wstring(L"C:\\a\0b", 6), l_m), ERROR_INVALID_NAME);
    // ".." at a drive root stays at that root, inside the drive.
    ASSERT_EQ(path::Map(L"C:\\..\\..\\machine.ini", l_m), ERROR_SUCCESS);
    EXPECT_EQ(l_m.strHost, l_machine.HostPath(L"C:\\machine.ini"));
    EXPECT_FALSE(l_m.bExists);
    // No device name is ever made as a file or folder.
    EXPECT_EQ(
        CreateFile(L"C:\\Temp\\aux.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CreateDirectory(L"C:\\Temp\\prn", nullptr));
    EXPECT_FALSE(l_machine.Exists(L"C:\\Temp\\aux.txt") || l_machine.Exists(L"C:\\Temp\\prn"));
}

TEST(PathMap, HostLinksThatPointOutOfTheRootAreNotFollowed) {
    qvtest::TestMachine l_machine;
    qvtest::TempDir l_outside;
    ASSERT_EQ(::symlink(l_outside.Path().c_str(), (l_machine.Root() + "/drives/C/escape").c_str()),
              0);
    ASSERT_EQ(::symlink((l_machine.Root() + "/drives/D").c_str(),
                        (l_machine.Root() + "/drives/C/toD").c_str()),
              0);
    ASSERT_EQ(::symlink((l_machine.Root() + "/drives/C/Temp").c_str(),
                        (l_machine.Root() + "/drives/C/inside").c_str()),
              0);
    path::Mapped l_m;
    EXPECT_EQ(path::Map(L"C:\\escape\\file.txt", l_m), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFile(L"C:\\escape\\x", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_TRUE(std::filesystem::is_empty(l_outside.Path()));
    EXPECT_EQ(path::Map(L"C:\\toD", l_m), ERROR_ACCESS_DENIED); // another drive is outside C:
    EXPECT_EQ(path::Map(L"C:\\inside", l_m), ERROR_SUCCESS);
    EXPECT_TRUE(l_m.bIsDirectory);
}

struct ChangeCase {
    const char* pszChange;  // run by a shell in the host folder of C:\Data, after a first look-up
    const wchar_t* pszPath; // looked up before and after the change
    DWORD dwError;
    bool bExists;
    const char* pszHost; // below the host folder of C:\Data
};
const ChangeCase kChanges[] = {
    // The folder renamed away and made again: the new one is found.
    {"mv Deep/Er Deep/Old && mkdir Deep/Er && echo new > Deep/Er/FILE.txt",
     L"C:\\DATA\\deep\\ER\\File.TXT", ERROR_SUCCESS, true, "Deep/Er/FILE.txt"},
    // Renamed in its case only.
    {"mv Deep/Er Deep/eR", L"C:\\DATA\\deep\\ER\\File.TXT", ERROR_SUCCESS, true,
     "Deep/eR/file.txt"},
    // Replaced by a link that leads out of the root.
    {"rm -r Deep/Er && ln -s \"$OUTSIDE\" Deep/Er", L"C:\\DATA\\deep\\ER\\File.TXT",
     ERROR_ACCESS_DENIED, false, ""},
    // Moved out of the root whole, its own folder still, and a link left in its place; the
    // same with a folder above it.
    {"mv Deep/Er \"$OUTSIDE/Er\" && ln -s \"$OUTSIDE/Er\" Deep/Er", L"C:\\Data\\Deep\\Er",
     ERROR_ACCESS_DENIED, false, ""},
    {"mv Deep \"$OUTSIDE/Deep\" && ln -s \"$OUTSIDE/Deep\" Deep", L"C:\\Data\\Deep\\Er\\file.txt",
     ERROR_ACCESS_DENIED, false, ""},
    // A name added in another case, and the one looked for taken away.
    {"echo x > Deep/Er/SECOND.txt", L"C:\\data\\DEEP\\er\\second.TXT", ERROR_SUCCESS, true,
     "Deep/Er/SECOND.txt"},
    {"rm Deep/Er/file.txt", L"C:\\DATA\\deep\\ER\\File.TXT", ERROR_SUCCESS, false,
     "Deep/Er/File.TXT"},
    // The same by the names as they stand on the host.
    {"mv Deep/Er Deep/Old && mkdir Deep/Er", L"C:\\Data\\Deep\\Er\\file.txt", ERROR_SUCCESS, false,
     "Deep/Er/file.txt"},
    {"rm -r Deep/Er && ln -s \"$OUTSIDE\" Deep/Er", L"C:\\Data\\Deep\\Er\\file.txt",
     ERROR_ACCESS_DENIED, false, ""},
};

TEST(PathMap, AFolderFoundBeforeIsFoundAfreshWhenAnotherProcessChangesIt) {
    qvtest::TestMachine l_machine;
    qvtest::TempDir l_outside;
    std::ofstream(l_outside.Path() + "/file.txt") << "outside";
    const std::string l_strData = l_machine.HostPath(L"C:\\Data");
    for (const ChangeCase& l_c : kChanges) {
        std::filesystem::remove_all(l_strData);
        l_machine.WriteFile(L"C:\\Data\\Deep\\Er\\file.txt", "old");
        path::Mapped l_m;
        ASSERT_EQ(path::Map(L"C:\\DATA\\deep\\ER\\File.TXT", l_m), ERROR_SUCCESS);
        EXPECT_TRUE(l_m.bExists);
        path::Map(l_c.pszPath, l_m);
        const std::string l_strCommand = "cd '" + l_strData + "' && OUTSIDE='" + l_outside.Path() +
                                         "' sh -c '" + l_c.pszChange + "'";
        ASSERT_EQ(std::system(l_strCommand.c_str()), 0) << l_c.pszChange;
        EXPECT_EQ(path::Map(l_c.pszPath, l_m), l_c.dwError) << l_c.pszChange;
        if (l_c.dwError != ERROR_SUCCESS) continue;
        EXPECT_EQ(l_m.bExists, l_c.bExists) << l_c.pszChange;
        EXPECT_EQ(l_m.strHost, l_strData + "/" + l_c.pszHost) << l_c.pszChange;
    }
}

// The host may hold folders whose names differ in case alone: each name as given leads to its
// own, also when the other was found before.
TEST(PathMap, FoldersThatDifferInCaseAloneAreEachFoundByTheirName) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Data\\info\\a.ini", "lower");
    l_machine.WriteFile(L"C:\\Data\\Info\\b.ini", "upper");
    const std::string l_strData = l_machine.HostPath(L"C:\\Data");
    const std::pair<const wchar_t*, const char*> kNames[] = {
        {L"C:\\Data\\info\\a.ini", "info/a.ini"},
        {L"C:\\Data\\Info\\b.ini", "Info/b.ini"},
        {L"C:\\Data\\info", "info"},
        {L"C:\\Data\\Info", "Info"},
    };
    for (int l_nRound = 0; l_nRound < 2; ++l_nRound) {
        for (const auto& l_name : kNames) {
            path::Mapped l_m;
            ASSERT_EQ(path::Map(l_name.first, l_m), ERROR_SUCCESS);
            EXPECT_TRUE(l_m.bExists) << l_name.second;
            EXPECT_EQ(l_m.strHost, l_strData + "/" + l_name.second) << l_nRound;
        }
    }
}

TEST(PathMap, ANameMadeInTheClockTickOfTheFoldersLastChangeIsFound) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"C:\\Data");
    const std::string l_strData = l_machine.HostPath(L"C:\\Data");
    // Many changes fall in one tick of the clock the file system stamps folders with; a
    // listing kept from the first would hide the next names.
    for (int l_n = 0; l_n < 200; ++l_n) {
        std::ofstream(l_strData + "/Tick" + std::to_string(l_n) + ".txt") << l_n;
        path::Mapped l_m;
        ASSERT_EQ(path::Map(L"C:\\data\\TICK" + std::to_wstring(l_n) + L".TXT", l_m),
                  ERROR_SUCCESS);
        ASSERT_TRUE(l_m.bExists) << l_n;
    }
}

struct FullCase {
    const wchar_t* in;
    const wchar_t* out;
};
const FullCase kFull[] = {
    {L"C:\\a\\b\\..\\c", L"C:\\a\\c"},
    {L"c:/a/./b/", L"c:\\a\\b\\"}, // the drive letter keeps its case
    {L"file.txt", L"C:\\Quovane\\file.txt"},
    {L"..\\Data", L"C:\\Data"},
    {L"\\Windows", L"C:\\Windows"},
    {L"C:rel", L"C:\\Quovane\\rel"},
    {L"D:rel", L"D:\\rel"},
    {L"\\\\Srv\\Share\\dir\\..\\x", L"\\\\Srv\\Share\\x"},
    {L"C:\\name.", L"C:\\name"},
    {L"C:\\", L"C:\\"},
    // ".." at a root stays at the root.
    {L"C:\\..\\..\\x", L"C:\\x"},
    {L"\\\\Srv\\Share\\..\\x", L"\\\\Srv\\Share\\x"},
    // Only a "." element goes, and only the last element loses its trailing dots and blanks.
    {L"C:\\a.\\b", L"C:\\a.\\b"},
    {L"C:\\a \\.\\b\\.", L"C:\\a \\b"},
    {L"C:\\a\\...\\b", L"C:\\a\\...\\b"},
    // A last element of dots or blanks keeps its separator.
    {L"C:\\dir\\...", L"C:\\dir\\"},
    {L"C:\\dir\\ . ", L"C:\\dir\\"},
    // A server without a share.
    {L"//server/", L"\\\\server\\"},
    {L"\\\\server", L"\\\\server"},
    // Device names name the device.
    {L"C:\\dir\\nul", L"\\\\.\\nul"},
    {L"C:\\dir\\COM1 .txt", L"\\\\.\\COM1"},
    {L"C:\\dir\\com0", L"C:\\dir\\com0"},
    {L"C:\\dir\\null.txt", L"C:\\dir\\null.txt"},
};

TEST(PathMap, FullPathNamesAreFormedAsWindowsFormsThem) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(SetCurrentDirectory(L"C:\\Quovane"));
    for (const auto& l_c : kFull) EXPECT_EQ(Full(l_c.in), l_c.out) << text::WideToUtf8(l_c.in);
}

TEST(PathMap, SharesNeedTheirConnectionWhenMachineIniAsksForALogon) {
    qvtest::TestMachine l_machine("[Share \\\\FILESRV\\Backup]\nUser=backup\nPassword=s3cret\n");
    l_machine.WriteFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", "a");
    l_machine.WriteFile(L"\\\\FILESRV\\Open\\b.txt", "b");
    EXPECT_NE(GetFileAttributes(L"\\\\filesrv\\open\\b.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(L"\\\\FILESRV\\Backup\\m1\\a.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    auto l_use = [](const wchar_t* p_pszUser, const wchar_t* p_pszPassword) {
        USE_INFO_2 l_info{};
        l_info.ui2_remote = const_cast<wchar_t*>(L"\\\\filesrv\\BACKUP");
        l_info.ui2_username = const_cast<wchar_t*>(p_pszUser);
        l_info.ui2_password = const_cast<wchar_t*>(p_pszPassword);
        return NetUseAdd(nullptr, 2, reinterpret_cast<BYTE*>(&l_info), nullptr);
    };
    EXPECT_EQ(l_use(L"backup", L"wrong"), ERROR_LOGON_FAILURE);
    EXPECT_EQ(l_use(L"DOMAIN\\Backup", L"s3cret"), ERROR_SUCCESS);
    EXPECT_NE(GetFileAttributes(L"\\\\FILESRV\\Backup\\m1\\a.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(NetUseDel(nullptr, L"\\\\FILESRV\\Backup", USE_NOFORCE), ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributes(L"\\\\FILESRV\\Backup\\m1\\a.txt"), INVALID_FILE_ATTRIBUTES);
}
