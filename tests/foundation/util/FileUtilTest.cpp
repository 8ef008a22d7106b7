/*
 * Exercises the file helpers: reading text, deleting, reading version entries and replacing a
 * file's contents. Reading reports trouble as an empty string, while WriteFileReplacing returns 0
 * or a Windows error code. The tests work on a simulated machine and look at its files afterwards,
 * so side effects such as leftovers or log lines are checked along with the results.
 */
#include "foundation/util/FileUtil.h"
#include "foundation/log/Log.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Files.h"
#include "win/res/Resources.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

TEST(ReadTextFile, ReadsAnsiAndUtf16WholeUpToTheFirstNul) {
    qvtest::TestMachine l_machine;
    // The literal is split because the "e" would otherwise be read as another hex digit of \xdf.
    // The bytes FC and DF are the ANSI codes of the two special letters.
    l_machine.WriteFile(L"C:\\a.txt", "Gr\xfc\xdf"
                                      "e\r\nline 2");
    l_machine.WriteFile(L"C:\\u.txt", "\xff\xfe" + win::text::WideToUtf16Le(L"M\u00fcller \u65e5"));
    // Has no byte order mark, so the reader must recognise UTF-16 from the contents.
    l_machine.WriteFile(L"C:\\nobom.txt", win::text::WideToUtf16Le(L"plain wide text"));
    // The length is given because the literal would otherwise end at the zero: 6 + 1 + 5 = 12
    // bytes.
    l_machine.WriteFile(L"C:\\zero.txt", std::string("before\0after", 12));
    std::string l_strBig(200000, 'x');
    l_strBig += "END";
    l_machine.WriteFile(L"C:\\big.txt", l_strBig);
    EXPECT_EQ(ReadTextFile(L"C:\\a.txt"), L"Gr\u00fc\u00dfe\r\nline 2");
    EXPECT_EQ(ReadTextFile(L"C:\\u.txt"), L"M\u00fcller \u65e5");
    EXPECT_EQ(ReadTextFile(L"C:\\nobom.txt"), L"plain wide text");
    EXPECT_EQ(ReadTextFile(L"C:\\zero.txt"), L"before");
    std::wstring l_strRead = ReadTextFile(L"C:\\big.txt");
    // 200000 + 3 bytes take several reads of 64 KB, and the END mark shows that the last one
    // arrived.
    EXPECT_EQ(l_strRead.size(), l_strBig.size()) << "the whole file, not its first 64 KB";
    EXPECT_EQ(l_strRead.substr(l_strRead.size() - 3), L"END");
    EXPECT_EQ(ReadTextFile(L"C:\\missing.txt"), L"");
}

TEST(ReadTextFile, RefusesAFileOverTheLimitWithALoggedError) {
    qvtest::TestMachine l_machine;
    win::HANDLE l_h = win::CreateFile(L"C:\\huge.txt", win::GENERIC_WRITE, 0, nullptr,
                                      win::CREATE_NEW, 0, nullptr);
    ASSERT_NE(l_h, win::INVALID_HANDLE_VALUE);
    win::LARGE_INTEGER l_pos;
    // One byte over the limit, the smallest size that must be refused. Moving the end of the file
    // sets the size without writing the data.
    l_pos.QuadPart = static_cast<win::LONGLONG>(kMaxTextFileBytes) + 1;
    ASSERT_TRUE(win::SetFilePointerEx(l_h, l_pos, nullptr, win::FILE_BEGIN));
    ASSERT_TRUE(win::SetEndOfFile(l_h)); // sparse on the host
    // Opened without sharing, so it has to be closed before ReadTextFile can open it.
    win::CloseHandle(l_h);
    auto l_pStream = dbg::LoggerStream::Create(L"Test.log", dbg::LoggerStream::kDefaultMaxSize);
    // The log is redirected only around the call under test and detached before the file is read.
    dbg::LogStreamAccess::Instance().SetStream(l_pStream);
    EXPECT_EQ(ReadTextFile(L"C:\\huge.txt"), L"");
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    EXPECT_NE(l_machine.ReadFile(L"C:\\Temp\\Test.log").find(" ** "), std::string::npos);
    EXPECT_NE(l_machine.ReadFile(L"C:\\Temp\\Test.log").find("too big to read: C:\\huge.txt"),
              std::string::npos);
}

TEST(DeleteFiles, ClearReadOnlyAndKeepTheOtherAttributes) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\ro.txt", "x");
    l_machine.WriteFile(L"C:\\ro2.txt", "x");
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\ro.txt", win::FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\ro2.txt",
                                       win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(ForceDeleteFile(L"C:\\ro.txt"));
    EXPECT_FALSE(l_machine.Exists(L"C:\\ro.txt"));
    // Deleting a file that is already gone counts as a failure here, whereas DeleteFileIfExists
    // accepts a missing file.
    EXPECT_FALSE(ForceDeleteFile(L"C:\\ro.txt"));
    DeleteFileIfExists(L"C:\\ro2.txt");
    EXPECT_FALSE(l_machine.Exists(L"C:\\ro2.txt"));
    DeleteFileIfExists(L"C:\\never.txt");
}

TEST(FileVersion, ReadsEntriesOfTheVersionRecord) {
    qvtest::TestMachine l_machine;
    // The record sits in the middle of other bytes and its entries are separated by semicolons.
    // The last part of the query path names the entry.
    l_machine.WriteFile(L"C:\\Drivers\\touch.sys",
                        "junk VS_VERSION_INFO: FileVersion=6.1.7601.17514; ProductName=Touch\n");
    l_machine.WriteFile(L"C:\\plain.txt", "no record");
    EXPECT_EQ(
        GetFileVersionString(L"C:\\Drivers\\touch.sys", L"\\StringFileInfo\\040904b0\\FileVersion"),
        L"6.1.7601.17514");
    EXPECT_EQ(
        GetFileVersionString(L"C:\\Drivers\\touch.sys", L"\\StringFileInfo\\040904b0\\Missing"),
        L"");
    EXPECT_EQ(GetFileVersionString(L"C:\\plain.txt", L"\\StringFileInfo\\040904b0\\FileVersion"),
              L"");
    // The running program's own record is set first, and the same form of path then reads from it.
    win::res::SetProgramVersionRecord({{L"FileVersion", L"2.3.4.5"}});
    EXPECT_EQ(GetModuleVersionValue(L"\\StringFileInfo\\040904b0\\FileVersion"), L"2.3.4.5");
}

} // namespace

namespace {

// The names in the host folder of a Windows folder, to see that no temporary file is left.
std::vector<std::string> NamesIn(const qvtest::TestMachine& p_machine, const std::wstring& p_str) {
    std::vector<std::string> l_names;
    for (const auto& l_entry : std::filesystem::directory_iterator(p_machine.HostPath(p_str)))
        l_names.push_back(l_entry.path().filename().string());
    // The order of a directory listing is unspecified, so it is sorted to compare with fixed
    // lists.
    std::sort(l_names.begin(), l_names.end());
    return l_names;
}

TEST(WriteFileReplacing, TheNewContentsTakeThePlaceOfTheOldInOneStep) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"D:\\Cfg");
    // The old file is far longer than the new contents, so a tail left from it would show. The
    // zero byte inside the 8 new ones checks that the data is not cut off there.
    l_machine.WriteFile(L"D:\\Cfg\\Rec.dat", std::string(500, 'o'));
    EXPECT_EQ(WriteFileReplacing(L"D:\\Cfg\\Rec.dat", std::string("new\0data", 8)), 0u);
    EXPECT_EQ(l_machine.ReadFile(L"D:\\Cfg\\Rec.dat"), std::string("new\0data", 8));
    // A file that does not exist yet is created by the same call.
    EXPECT_EQ(WriteFileReplacing(L"D:\\Cfg\\Fresh.dat", "made"), 0u);
    EXPECT_EQ(l_machine.ReadFile(L"D:\\Cfg\\Fresh.dat"), "made");
    EXPECT_EQ(NamesIn(l_machine, L"D:\\Cfg"), (std::vector<std::string>{"Fresh.dat", "Rec.dat"}));
}

TEST(WriteFileReplacing, AFailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"D:\\Cfg");
    l_machine.WriteFile(L"D:\\Cfg\\Rec.dat", "old");
    // The read-only attribute is respected here, unlike in ForceDeleteFile, which clears it.
    ASSERT_TRUE(win::SetFileAttributes(L"D:\\Cfg\\Rec.dat", win::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WriteFileReplacing(L"D:\\Cfg\\Rec.dat", "new"), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(l_machine.ReadFile(L"D:\\Cfg\\Rec.dat"), "old");
    EXPECT_EQ(NamesIn(l_machine, L"D:\\Cfg"), (std::vector<std::string>{"Rec.dat"}));
    // A missing folder has an error code of its own.
    EXPECT_EQ(WriteFileReplacing(L"D:\\Missing\\Rec.dat", "new"), win::ERROR_DIRECTORY);
}

} // namespace
