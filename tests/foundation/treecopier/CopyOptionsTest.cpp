#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using qvfile::GFileOperationClass;
using qvfile::TreeCopier;

namespace {

constexpr unsigned kNov = 0x30 + 1;    // the backup job's NOV entries
constexpr unsigned kPath = 0x30 + 4;   // its normal entries
constexpr unsigned kServer = 16;       // the server-data copy
constexpr unsigned kUpdate = 0x30 + 2; // only newer sources

void SetTime(const std::string& p_strHost, time_t p_t) {
    struct timespec l_times[2] = {{p_t, 0}, {p_t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p_strHost.c_str(), l_times, 0), 0);
}

struct ExistingCase {
    unsigned options;
    bool targetReadOnly;
    time_t targetTime; // the source's time is 2000000000
    const char* expected;
    bool error;
};
const ExistingCase kExisting[] = {
    {kPath, false, 1000000000, "new", false},
    {kPath, true, 1000000000, "new", false}, // a read-only target is replaced
    {kNov, false, 1000000000, "old", false},
    {kNov | GFileOperationClass::Overwrite, false, 1000000000, "old", false}, // NOV wins
    {kUpdate, true, 1000000000, "new", false},
    {kUpdate, false, 2100000000, "old", false},
    {kUpdate, false, 2000000000, "old", false},
    {kServer, false, 1000000000, "old", true}, // no overwrite bit: the file fails
    {GFileOperationClass::DefaultOptions, true, 1000000000, "new", false},
};

class CopyOptions : public ::testing::Test {
protected:
    qvtest::TestMachine m;
};

} // namespace

TEST_F(CopyOptions, TheOptionsDecideWhatBecomesOfAnExistingTarget) {
    for (const auto& c : kExisting) {
        const std::wstring l_strTarget = L"D:\\T" + std::to_wstring(&c - kExisting);
        m.WriteFile(L"C:\\Src\\x.ini", "new");
        SetTime(m.HostPath(L"C:\\Src\\x.ini"), 2000000000);
        m.WriteFile(l_strTarget + L"\\X.INI", "old");
        SetTime(m.HostPath(l_strTarget + L"\\X.INI"), c.targetTime);
        if (c.targetReadOnly) {
            ASSERT_TRUE(win::SetFileAttributes((l_strTarget + L"\\X.INI").c_str(),
                                               win::FILE_ATTRIBUTE_READONLY));
        }
        qvfile::GFile l_file;
        l_file.SetCopyOptions(static_cast<GFileOperationClass::CopyOptions>(c.options));
        EXPECT_EQ(l_file.GetUpdateOnly(), (c.options & 2) != 0);
        ASSERT_TRUE(l_file.Set(L"C:\\Src\\x.ini"));
        ASSERT_TRUE(l_file.Copy(l_strTarget));
        ASSERT_TRUE(qvtest::WaitForCopy(l_file));
        EXPECT_EQ(l_file.GetErrorOccured(), c.error) << "case " << (&c - kExisting);
        EXPECT_EQ(m.ReadFile(l_strTarget + L"\\X.INI"), c.expected) << "case " << (&c - kExisting);
        EXPECT_FALSE(m.Exists(l_strTarget + L"\\x.ini") &&
                     std::filesystem::exists(m.HostPath(l_strTarget) + "/x.ini"))
            << "a second file beside the existing one";
    }
}

TEST_F(CopyOptions, CreateTargetMakesAMissingTargetFolderWithItsParents) {
    m.WriteFile(L"C:\\Src\\a.txt", "a");
    for (unsigned l_nOptions : {kPath, kServer, 0x04u}) {
        TreeCopier l_tree;
        l_tree.SetCopyOptions(static_cast<GFileOperationClass::CopyOptions>(l_nOptions));
        ASSERT_TRUE(l_tree.Set(L"C:\\Src"));
        const std::wstring l_strTarget = L"D:\\New" + std::to_wstring(l_nOptions) + L"\\Deep\\Er";
        ASSERT_TRUE(l_tree.Copy(l_strTarget));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        const bool l_bCreates = (l_nOptions & GFileOperationClass::CreateTarget) != 0;
        EXPECT_EQ(l_tree.GetErrorOccured(), !l_bCreates) << l_nOptions;
        EXPECT_EQ(m.Exists(l_strTarget + L"\\a.txt"), l_bCreates) << l_nOptions;
        if (!l_bCreates) {
            EXPECT_NE(l_tree.GetErrorMessage().find(L"(3)"), std::wstring::npos);
        }
    }
}

TEST_F(CopyOptions, ContinueOnErrorCopiesTheRestAndStillReportsTheFailure) {
    for (const wchar_t* l_psz : {L"a.txt", L"b.txt", L"c.txt"})
        m.WriteFile(std::wstring(L"C:\\Src\\") + l_psz, "x");
    for (unsigned l_nOptions : {kPath, 0x14u}) {
        const std::wstring l_strTarget = L"D:\\Out" + std::to_wstring(l_nOptions);
        m.MakeDir(l_strTarget + L"\\a.txt"); // a folder where a file belongs
        m.MakeDir(l_strTarget + L"\\b.txt");
        TreeCopier l_tree;
        l_tree.SetCopyOptions(static_cast<GFileOperationClass::CopyOptions>(l_nOptions));
        ASSERT_TRUE(l_tree.Set(L"C:\\Src"));
        ASSERT_TRUE(l_tree.Copy(l_strTarget));
        ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
        EXPECT_TRUE(l_tree.GetErrorOccured());
        const bool l_bGoesOn = (l_nOptions & GFileOperationClass::ContinueOnError) != 0;
        EXPECT_EQ(m.Exists(l_strTarget + L"\\c.txt"), l_bGoesOn) << l_nOptions;
        if (l_bGoesOn) {
            EXPECT_NE(l_tree.GetErrorMessage().find(L"2 files could not be copied"),
                      std::wstring::npos);
        }
        EXPECT_NE(l_tree.GetErrorMessage().find(L"C:\\Src\\a.txt"), std::wstring::npos);
    }
}
