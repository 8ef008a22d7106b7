/*
 * Runs the Win32 file calls and checks each outcome together with the GetLastError code it leaves
 * behind. The file tests build a TestMachine before their first call, since drive paths such as
 * C:\Temp are looked up in its folders. The last error is shared state that a later call may
 * overwrite, so it is read right after the call it belongs to. Open handles are shared state too:
 * their access and share modes decide whether a later open, copy or delete succeeds, which is why
 * the order of the CloseHandle calls matters. The closing test needs no machine and checks the
 * exception that carries an error code.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/fs/FileException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace win;

namespace {

// Shortens CreateFile to the four arguments that vary here. Failure is reported as
// INVALID_HANDLE_VALUE with the reason in GetLastError, so a caller that wants the code must read
// it before making another call. The caller owns the returned handle and has to close it.
HANDLE Open(const wchar_t* p_psz, DWORD p_dwAccess, DWORD p_dwShare, DWORD p_dwDisp) {
    return CreateFile(p_psz, p_dwAccess, p_dwShare, nullptr, p_dwDisp, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
}

// Reads a whole file through the API under test. It shares reading but not writing, so it fails
// with a sharing violation while a handle with write access is open on the file.
std::string ReadAll(const wchar_t* p_psz) {
    HANDLE l_h = Open(p_psz, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // A failed open becomes text such as "<error 32>", so a comparison with the expected contents
    // fails and shows the code in its message.
    if (l_h == INVALID_HANDLE_VALUE) return "<error " + std::to_string(GetLastError()) + ">";
    // The string is sized first because ReadFile fills the memory it is given and doesn't grow it.
    // The size is the low 32 bits only, enough for the small files used here.
    std::string l_str(GetFileSize(l_h, nullptr), '\0');
    DWORD l_n = 0;
    ReadFile(l_h, &l_str[0], static_cast<DWORD>(l_str.size()), &l_n, nullptr);
    CloseHandle(l_h);
    return l_str;
}

} // namespace

TEST(Files, DispositionsAndTheirCodes) {
    qvtest::TestMachine l_machine;
    // The folder exists and the file doesn't, which gives the file code. In the next attempt the
    // folder itself is missing, which gives the path code even with CREATE_ALWAYS, as that
    // disposition creates files but not folders.
    HANDLE l_h = Open(L"C:\\Temp\\a.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_EQ(l_h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open(L"C:\\Nope\\a.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    l_h = Open(L"C:\\Temp\\a.txt", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    DWORD l_n = 0;
    ASSERT_TRUE(WriteFile(l_h, "hello", 5, &l_n, nullptr));
    EXPECT_EQ(l_n, 5u);
    CloseHandle(l_h);
    // CREATE_NEW refuses a name that is taken and reports ERROR_FILE_EXISTS. OPEN_ALWAYS below
    // meets the same file, succeeds and reports the different code ERROR_ALREADY_EXISTS.
    EXPECT_EQ(Open(L"C:\\Temp\\a.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    l_h = Open(L"C:\\Temp\\a.txt", GENERIC_WRITE, 0, OPEN_ALWAYS);
    // The code is set although the open succeeded. It tells an opened file from a newly created
    // one, and must be read before SetFilePointer runs.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // OPEN_ALWAYS keeps the contents and starts at offset 0. Without this move to the end, the "!"
    // would replace the "h" and leave "!ello".
    SetFilePointer(l_h, 0, nullptr, FILE_END);
    WriteFile(l_h, "!", 1, &l_n, nullptr);
    CloseHandle(l_h);
    // The name is given in another case to show that lookup ignores case. The writer shared
    // nothing, so this read works only after its handle is closed.
    EXPECT_EQ(ReadAll(L"c:\\temp\\A.TXT"), "hello!");

    // CloseHandle of a closed handle fails as on Windows.
    EXPECT_FALSE(CloseHandle(l_h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Files, SharingModesAreEnforcedWithinTheProcess) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Temp\\log.txt", "x");
    // Sharing is checked in both directions: a new open must be allowed by the share modes of the
    // handles already open, and its own share mode must allow the access they hold.
    HANDLE l_hLog =
        Open(L"C:\\Temp\\log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    ASSERT_NE(l_hLog, INVALID_HANDLE_VALUE);
    // The reader has to share writing because the log handle already has write access.
    HANDLE l_hReader =
        Open(L"C:\\Temp\\log.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_NE(l_hReader, INVALID_HANDLE_VALUE);
    // The same read without FILE_SHARE_WRITE is refused: the log handle would permit it, but this
    // open doesn't permit the log handle's writing.
    EXPECT_EQ(Open(L"C:\\Temp\\log.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Neither open handle shares deletion, so the delete is refused until both are closed.
    EXPECT_FALSE(DeleteFile(L"C:\\Temp\\log.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(l_hReader);
    CloseHandle(l_hLog);
    EXPECT_TRUE(DeleteFile(L"C:\\Temp\\log.txt"));
}

// One flag serves both ways of opening a name. The expected error code isn't stored, since the
// test compares the code of one way with that of the other.
struct ReaderCase {
    const wchar_t* pszName;
    bool bOpens;
};
const ReaderCase kReaderNames[] = {
    {L"data.bin", true},     {L"DATA.BIN", true}, // another case: the path map finds it
    {L"data.bin.", true},                         // the trailing dot goes, as CreateFile drops it
    {L"inside.lnk", true},                        // a host link to a file of the drive
    {L"outside.lnk", false},                      // one that leads out of the root
    {L"missing.bin", false},                      // ERROR_FILE_NOT_FOUND
    {L"sub", false},                              // a folder: ERROR_ACCESS_DENIED
    {L"nul.txt", false},                          // a device name
    {L"a?b", false},                              // ERROR_INVALID_NAME
    {L"locked.bin", false}, // held open without read sharing: ERROR_SHARING_VIOLATION
};

// Opens every name of the table twice, by full path with CreateFile and by bare name through the
// FolderReader, and requires the same success, the same last error and the same contents.
// CreateFile thus acts as the reference for the reader.
TEST(Files, AFolderReaderOpensItsFilesAsCreateFileOpensTheirPaths) {
    qvtest::TestMachine l_machine;
    qvtest::TempDir l_outside;
    l_machine.WriteFile(L"C:\\Data\\data.bin", "0123456789");
    l_machine.WriteFile(L"C:\\Data\\locked.bin", "x");
    l_machine.MakeDir(L"C:\\Data\\sub");
    l_machine.WriteFile(L"C:\\Elsewhere.txt", "linked");
    std::ofstream(l_outside.Path() + "/secret.txt") << "secret";
    const std::string l_strData = l_machine.HostPath(L"C:\\Data");
    // Host links are made directly with symlink, because their targets are host paths and not
    // drive paths. One target lies under the machine's drives, the other in a separate temporary
    // folder.
    ASSERT_EQ(::symlink(l_machine.HostPath(L"C:\\Elsewhere.txt").c_str(),
                        (l_strData + "/inside.lnk").c_str()),
              0);
    ASSERT_EQ(
        ::symlink((l_outside.Path() + "/secret.txt").c_str(), (l_strData + "/outside.lnk").c_str()),
        0);
    // Share mode 0 makes any second open of locked.bin fail. The handle has to stay open until the
    // loop is done, or the last table entry would open.
    HANDLE l_hLocked = Open(L"C:\\Data\\locked.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(l_hLocked, INVALID_HANDLE_VALUE);

    fs::FolderReader l_reader;
    // The folder is given in another case and with a trailing backslash. Folder() then returns the
    // caller's spelling without that backslash, not the spelling on disk.
    ASSERT_EQ(l_reader.Open(L"c:\\DATA\\"), ERROR_SUCCESS);
    EXPECT_EQ(l_reader.Folder(), L"c:\\DATA");
    for (const ReaderCase& l_c : kReaderNames) {
        const std::wstring l_strPath = L"C:\\Data\\" + std::wstring(l_c.pszName);
        // This handle is still open when the reader opens the same file. Both read and both share
        // reading, so they don't get in each other's way.
        HANDLE l_hPath = Open(l_strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        // The code is saved at once, before OpenFile replaces it.
        const DWORD l_dwPath = GetLastError();
        ULONGLONG l_nSize = 0;
        HANDLE l_hReader = l_reader.OpenFile(l_c.pszName, FILE_SHARE_READ, 0, &l_nSize);
        const DWORD l_dwReader = GetLastError();
        EXPECT_EQ(l_hReader != INVALID_HANDLE_VALUE, l_c.bOpens) << text::WideToUtf8(l_c.pszName);
        EXPECT_EQ(l_hPath != INVALID_HANDLE_VALUE, l_c.bOpens) << text::WideToUtf8(l_c.pszName);
        // The codes are compared for successful opens as well, so OpenFile must leave the same
        // last error as CreateFile even when it returns a valid handle.
        EXPECT_EQ(l_dwReader, l_dwPath) << text::WideToUtf8(l_c.pszName);
        if (l_hReader != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER l_size;
            ASSERT_TRUE(GetFileSizeEx(l_hReader, &l_size));
            // The size handed out by OpenFile must equal what the handle itself reports, so a
            // caller can use it without asking again.
            EXPECT_EQ(l_nSize, static_cast<ULONGLONG>(l_size.QuadPart));
            // Sixteen bytes are enough for the longest contents in the table, the ten digits of
            // data.bin; the linked file holds six bytes. l_n gives the length, as ReadFile adds no
            // terminator.
            char l_sz[16] = {};
            DWORD l_n = 0;
            EXPECT_TRUE(ReadFile(l_hReader, l_sz, sizeof l_sz, &l_n, nullptr));
            EXPECT_EQ(std::string(l_sz, l_n), ReadAll(l_strPath.c_str()));
            CloseHandle(l_hReader);
        }
        if (l_hPath != INVALID_HANDLE_VALUE) CloseHandle(l_hPath);
    }
    CloseHandle(l_hLocked);

    // Its handles take part in sharing like any other.
    HANDLE l_hShared = l_reader.OpenFile(L"data.bin", 0, 0);
    // This handle was opened with share mode 0, so a plain open of the same path has to fail until
    // it is closed. That shows both ways of opening use the same sharing records.
    ASSERT_NE(l_hShared, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(L"C:\\Data\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(l_hShared);
    EXPECT_EQ(ReadAll(L"C:\\Data\\data.bin"), "0123456789");

    fs::FolderReader l_missing;
    // A folder that doesn't exist and a path that names a file are told apart: the first gives
    // ERROR_PATH_NOT_FOUND, the second ERROR_DIRECTORY.
    EXPECT_EQ(l_missing.Open(L"C:\\NoSuchFolder"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(l_missing.Open(L"C:\\Data\\data.bin"), ERROR_DIRECTORY);
}

TEST(Files, ReadOnlyFilesRefuseWritesAndDeletesAndKeepTheirAttribute) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Temp\\ro.txt", "keep");
    ASSERT_TRUE(
        SetFileAttributes(L"C:\\Temp\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    DWORD l_dw = GetFileAttributes(L"C:\\Temp\\ro.txt");
    // The mask leaves out other attribute bits, such as the archive bit, and includes the
    // directory bit to show that it is clear.
    EXPECT_EQ(l_dw & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(Open(L"C:\\Temp\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFile(L"C:\\Temp\\ro.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The source is an ordinary file, so the refusal that follows can only come from the read-only
    // target. FALSE allows overwriting, which rules out ERROR_FILE_EXISTS as the reason.
    l_machine.WriteFile(L"C:\\Temp\\new.txt", "new");
    EXPECT_FALSE(CopyFile(L"C:\\Temp\\new.txt", L"C:\\Temp\\ro.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A copy carries the attributes along.
    ASSERT_TRUE(CopyFile(L"C:\\Temp\\ro.txt", L"D:\\ro.txt", TRUE));
    EXPECT_TRUE(GetFileAttributes(L"D:\\ro.txt") & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadAll(L"D:\\ro.txt"), "keep");
    // The read-only bit has to be cleared before the delete can succeed; FILE_ATTRIBUTE_NORMAL
    // stands for no other attributes.
    ASSERT_TRUE(SetFileAttributes(L"C:\\Temp\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(L"C:\\Temp\\ro.txt"));
}

TEST(Files, CopyFileKeepsTheModificationTimeAndHonoursFailIfExists) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\a.bin", std::string(100000, 'z'));
    HANDLE l_h = Open(L"C:\\a.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
    // The fields run year, month, day of week, day, hour, minute, second, millisecond, so this is
    // 5 March 2012, 14:02:11. The day of week may stay 0 because SystemTimeToFileTime ignores it.
    SYSTEMTIME l_st{2012, 3, 0, 5, 14, 2, 11, 0};
    FILETIME l_ft;
    ASSERT_TRUE(SystemTimeToFileTime(&l_st, &l_ft));
    // The two null pointers leave the creation and access times alone; only the last write time is
    // set.
    ASSERT_TRUE(SetFileTime(l_h, nullptr, nullptr, &l_ft));
    CloseHandle(l_h);
    ASSERT_TRUE(CopyFile(L"C:\\a.bin", L"E:\\a.bin", TRUE));
    // The first copy created the target, so the same call with fail-if-exists set is now refused.
    EXPECT_FALSE(CopyFile(L"C:\\a.bin", L"E:\\a.bin", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    WIN32_FILE_ATTRIBUTE_DATA l_data;
    ASSERT_TRUE(GetFileAttributesEx(L"E:\\a.bin", GetFileExInfoStandard, &l_data));
    EXPECT_EQ(l_data.nFileSizeLow, 100000u);
    // The time must match to the last unit, not just roughly, and must be that of the source
    // rather than the moment of copying.
    EXPECT_EQ(CompareFileTime(&l_data.ftLastWriteTime, &l_ft), 0);
}

TEST(Files, CopyFileMeetsTheSharingOfOpenHandles) {
    // Each case keeps one side of the copy open for reading and writing, and states whether
    // CopyFile may still go ahead under that handle's share mode.
    struct ShareCase {
        const wchar_t* held; // the file another handle keeps open
        DWORD share;         // that handle's share mode
        BOOL copied;
    };
    // The source is read, so its holder must share reading; sharing only writing isn't enough. The
    // target is written, so its holder must share writing. The third case also shows that the copy
    // tolerates a source that another handle has open for writing.
    const ShareCase kCases[] = {
        {L"C:\\src.txt", 0, FALSE},
        {L"C:\\src.txt", FILE_SHARE_WRITE, FALSE},
        {L"C:\\src.txt", FILE_SHARE_READ, TRUE},
        {L"D:\\dst.txt", FILE_SHARE_READ, FALSE},
        {L"D:\\dst.txt", FILE_SHARE_READ | FILE_SHARE_WRITE, TRUE},
    };
    for (const auto& l_c : kCases) {
        // A new machine for each case restores "old" in the target, which a successful case has
        // replaced with "new".
        qvtest::TestMachine l_machine;
        l_machine.WriteFile(L"C:\\src.txt", "new");
        l_machine.WriteFile(L"D:\\dst.txt", "old");
        HANDLE l_h = Open(l_c.held, GENERIC_READ | GENERIC_WRITE, l_c.share, OPEN_EXISTING);
        ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
        const std::string l_strCase = text::WideToUtf8(l_c.held) + " " + std::to_string(l_c.share);
        EXPECT_EQ(CopyFile(L"C:\\src.txt", L"D:\\dst.txt", FALSE), l_c.copied) << l_strCase;
        if (!l_c.copied) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << l_strCase;
        }
        CloseHandle(l_h);
        // The target is checked after a refusal too: it must still hold "old", so a refused copy
        // may not have emptied it first.
        EXPECT_EQ(l_machine.ReadFile(L"D:\\dst.txt"), l_c.copied ? "new" : "old") << l_strCase;
    }
}

TEST(Files, MoveFileAcrossDrivesAndOntoAnExistingFile) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Temp\\m.txt", "move me");
    l_machine.WriteFile(L"D:\\there.txt", "there");
    // MoveFile doesn't overwrite. The refused move must leave the source in place, as the next
    // move still needs it.
    EXPECT_FALSE(MoveFile(L"C:\\Temp\\m.txt", L"D:\\there.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFile(L"C:\\Temp\\m.txt", L"D:\\moved.txt"));
    EXPECT_FALSE(l_machine.Exists(L"C:\\Temp\\m.txt"));
    EXPECT_EQ(ReadAll(L"D:\\moved.txt"), "move me");
    // With MOVEFILE_REPLACE_EXISTING the same target is accepted and takes the moved contents.
    ASSERT_TRUE(MoveFileEx(L"D:\\moved.txt", L"D:\\there.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadAll(L"D:\\there.txt"), "move me");
    // A folder stays on its volume.
    l_machine.MakeDir(L"C:\\Folder\\Sub");
    // A file may cross drives, as shown above, but a folder may not, and it stays where it was for
    // the rename that follows.
    EXPECT_FALSE(MoveFile(L"C:\\Folder", L"D:\\Folder"));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(MoveFile(L"C:\\Folder", L"c:\\Renamed")); // one volume in either case
    EXPECT_TRUE(l_machine.Exists(L"C:\\Renamed\\Sub"));
}

TEST(Files, FoldersAreMadeAndRemovedWithWindowsCodes) {
    qvtest::TestMachine l_machine;
    // CreateDirectory makes one level only, so with C:\A missing the failure is about the path and
    // not about B.
    EXPECT_FALSE(CreateDirectory(L"C:\\A\\B", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(CreateDirectory(L"C:\\A", nullptr));
    EXPECT_FALSE(CreateDirectory(L"c:\\a", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectory(L"C:\\A\\B", nullptr));
    // A folder that still has an entry is refused, so the inner folder has to go first.
    EXPECT_FALSE(RemoveDirectory(L"C:\\A"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(RemoveDirectory(L"C:\\A\\B"));
    EXPECT_TRUE(RemoveDirectory(L"C:\\A"));
    // A drive root reports the directory bit and nothing else; the comparison is exact, not
    // masked.
    EXPECT_EQ(GetFileAttributes(L"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Files, GetTempFileNameCreatesItsFile) {
    qvtest::TestMachine l_machine;
    wchar_t l_szDir[MAX_PATH], l_szName[MAX_PATH];
    // The count leaves out the terminator: "C:\Temp\" has 8 characters.
    ASSERT_EQ(GetTempPath(MAX_PATH, l_szDir), 8u);
    EXPECT_STREQ(l_szDir, L"C:\\Temp\\");
    // The number 0 asks the call to choose one and to create the file. Only three characters of
    // the prefix are used, so QVNX gives a name whose first 11 characters are "C:\Temp\QVN": 8 for
    // the folder and 3 for the prefix.
    UINT l_u = GetTempFileName(l_szDir, L"QVNX", 0, l_szName);
    ASSERT_NE(l_u, 0u);
    std::wstring l_strName = l_szName;
    EXPECT_EQ(l_strName.compare(0, 11, L"C:\\Temp\\QVN"), 0) << text::WideToUtf8(l_strName);
    EXPECT_EQ(l_strName.substr(l_strName.size() - 4), L".TMP");
    EXPECT_NE(GetFileAttributes(l_szName), INVALID_FILE_ATTRIBUTES);
    wchar_t l_szSecond[MAX_PATH];
    ASSERT_NE(GetTempFileName(l_szDir, L"QVN", 0, l_szSecond), 0u);
    // The first file still exists, so its name is taken and the second call has to find another.
    EXPECT_STRNE(l_szName, l_szSecond);
    EXPECT_EQ(GetTempFileName(L"C:\\NoSuchDir", L"QVN", 0, l_szName), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(Files, GetTempFileNameOnAReadOnlyDriveFailsAtOnce) {
    // The constructor takes settings text; here it makes drive C read-only, so no candidate file
    // can be created.
    qvtest::TestMachine l_machine("[Drive C]\nReadOnly=1\n");
    wchar_t l_szName[MAX_PATH];
    // At the first name, not ERROR_FILE_EXISTS after trying all 65535.
    EXPECT_EQ(GetTempFileName(L"C:\\", L"QVN", 0, l_szName), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Files, GetTempFileNameTooLongForTheBufferMakesNoFile) {
    qvtest::TestMachine l_machine;
    // "C:\" + 250 characters + "\QVN" + up to four hex digits + ".TMP" passes MAX_PATH.
    const std::wstring l_strDir = L"C:\\" + std::wstring(250, L'd');
    l_machine.MakeDir(l_strDir);
    wchar_t l_szName[MAX_PATH];
    // Both modes are covered: 0 lets the call pick a number, a nonzero value is used as given.
    // Even one hex digit is too long: 3 + 250 + 4 + 1 + 4 is 262 characters, and MAX_PATH is 260.
    for (UINT l_uUnique : {0u, 0xABCDu}) {
        EXPECT_EQ(GetTempFileName(l_strDir.c_str(), L"QVN", l_uUnique, l_szName), 0u);
        EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    }
    WIN32_FIND_DATAW l_data;
    // The folder exists, so ERROR_FILE_NOT_FOUND means that no entry matches and that neither call
    // left a file behind.
    EXPECT_EQ(FindFirstFile((l_strDir + L"\\QVN*").c_str(), &l_data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

namespace {

TEST(CFileException, CarriesTheCodeAndTheFileAndSaysBothInWords) {
    try {
        // Code 5 is ERROR_ACCESS_DENIED, whose system text appears at the end of the message
        // checked below.
        win::CFileException::ThrowOsError(5, L"c:\\Computer.dat");
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& l_e) {
        // The exception is caught by its standard base class, so the cast shows that handlers for
        // std::runtime_error receive it with its code and file name intact.
        const auto* l_pFile = dynamic_cast<const win::CFileException*>(&l_e);
        ASSERT_NE(l_pFile, nullptr);
        EXPECT_EQ(l_pFile->m_lOsError, 5);
        EXPECT_EQ(l_pFile->m_strFileName, L"c:\\Computer.dat");
        EXPECT_STREQ(l_e.what(), "c:\\Computer.dat: Access is denied.");
    }
}

} // namespace
