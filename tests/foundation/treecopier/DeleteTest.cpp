#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <filesystem>

using qvfile::GFile;
using qvfile::TreeCopier;

namespace {

class Delete : public ::testing::Test {
protected:
    void SetUp() override {
        m.WriteFile(L"C:\\Stage\\a.txt", "a");
        m.WriteFile(L"C:\\Stage\\Sub\\b.txt", "b");
        m.WriteFile(L"\\\\SRV\\Data\\keep.txt", "k");
    }
    qvtest::TestMachine m;
};

} // namespace

TEST_F(Delete, AFolderGoesWithItsContentsAndLinksAreRemovedNotFollowed) {
    m.WriteFile(L"D:\\Other\\keep.txt", "k");
    std::filesystem::create_directory_symlink(m.HostPath(L"D:\\Other"),
                                              m.HostPath(L"C:\\Stage\\Sub\\Link"));
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Stage\\a.txt", win::FILE_ATTRIBUTE_READONLY));
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(L"C:\\Stage\\"));
    EXPECT_TRUE(l_tree.Delete());
    EXPECT_FALSE(l_tree.GetErrorOccured());
    EXPECT_FALSE(m.Exists(L"C:\\Stage"));
    EXPECT_EQ(m.ReadFile(L"D:\\Other\\keep.txt"), "k");
}

TEST_F(Delete, DeleteExFalseEmptiesTheFolderAndKeepsIt) {
    TreeCopier l_tree;
    ASSERT_TRUE(l_tree.Set(L"C:\\Stage"));
    EXPECT_TRUE(l_tree.DeleteEx(false));
    EXPECT_TRUE(std::filesystem::is_empty(m.HostPath(L"C:\\Stage")));
    EXPECT_TRUE(l_tree.DeleteEx(true));
    EXPECT_FALSE(m.Exists(L"C:\\Stage"));
}

TEST_F(Delete, RootsAndEmptyPathsAreRefused) {
    for (const wchar_t* l_psz : {L"", L"C:\\", L"c:", L"C:\\Stage\\..", L"\\\\SRV\\Data\\",
                                 L"\\\\srv\\data", L"C:\\Stage\\*.*"}) {
        TreeCopier l_tree;
        l_tree.Set(l_psz);
        EXPECT_FALSE(l_tree.Delete()) << win::text::WideToUtf8(l_psz);
        EXPECT_TRUE(l_tree.GetErrorOccured());
        EXPECT_FALSE(l_tree.DeleteEx(true));
    }
    EXPECT_EQ(m.ReadFile(L"C:\\Stage\\a.txt"), "a");
    EXPECT_EQ(m.ReadFile(L"\\\\SRV\\Data\\keep.txt"), "k");
    EXPECT_TRUE(m.Exists(L"C:\\Quovane"));
}

TEST_F(Delete, AFileObjectRemovesAReadOnlyFileButNoFolder) {
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Stage\\a.txt", win::FILE_ATTRIBUTE_READONLY));
    GFile l_file;
    ASSERT_TRUE(l_file.Set(L"C:\\Stage\\A.TXT"));
    EXPECT_TRUE(l_file.Delete());
    EXPECT_FALSE(m.Exists(L"C:\\Stage\\a.txt"));
    EXPECT_FALSE(l_file.Delete()); // gone
    EXPECT_TRUE(l_file.GetErrorOccured());
    GFile l_folder;
    l_folder.Set(L"C:\\Stage\\Sub");
    EXPECT_FALSE(l_folder.Delete());
    EXPECT_TRUE(m.Exists(L"C:\\Stage\\Sub\\b.txt"));
}
