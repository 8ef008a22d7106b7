/*
 * Drives TreeCopier and GFile through whole copies on a simulated machine whose Windows paths map
 * to folders of the host. A test sets options, calls Set to take in the source, then Copy, which
 * returns while a worker does the copying. WaitForCopy must come before the error state or the
 * target is looked at, because a failing target shows up only there and not in Copy's result.
 * Results are read both through the machine's Windows paths and straight from the host, where
 * letter case, links and mode bits are visible.
 */
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using qvfile::GFile;
using qvfile::TreeCopier;
using Files = std::set<std::string>;

namespace {

class LocalCopy : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so files that a test adds or changes under
    // C:\Data do not reach the next one. The contents have known lengths because the size test
    // adds them up.
    void SetUp() override {
        m.WriteFile(L"C:\\Data\\a.dat", "alpha");
        m.WriteFile(L"C:\\Data\\b.txt", "bravo");
        m.WriteFile(L"C:\\Data\\Recipes\\r1.dat", "recipe one");
        m.WriteFile(L"C:\\Data\\Recipes\\r2.bak", "old");
        m.WriteFile(L"C:\\Data\\tmp\\scratch.dat", "scratch");
        m.MakeDir(L"C:\\Data\\Empty");
    }
    std::string Host(const wchar_t* p_psz) const { return m.HostPath(p_psz); }
    qvtest::TestMachine m;
};

// One row of the filter test: the pattern lists and depth given to TreeCopier, and the files that
// must arrive, relative to the target and with forward slashes as the host gives them.
struct FilterCase {
    const wchar_t* filter;
    const wchar_t* exclusion;
    bool recurse;
    Files files;
};
// Patterns are separated by semicolons and ignore case. An exclusion can name a folder, a file
// pattern or a relative path: "TMP;*.bak" drops tmp/scratch.dat through its folder and
// Recipes/r2.bak through its ending, which leaves three of the five files. "recipes\*" drops both
// recipe files through their path.
const FilterCase kFilters[] = {
    {L"*.*", L"", true, {"a.dat", "b.txt", "Recipes/r1.dat", "Recipes/r2.bak", "tmp/scratch.dat"}},
    {L"*.DAT", L"", false, {"a.dat"}},
    {L"*.dat", L"", true, {"a.dat", "Recipes/r1.dat", "tmp/scratch.dat"}},
    {L"*.*", L"TMP;*.bak", true, {"a.dat", "b.txt", "Recipes/r1.dat"}},
    {L"*.*", L"recipes\\*", true, {"a.dat", "b.txt", "tmp/scratch.dat"}},
    {L"*.txt;*.bak", L"", true, {"b.txt", "Recipes/r2.bak"}},
    {L"*.*", L"", false, {"a.dat", "b.txt"}},
};

} // namespace

// The folder's own name is not added below the target, so C:\Data\a.dat becomes a.dat directly in
// the folder given to Copy, whose missing parents are made on the way.
TEST_F(LocalCopy, AFolderObjectCopiesItsContentsKeepingRelativePaths) {
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(L"C:\\Data"));
    // The size is known after Set, before anything is copied: 5 + 5 + 10 + 3 + 7 = 30 bytes for
    // the five files of SetUp. The empty folder adds nothing.
    EXPECT_EQ(l_tree.GetSize(), 5u + 5 + 10 + 3 + 7);
    ASSERT_TRUE(l_tree.Copy(L"D:\\Backup\\Line\\Data\\"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_FALSE(l_tree.GetErrorOccured()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(l_tree.GetProgressInPercent(), 100);
    EXPECT_EQ(qvtest::FilesBelow(Host(L"D:\\Backup\\Line\\Data")),
              (Files{"a.dat", "b.txt", "Recipes/r1.dat", "Recipes/r2.bak", "tmp/scratch.dat"}));
    EXPECT_EQ(m.ReadFile(L"D:\\Backup\\Line\\Data\\Recipes\\r1.dat"), "recipe one");
    // FilesBelow reports files only, so the empty folder has to be looked for separately.
    EXPECT_TRUE(std::filesystem::is_directory(Host(L"D:\\Backup\\Line\\Data\\Empty")));
}

TEST_F(LocalCopy, FiltersExclusionAndOneLevelPickTheFiles) {
    for (const auto& c : kFilters) {
        TreeCopier l_tree;
        // Filters and depth are given before Set, since the list of files is already there once
        // Set returns.
        l_tree.SetFilter(c.filter);
        l_tree.SetExclusionFilter(c.exclusion);
        l_tree.SetRecurse(c.recurse);
        ASSERT_TRUE(l_tree.Set(L"c:\\data\\"));
        // The row's index names its target, D:\Out\0 to D:\Out\6, so files copied for one row
        // cannot appear in the result of another.
        std::wstring l_strTarget = std::wstring(L"D:\\Out\\") + std::to_wstring(&c - kFilters);
        ASSERT_TRUE(l_tree.Copy(l_strTarget));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        EXPECT_FALSE(l_tree.GetErrorOccured());
        EXPECT_EQ(qvtest::FilesBelow(m.HostPath(l_strTarget)), c.files)
            << win::text::WideToUtf8(c.filter) << " | " << win::text::WideToUtf8(c.exclusion);
        EXPECT_EQ(static_cast<size_t>(l_tree.GetNumberOfFiles()), c.files.size());
    }
}

TEST_F(LocalCopy, ListedFilesBeginWithTheFolderAsGiven) {
    TreeCopier l_tree;
    // A bare folder name in the exclusion keeps out what lies below that folder, so only the two
    // files at the top remain.
    l_tree.SetExclusionFilter(L"tmp;Recipes");
    ASSERT_TRUE(l_tree.Set(L"c:\\data"));
    ASSERT_EQ(l_tree.GetNumberOfFiles(), 2);
    EXPECT_EQ(l_tree.GetIdxedFilename(0), L"c:\\data\\a.dat");
    EXPECT_EQ(l_tree.GetIdxedFilename(1), L"c:\\data\\b.txt");
    // An index past the end gives an empty name instead of failing.
    EXPECT_EQ(l_tree.GetIdxedFilename(2), L"");
    TreeCopier l_slash;
    // A trailing backslash in the source must not be doubled when the file name is joined to it.
    ASSERT_TRUE(l_slash.Set(L"C:\\Data\\Recipes\\"));
    EXPECT_EQ(l_slash.GetIdxedFilename(0), L"C:\\Data\\Recipes\\r1.dat");
}

TEST_F(LocalCopy, AMissingSourceIsAnErrorOfSet) {
    TreeCopier l_tree;
    EXPECT_FALSE(l_tree.Set(L"C:\\NoSuchFolder"));
    EXPECT_TRUE(l_tree.GetErrorOccured());
    EXPECT_NE(l_tree.GetErrorMessage().find(L"C:\\NoSuchFolder"), std::wstring::npos);
    // After a failed Set there is nothing to copy, and Copy itself says so by returning false,
    // with no worker to wait for.
    EXPECT_FALSE(l_tree.Copy(L"D:\\Out"));
    GFile l_file;
    EXPECT_FALSE(l_file.Set(L"C:\\Data\\none.dat"));
    EXPECT_FALSE(l_file.Set(L"C:\\Data")); // a folder is no file
    // GFile stands for exactly one file, so a pattern is refused even though it would match a.dat.
    EXPECT_FALSE(l_file.Set(L"C:\\Data\\*.dat"));
    EXPECT_FALSE(l_file.Set(L"Q:\\x.dat"));
    EXPECT_TRUE(l_file.Set(L"c:\\DATA\\A.DAT"));
    // The same object failed four times just before. A successful Set clears the old error, so an
    // object can be used again.
    EXPECT_FALSE(l_file.GetErrorOccured());
    // The name is kept in the spelling of the caller, not in that of the drive. The copy's name is
    // chosen differently, as the test of names and attributes shows.
    EXPECT_EQ(l_file.GetFilename(), L"c:\\DATA\\A.DAT");
}

// Runs the copy twice, with the default options and with another set, because the ContinueOnError
// bit decides whether the message sums up the failures or reports without a count. The error code
// is the same in both runs.
TEST_F(LocalCopy, DeviceNamesFailTheirFilesAndTheRestIsCopied) {
    // A host folder can hold names Windows keeps for its devices; it makes none of them.
    for (const wchar_t* l_psz : {L"aux.c", L"NUL", L"Com1 .txt", L"lpt1\\inner.txt"})
        m.WriteFile(std::wstring(L"C:\\Src\\") + l_psz, "device");
    m.WriteFile(L"C:\\Src\\good.txt", "good");
    m.WriteFile(L"C:\\Src\\console.txt", "no device"); // only the name before the dot counts
    for (unsigned l_nOptions : {unsigned(qvfile::GFileOperationClass::DefaultOptions), 0x14u}) {
        // A separate target for each set of options keeps the second run from seeing the files of
        // the first.
        const std::wstring l_strTarget = L"D:\\Out" + std::to_wstring(l_nOptions);
        TreeCopier l_tree;
        l_tree.SetCopyOptions(static_cast<qvfile::GFileOperationClass::CopyOptions>(l_nOptions));
        ASSERT_TRUE(l_tree.Set(L"C:\\Src"));
        ASSERT_TRUE(l_tree.Copy(l_strTarget));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        EXPECT_TRUE(l_tree.GetErrorOccured());
        EXPECT_EQ(l_tree.GetErrorCode(), win::ERROR_FILE_NOT_FOUND);
        const std::wstring l_strMessage = l_tree.GetErrorMessage();
        // The five are aux.c, NUL, "Com1 .txt", the folder lpt1 and inner.txt within it. A blank
        // between the device name and the dot does not make the name an ordinary one.
        if (l_nOptions & qvfile::GFileOperationClass::ContinueOnError) {
            // The folder lpt1 and the file in it fail too.
            EXPECT_NE(l_strMessage.find(L"5 files could not be copied"), std::wstring::npos)
                << win::text::WideToUtf8(l_strMessage);
            EXPECT_EQ(qvtest::FilesBelow(m.HostPath(l_strTarget)),
                      (Files{"console.txt", "good.txt"}));
        } else {
            EXPECT_EQ(l_strMessage.find(L"files could not be copied"), std::wstring::npos);
        }
        // Nothing of a device's name is on the drive, not even an empty folder.
        for (const auto& l_entry : std::filesystem::directory_iterator(m.HostPath(l_strTarget))) {
            // Folders are listed here as well as files, so an empty lpt1 folder, which FilesBelow
            // would not show, is caught.
            const std::string l_strName = l_entry.path().filename().string();
            EXPECT_TRUE(l_strName == "console.txt" || l_strName == "good.txt") << l_strName;
        }
    }
}

TEST_F(LocalCopy, AFileKeepsItsNameTimeAndAttributesInItsTargetFolder) {
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Data\\a.dat",
                                       win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
    // The first entry is the access time and the second the modification time. They differ so that
    // a mix-up shows, and the half second shows whether fractions survive the copy.
    struct timespec l_times[2] = {{1000000000, 0}, {1234567890, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(L"C:\\Data\\a.dat").c_str(), l_times, 0), 0);
    GFile l_file;
    // The source is named in another case than it is stored in, to see which of the two spellings
    // the copy gets.
    ASSERT_TRUE(l_file.Set(L"C:\\data\\A.DAT"));
    ASSERT_TRUE(l_file.Copy(L"E:\\Stick"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_file));
    ASSERT_FALSE(l_file.GetErrorOccured()) << win::text::WideToUtf8(l_file.GetErrorMessage());
    EXPECT_EQ(m.ReadFile(L"E:\\Stick\\a.dat"), "alpha"); // the stored name's case
    EXPECT_EQ(win::GetFileAttributes(L"E:\\Stick\\a.dat"),
              win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
    GFile l_copy;
    ASSERT_TRUE(l_copy.Set(L"E:\\Stick\\a.dat"));
    EXPECT_EQ(l_copy.GetTime(), l_file.GetTime());
    // File times count steps of 100 ns from 1601, and 11644473600 seconds lie between 1601 and
    // 1970. The half second is 500000000 ns / 100 = 5000000 steps.
    EXPECT_EQ(l_file.GetTime(), (1234567890ULL + 11644473600ULL) * 10000000ULL + 5000000ULL);
}

// The attributes come through whatever the process's umask would take from a new file.
TEST_F(LocalCopy, AttributesComeThroughUnderAnyUmask) {
    const win::DWORD kAttributes[] = {
        win::FILE_ATTRIBUTE_NORMAL,
        win::FILE_ATTRIBUTE_ARCHIVE,
        win::FILE_ATTRIBUTE_READONLY,
        win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_ARCHIVE,
    };
    // The files f0.dat to f3.dat, one for each attribute set, are written first and given their
    // attributes in a second pass.
    for (size_t l_i = 0; l_i < std::size(kAttributes); ++l_i)
        m.WriteFile(L"C:\\Modes\\f" + std::to_wstring(l_i) + L".dat", "x");
    for (size_t l_i = 0; l_i < std::size(kAttributes); ++l_i)
        ASSERT_TRUE(win::SetFileAttributes(
            (L"C:\\Modes\\f" + std::to_wstring(l_i) + L".dat").c_str(), kAttributes[l_i]));
    for (mode_t l_nUmask : {mode_t(022), mode_t(077), mode_t(0)}) {
        // The umask belongs to the whole process, so it also applies to the copy's worker thread.
        // It stays set until the wait is over and is put back before the results are checked. The
        // decimal value names the target: 022 gives D:\Umask18 and 077 gives D:\Umask63.
        const mode_t l_nOld = ::umask(l_nUmask);
        const std::wstring l_strTarget = L"D:\\Umask" + std::to_wstring(l_nUmask);
        TreeCopier l_tree;
        ASSERT_TRUE(l_tree.Set(L"C:\\Modes\\"));
        ASSERT_TRUE(l_tree.Copy(l_strTarget));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        ::umask(l_nOld);
        ASSERT_FALSE(l_tree.GetErrorOccured());
        for (size_t l_i = 0; l_i < std::size(kAttributes); ++l_i) {
            const std::wstring l_strName = L"\\f" + std::to_wstring(l_i) + L".dat";
            struct stat l_source, l_copy;
            ASSERT_EQ(::stat(Host((L"C:\\Modes" + l_strName).c_str()).c_str(), &l_source), 0);
            ASSERT_EQ(::stat(Host((l_strTarget + l_strName).c_str()).c_str(), &l_copy), 0);
            // The full host modes are compared, not the Windows attributes, so a permission bit
            // lost to the umask is seen even where no attribute would show it.
            EXPECT_EQ(l_copy.st_mode, l_source.st_mode) << l_nUmask << " " << l_i;
        }
    }
}

TEST_F(LocalCopy, GetTimeOfAMissingFileIsZero) {
    GFile l_file;
    // The result of Set is ignored on purpose: a caller may ask for the time without checking, and
    // gets 0 for a file that is not there.
    l_file.Set(L"C:\\Data\\missing.ini");
    EXPECT_EQ(l_file.GetTime(), 0u);
}

TEST_F(LocalCopy, NamesInAnExistingTargetAreFoundWithoutCase) {
    // The folder and the file already exist in capitals. The host tells cases apart, so a copier
    // that used the source's spelling unchecked would put a second folder Recipes beside RECIPES
    // and leave the older file as it was.
    m.WriteFile(L"D:\\Out\\RECIPES\\R1.DAT", "older");
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(L"C:\\Data\\"));
    ASSERT_TRUE(l_tree.Copy(L"d:\\out"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_FALSE(l_tree.GetErrorOccured());
    EXPECT_EQ(m.ReadFile(L"D:\\Out\\RECIPES\\R1.DAT"), "recipe one");
    EXPECT_FALSE(std::filesystem::exists(Host(L"D:\\Out\\Recipes")));
}

TEST_F(LocalCopy, ALargeFileIsCopiedWhole) {
    std::string l_strBig(24u << 20, '\0');
    // Marks every 4093rd byte with the low byte of its position, for example 0xFD at 4093 and 0xFA
    // at 8186. The step does not divide a power of two, so blocks that are swapped, repeated or
    // left out change the contents.
    for (size_t l_i = 0; l_i < l_strBig.size(); l_i += 4093) l_strBig[l_i] = static_cast<char>(l_i);
    m.WriteFile(L"C:\\Data\\Big\\image.bin", l_strBig);
    GFile l_file;
    ASSERT_TRUE(l_file.Set(L"C:\\Data\\Big\\image.bin"));
    EXPECT_EQ(l_file.GetSize(), l_strBig.size());
    ASSERT_TRUE(l_file.Copy(L"D:\\Images"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_file));
    EXPECT_FALSE(l_file.GetErrorOccured());
    EXPECT_EQ(l_file.GetProgressInPercent(), 100);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 24 MB.
    EXPECT_TRUE(m.ReadFile(L"D:\\Images\\image.bin") == l_strBig);
}

TEST_F(LocalCopy, AFileCopiedOntoItselfIsKept) {
    GFile l_file;
    ASSERT_TRUE(l_file.Set(L"C:\\Data\\a.dat"));
    // C:\DATA is the source's own folder in another case, so source and target are one file.
    // Opening the target for writing in the usual way would empty the source before it was read.
    ASSERT_TRUE(l_file.Copy(L"C:\\DATA"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_file));
    EXPECT_FALSE(l_file.GetErrorOccured());
    EXPECT_EQ(m.ReadFile(L"C:\\Data\\a.dat"), "alpha");
}

TEST_F(LocalCopy, HostLinksAreNotFollowedOutOfTheTree) {
    m.WriteFile(L"D:\\Secret\\key.txt", "secret");
    // Four links: a file and a folder outside the tree, a file inside it, and the tree itself.
    // Only alias.dat, which stays inside, is copied. The others are left out without an error, and
    // following Loop would never end.
    std::filesystem::create_symlink(Host(L"D:\\Secret\\key.txt"), Host(L"C:\\Data\\key.txt"));
    std::filesystem::create_directory_symlink(Host(L"D:\\Secret"), Host(L"C:\\Data\\Outside"));
    std::filesystem::create_symlink(Host(L"C:\\Data\\a.dat"), Host(L"C:\\Data\\alias.dat"));
    std::filesystem::create_directory_symlink(Host(L"C:\\Data"), Host(L"C:\\Data\\Loop"));
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(L"C:\\Data"));
    ASSERT_TRUE(l_tree.Copy(L"D:\\Out"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_FALSE(l_tree.GetErrorOccured());
    EXPECT_EQ(qvtest::FilesBelow(Host(L"D:\\Out")),
              (Files{"a.dat", "alias.dat", "b.txt", "Recipes/r1.dat", "Recipes/r2.bak",
                     "tmp/scratch.dat"}));
    EXPECT_EQ(m.ReadFile(L"D:\\Out\\alias.dat"), "alpha");
    // The copy of alias.dat holds the bytes of a.dat as a file of its own, not a link back into
    // the source.
    EXPECT_FALSE(std::filesystem::is_symlink(Host(L"D:\\Out\\alias.dat")));
}

TEST_F(LocalCopy, ATargetLinkIsReplacedNotWrittenThrough) {
    m.WriteFile(L"E:\\Keep\\a.dat", "must stay");
    m.MakeDir(L"D:\\Out");
    // The target name is a link to a file on another drive. Writing through it would change
    // E:\Keep\a.dat, so the link must give way to a real file.
    std::filesystem::create_symlink(Host(L"E:\\Keep\\a.dat"), Host(L"D:\\Out\\a.dat"));
    GFile l_file;
    ASSERT_TRUE(l_file.Set(L"C:\\Data\\a.dat"));
    ASSERT_TRUE(l_file.Copy(L"D:\\Out"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_file));
    EXPECT_FALSE(l_file.GetErrorOccured());
    EXPECT_EQ(m.ReadFile(L"E:\\Keep\\a.dat"), "must stay");
    EXPECT_EQ(m.ReadFile(L"D:\\Out\\a.dat"), "alpha");
}

TEST_F(LocalCopy, ACopyToACdRomOrAnUnknownDriveFails) {
    for (const wchar_t* l_psz : {L"F:\\Disc", L"Q:\\Out"}) {
        TreeCopier l_tree;
        ASSERT_TRUE(l_tree.Set(L"C:\\Data"));
        // Copy still returns true for a target that cannot be written. The failure comes from the
        // worker and is known only after the wait, with the target's path in the message.
        ASSERT_TRUE(l_tree.Copy(l_psz));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        EXPECT_TRUE(l_tree.GetErrorOccured()) << win::text::WideToUtf8(l_psz);
        EXPECT_NE(l_tree.GetErrorMessage().find(l_psz), std::wstring::npos);
    }
}

TEST_F(LocalCopy, DeletingTheObjectStopsARunningCopy) {
    m.WriteFile(L"C:\\Data\\Big\\image.bin", std::string(64u << 20, 'x'));
    auto l_pTree = std::make_unique<TreeCopier>();
    ASSERT_TRUE(l_pTree->Set(L"C:\\Data"));
    ASSERT_TRUE(l_pTree->Copy(L"D:\\Out"));
    l_pTree.reset(); // joins the worker; must neither hang nor leave it running
    // Stopped in the middle of the file, the part written is removed.
    const std::string l_strCopy = m.HostPath(L"D:\\Out\\Big\\image.bin");
    // Both outcomes are right, since the worker may finish before the object is deleted: either
    // there is no file at all or it has its full 64 MB. A shorter file would be a broken copy
    // under a valid name.
    EXPECT_TRUE(!std::filesystem::exists(l_strCopy) ||
                std::filesystem::file_size(l_strCopy) == (64u << 20));
}

TEST_F(LocalCopy, FolderExistsAndCreateDirectoryWithPath) {
    EXPECT_TRUE(TreeCopier::FolderExists(L"c:\\data\\recipes"));
    EXPECT_TRUE(TreeCopier::FolderExists(L"C:\\"));
    EXPECT_FALSE(TreeCopier::FolderExists(L"C:\\Data\\a.dat"));
    EXPECT_FALSE(TreeCopier::FolderExists(L""));
    EXPECT_TRUE(TreeCopier::CreateDirectoryWithPath(L"D:\\___InstallData\\QVN\\x"));
    EXPECT_TRUE(std::filesystem::is_directory(Host(L"D:\\___InstallData\\QVN\\x")));
    // A path that already exists counts as success, with or without the trailing backslash.
    EXPECT_TRUE(TreeCopier::CreateDirectoryWithPath(L"D:\\___InstallData\\QVN\\x\\"));
    // A file stands where a parent folder would be needed, so the folder cannot be made.
    EXPECT_FALSE(TreeCopier::CreateDirectoryWithPath(L"C:\\Data\\a.dat\\sub"));
    EXPECT_FALSE(TreeCopier::CreateDirectoryWithPath(L"F:\\Disc"));
}

TEST_F(LocalCopy, AShareIsCopiedIntoAFreshFolderAsTheServerDataStepDoesIt) {
    m.WriteFile(L"\\\\CELL\\QVN$\\4711\\machine.xml", "<m/>");
    m.WriteFile(L"\\\\CELL\\QVN$\\4711\\Sub\\x.ini", "x");
    // The target exists before the copy starts, so the copy has to accept an existing folder.
    ASSERT_TRUE(TreeCopier::CreateDirectoryWithPath(L"D:\\___InstallData\\QVN"));
    TreeCopier l_tree;
    // The share is named in another case than its files were written with, so server and share
    // names must match without case too.
    ASSERT_TRUE(l_tree.Set(L"\\\\cell\\qvn$"));
    l_tree.SetCopyOptions(static_cast<qvfile::GFileOperationClass::CopyOptions>(16));
    ASSERT_TRUE(l_tree.Copy(L"D:\\___InstallData\\QVN"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    EXPECT_FALSE(l_tree.GetErrorOccured()) << win::text::WideToUtf8(l_tree.GetErrorMessage());
    EXPECT_EQ(qvtest::FilesBelow(Host(L"D:\\___InstallData\\QVN")),
              (Files{"4711/machine.xml", "4711/Sub/x.ini"}));
}
