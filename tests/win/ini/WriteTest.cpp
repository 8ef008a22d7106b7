/*
 * Checks edits of INI files made through WritePrivateProfileString and WritePrivateProfileSection
 * by the exact bytes they leave, the error code they set and what a later read returns. Two tables
 * drive the plain cases: kWrites pairs a starting file with its expected result, kFailures pairs a
 * refused call with its code. The other tests cover file attributes, open handles, whole sections,
 * and writers that compete as threads or processes. Each test builds its own TestMachine before it
 * touches a path, so nothing carries over from one test to the next.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace win;

namespace {

// The folder must exist in a fresh TestMachine, since a write into a missing folder fails with
// ERROR_PATH_NOT_FOUND, and must start empty, since one test lists it and expects this file alone.
const wchar_t* const kFile = L"C:\\Quovane\\Test.ini";

// The spaces around the first equals sign, the blank line and the comments are deliberate: an edit
// that reformats or drops a line it was not asked to touch shows up in the byte comparison.
const char* const kBefore = "; header comment\r\n"
                            "[Quovane]\r\n"
                            "CntEntries = 2\r\n"
                            "; inner comment\r\n"
                            "Entry1=One\r\n"
                            "\r\n"
                            "; about the next section\r\n"
                            "[Other]\r\n"
                            "X=1\r\n";

// One write and the whole file it leaves; null pointers as the call takes them.
struct WriteCase {
    const char* name;
    const char* before; // null: no file
    const wchar_t* section;
    // Null stands for the section as a whole, so the section is deleted.
    const wchar_t* key;
    // Null deletes the key, while an empty string keeps it and writes "A=".
    const wchar_t* value;
    const char* after; // null: still no file
};
// Comment lines belong to the section above them: deleting [Other] leaves "; about the next
// section" standing, deleting [A] takes "; of A" along. A rewritten entry keeps the file's
// spelling of the key but loses the spaces around the equals sign, so "CntEntries = 2" becomes
// "CntEntries=3". A new entry follows the last entry, before the blank line. Line ends follow the
// file, and a new file gets CR LF.
const WriteCase kWrites[] = {
    {"new file", nullptr, L"S", L"K", L"v", "[S]\r\nK=v\r\n"},
    {"replace in place, keep spelling and comments", kBefore, L"QUOVANE", L"cntentries", L"3",
     "; header comment\r\n[Quovane]\r\nCntEntries=3\r\n; inner comment\r\nEntry1=One\r\n\r\n"
     "; about the next section\r\n[Other]\r\nX=1\r\n"},
    {"new key after the section's last entry", kBefore, L"Quovane", L"Entry2", L"Two",
     "; header comment\r\n[Quovane]\r\nCntEntries = 2\r\n; inner comment\r\nEntry1=One\r\n"
     "Entry2=Two\r\n\r\n; about the next section\r\n[Other]\r\nX=1\r\n"},
    {"new section at the end", kBefore, L"New", L"K", L"v",
     "; header comment\r\n[Quovane]\r\nCntEntries = 2\r\n; inner comment\r\nEntry1=One\r\n\r\n"
     "; about the next section\r\n[Other]\r\nX=1\r\n[New]\r\nK=v\r\n"},
    {"null value deletes the key", kBefore, L"Quovane", L"ENTRY1", nullptr,
     "; header comment\r\n[Quovane]\r\nCntEntries = 2\r\n; inner comment\r\n\r\n"
     "; about the next section\r\n[Other]\r\nX=1\r\n"},
    {"null key deletes the section", kBefore, L"other", nullptr, nullptr,
     "; header comment\r\n[Quovane]\r\nCntEntries = 2\r\n; inner comment\r\nEntry1=One\r\n\r\n"
     "; about the next section\r\n"},
    {"deleting from a missing file creates none", nullptr, L"S", L"K", nullptr, nullptr},
    {"deleting a missing key changes nothing", "[S]\nA=1", L"S", L"B", nullptr, "[S]\nA=1"},
    {"file's own line ends, a last line without one", "[S]\nA=1", L"S", L"B", L"2",
     "[S]\nA=1\nB=2\n"},
    {"empty value", "[S]\r\nA=1\r\n", L"S", L"A", L"", "[S]\r\nA=\r\n"},
    {"repeated key: all its lines go", "[S]\r\nA=1\r\nA=2\r\nB=3\r\n", L"S", L"a", nullptr,
     "[S]\r\nB=3\r\n"},
    {"into an empty section", "[S]\r\n[T]\r\n", L"S", L"K", L"v", "[S]\r\nK=v\r\n[T]\r\n"},
    {"names are taken without their spaces", "[S]\r\nK=1\r\n", L" S ", L" K ", L"2",
     "[S]\r\nK=2\r\n"},
    {"a new name is written without them", nullptr, L" S ", L" K ", L" v ", "[S]\r\nK= v \r\n"},
    {"a tab belongs to the name", "[S]\r\nK=1\r\n", L"S", L"\tK", L"2", "[S]\r\nK=1\r\n\tK=2\r\n"},
    {"a tab of the file's name too", "[S]\r\n\tK=1\r\n", L"S", L"\tK", L"2", "[S]\r\n\tK=2\r\n"},
    {"a rewritten last line gets its line end", "[S]\nA=1", L"S", L"A", L"2", "[S]\nA=2\n"},
    {"comment lines of a deleted section go with it", "[A]\r\n; of A\r\nk=1\r\n[B]\r\nx=1\r\n",
     L"a", nullptr, nullptr, "[B]\r\nx=1\r\n"},
};

// Null skips the write, so the case starts with no file at all, which is not the same as starting
// with an empty one.
void SetUpFile(const qvtest::TestMachine& p_machine, const char* p_pszBytes) {
    if (p_pszBytes) p_machine.WriteFile(kFile, p_pszBytes);
}

} // namespace

TEST(WritePrivateProfileString, EditsKeepEveryOtherLine) {
    for (const auto& c : kWrites) {
        // A new machine for each case, or a file left by one would become the starting point of
        // the next.
        qvtest::TestMachine l_machine;
        SetUpFile(l_machine, c.before);
        // Success is expected of deletions that find nothing to delete, too.
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, kFile)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << c.name;
        if (c.after)
            EXPECT_EQ(l_machine.ReadFile(kFile), c.after) << c.name;
        else
            EXPECT_FALSE(l_machine.Exists(kFile)) << c.name;
    }
}

TEST(WritePrivateProfileString, WhatIsWrittenIsReadBack) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(WritePrivateProfileString(L"RestoreOptions", L"Text0", L"Copy files", kFile));
    ASSERT_TRUE(WritePrivateProfileString(L"RestoreOptions", L"Status0", L"32767", kFile));
    wchar_t l_sz[64];
    // Section and key are asked for in another case than they were written in, so the match must
    // ignore case.
    GetPrivateProfileString(L"restoreoptions", L"TEXT0", L"", l_sz, 64, kFile);
    EXPECT_STREQ(l_sz, L"Copy files");
    // The default 0 differs from the stored number, so a key that was not found cannot pass for a
    // read one.
    EXPECT_EQ(GetPrivateProfileInt(L"RestoreOptions", L"Status0", 0, kFile), 32767u);
    // Another writer's change is seen at once: nothing is cached.
    l_machine.WriteFile(kFile, "[RestoreOptions]\r\nStatus0=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt(L"RestoreOptions", L"Status0", 0, kFile), 1u);
}

struct FailCase {
    const char* name;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    const wchar_t* file;
    DWORD error;
};
// The value "a\r\n[Evil]" shows why line breaks are refused: written as it stands, it would end
// the entry and start a section of its own. The same holds for a break in a key or a section name.
const FailCase kFailures[] = {
    {"missing folder", L"S", L"K", L"v", L"C:\\NoFolder\\a.ini", ERROR_PATH_NOT_FOUND},
    {"unknown drive", L"S", L"K", L"v", L"Q:\\a.ini", ERROR_PATH_NOT_FOUND},
    {"CD-ROM without disc", L"S", L"K", L"v", L"F:\\a.ini", ERROR_NOT_READY},
    {"a folder", L"S", L"K", L"v", L"C:\\Quovane", ERROR_ACCESS_DENIED},
    {"null section", nullptr, L"K", L"v", L"C:\\Quovane\\a.ini", ERROR_INVALID_PARAMETER},
    {"line break in a value", L"S", L"K", L"a\r\n[Evil]", L"C:\\Quovane\\a.ini",
     ERROR_INVALID_PARAMETER},
    {"line break in a key", L"S", L"K\nX", L"v", L"C:\\Quovane\\a.ini", ERROR_INVALID_PARAMETER},
    {"line break in a section", L"S]\n[T", L"K", L"v", L"C:\\Quovane\\a.ini",
     ERROR_INVALID_PARAMETER},
};

TEST(WritePrivateProfileString, FailuresCarryTheirCode) {
    // One machine serves all cases, because a refused write must leave nothing behind for the next
    // to trip over.
    qvtest::TestMachine l_machine;
    for (const auto& c : kFailures) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, c.file)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // Four of the cases name this file in a folder that exists, so only the check of their
    // parameters keeps it from being made.
    EXPECT_FALSE(l_machine.Exists(L"C:\\Quovane\\a.ini"));
}

TEST(WritePrivateProfileString, ReadOnlyFileIsRefusedAndKept) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[S]\r\nK=old\r\n");
    ASSERT_TRUE(SetFileAttributes(kFile, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileString(L"S", L"K", L"new", kFile));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(l_machine.ReadFile(kFile), "[S]\r\nK=old\r\n");
}

TEST(WritePrivateProfileString, KeepsAttributesAndLeavesNoTemporaryFile) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[S]\r\nK=old\r\n");
    // Hidden and archive are set together because a file put in the old one's place would lose
    // them unless they were carried over.
    ASSERT_TRUE(SetFileAttributes(kFile, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(WritePrivateProfileString(L"S", L"K", L"new", kFile));
    EXPECT_EQ(GetFileAttributes(kFile), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    WIN32_FIND_DATAW l_data;
    // The wildcard lists whatever the write left in the folder, so a leftover temporary file would
    // appear under any name.
    HANDLE l_h = FindFirstFile(L"C:\\Quovane\\*", &l_data);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> l_names;
    // FindFirstFile has already filled l_data with the first entry, so the body runs before
    // FindNextFile is asked.
    do {
        std::wstring l_name = l_data.cFileName;
        if (l_name != L"." && l_name != L"..") l_names.push_back(l_name);
    } while (FindNextFile(l_h, &l_data));
    FindClose(l_h);
    EXPECT_EQ(l_names, std::vector<std::wstring>{L"Test.ini"});
}

TEST(WritePrivateProfileString, FileOpenWithoutDeleteSharingIsNotReplaced) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[S]\r\nK=old\r\n");
    // The handle shares reading and writing but not deletion. Replacing the file needs the latter,
    // so the write must fail although plain writing is shared.
    HANDLE l_h = CreateFile(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WritePrivateProfileString(L"S", L"K", L"new", kFile));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(l_h);
    // The same call succeeds once the handle is closed, so the handle alone stood in the way.
    EXPECT_TRUE(WritePrivateProfileString(L"S", L"K", L"new", kFile));
}

TEST(WritePrivateProfileSection, ReplacesTheSectionsContents) {
    qvtest::TestMachine l_machine;
    // The keys go, the section's comment lines stay, as Windows keeps them.
    l_machine.WriteFile(kFile, "[A]\r\n; about A\r\nold=1\r\n; kept\r\n\r\n[B]\r\nkeep=1\r\n");
    // Entries are separated by NULs and the list ends with an empty one; the literal's own NUL
    // supplies that second terminator. The new entries take the place of old=1, between the two
    // comment lines.
    ASSERT_TRUE(WritePrivateProfileSection(L"a", L"x=1\0y=2\0", kFile));
    EXPECT_EQ(l_machine.ReadFile(kFile),
              "[A]\r\n; about A\r\nx=1\r\ny=2\r\n; kept\r\n\r\n[B]\r\nkeep=1\r\n");
    // A section not yet in the file is added at its end.
    ASSERT_TRUE(WritePrivateProfileSection(L"C", L"z=3\0", kFile));
    EXPECT_EQ(l_machine.ReadFile(kFile), "[A]\r\n; about A\r\nx=1\r\ny=2\r\n; kept\r\n\r\n"
                                         "[B]\r\nkeep=1\r\n[C]\r\nz=3\r\n");
    // Null removes the header along with the entries.
    ASSERT_TRUE(WritePrivateProfileSection(L"B", nullptr, kFile));
    EXPECT_EQ(l_machine.ReadFile(kFile),
              "[A]\r\n; about A\r\nx=1\r\ny=2\r\n; kept\r\n\r\n[C]\r\nz=3\r\n");
    EXPECT_FALSE(WritePrivateProfileSection(L"A", L"x=1\r\n[Evil]\0", kFile));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A worker thread and the user-interface thread write keys of one file side by side; the
// process-wide lock around read, edit and replace keeps every key.
TEST(WritePrivateProfileString, ThreadsDoNotLoseEachOthersKeys) {
    qvtest::TestMachine l_machine;
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> l_threads;
    // Atomic because all workers count into it; they report through this number, and the test
    // thread checks it after the joins.
    std::atomic<int> l_nFailed{0};
    for (int l_t = 0; l_t < kThreads; ++l_t) {
        // l_t is copied since the loop changes it while the thread runs. l_nFailed is taken by
        // reference and outlives the threads because they are joined below.
        l_threads.emplace_back([l_t, &l_nFailed] {
            for (int l_k = 0; l_k < kKeys; ++l_k) {
                // Thread and key number make each name unique, such as T2K7, so 4 times 25 gives
                // 100 keys and a lost update shows as a missing one.
                std::wstring l_key = L"T" + std::to_wstring(l_t) + L"K" + std::to_wstring(l_k);
                if (!WritePrivateProfileString(L"S", l_key.c_str(), L"1", kFile)) ++l_nFailed;
                // Readers meanwhile see a whole file, old or new.
                if (GetPrivateProfileInt(L"S", l_key.c_str(), 0, kFile) != 1) ++l_nFailed;
            }
        });
    }
    for (auto& l_thread : l_threads) l_thread.join();
    EXPECT_EQ(l_nFailed, 0);
    for (int l_t = 0; l_t < kThreads; ++l_t)
        for (int l_k = 0; l_k < kKeys; ++l_k) {
            std::wstring l_key = L"T" + std::to_wstring(l_t) + L"K" + std::to_wstring(l_k);
            EXPECT_EQ(GetPrivateProfileInt(L"S", l_key.c_str(), 0, kFile), 1u) << l_key;
        }
}

// The same for processes: the technician's tool may write while the program does.
TEST(WritePrivateProfileString, ProcessesDoNotLoseEachOthersKeys) {
    qvtest::TestMachine l_machine;
    constexpr int kProcesses = 4;
    constexpr int kKeys = 20;
    std::vector<pid_t> l_pids;
    for (int l_p = 0; l_p < kProcesses; ++l_p) {
        // The child starts with a copy of the parent's memory, l_machine included, so all
        // processes write to the same file. A lock held in memory alone would not keep them apart.
        pid_t l_pid = ::fork();
        if (l_pid == 0) {
            // The count becomes the exit status, where 20 keys at most fit easily. The child
            // leaves through _exit, which skips destructors, so it cannot tear down the machine
            // the others still use.
            int l_nFailed = 0;
            for (int l_k = 0; l_k < kKeys; ++l_k) {
                std::wstring l_key = L"P" + std::to_wstring(l_p) + L"K" + std::to_wstring(l_k);
                if (!WritePrivateProfileString(L"S", l_key.c_str(), L"1", kFile)) ++l_nFailed;
            }
            ::_exit(l_nFailed);
        }
        ASSERT_GT(l_pid, 0);
        l_pids.push_back(l_pid);
    }
    for (pid_t l_pid : l_pids) {
        // Minus one does not read as a normal exit, so a failed waitpid cannot pass for success.
        int l_nStatus = -1;
        ::waitpid(l_pid, &l_nStatus, 0);
        EXPECT_TRUE(WIFEXITED(l_nStatus) && WEXITSTATUS(l_nStatus) == 0);
    }
    // Read by the parent after every child has ended: 4 times 20 keys must be there.
    for (int l_p = 0; l_p < kProcesses; ++l_p)
        for (int l_k = 0; l_k < kKeys; ++l_k) {
            std::wstring l_key = L"P" + std::to_wstring(l_p) + L"K" + std::to_wstring(l_k);
            EXPECT_EQ(GetPrivateProfileInt(L"S", l_key.c_str(), 0, kFile), 1u) << l_key;
        }
}
