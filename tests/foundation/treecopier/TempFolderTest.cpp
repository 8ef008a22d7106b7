/*
 * Checks that a temporary folder lives exactly as long as its object, and that copying a file into
 * it either works or gives a reason and leaves nothing behind.
 */
#include "foundation/treecopier/TempFolder.h"

#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Counts files and folders directly inside, not those deeper down.
size_t EntriesIn(const std::string& p_strHostDir) {
    size_t l_n = 0;
    for (const auto& l_entry : std::filesystem::directory_iterator(p_strHostDir)) {
        (void)l_entry;
        ++l_n;
    }
    return l_n;
}

} // namespace

TEST(TempFolder, AFileCopiedIntoItIsGoneWithTheFolder) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"D:\\Backup\\SP\\InstallSp.ini", "[Servicepack]\nVersion=1.2\n");
    std::wstring l_strFolder;
    {
        // The inner block ends the object's life before the checks on its folder.
        qvfile::TempFolder l_temp;
        l_strFolder = l_temp.Path();
        ASSERT_EQ(l_strFolder.rfind(L"C:\\Temp\\qvn", 0), 0u) << l_strFolder;
        // The trailing backslash lets callers append a file name directly, as done below.
        EXPECT_EQ(l_strFolder.back(), L'\\');
        std::wstring l_strError;
        ASSERT_TRUE(qvfile::CopyFileInto(L"D:\\Backup\\SP\\InstallSp.ini", l_strFolder, l_strError))
            << l_strError;
        EXPECT_EQ(l_machine.ReadFile(l_strFolder + L"InstallSp.ini"),
                  "[Servicepack]\nVersion=1.2\n");
    }
    EXPECT_FALSE(l_machine.Exists(l_strFolder));
    // Nothing else may remain either.
    EXPECT_EQ(EntriesIn(l_machine.HostPath(L"C:\\Temp")), 0u);
}

TEST(TempFolder, AMissingFileIsNotCopiedAndSaysWhy) {
    qvtest::TestMachine l_machine;
    qvfile::TempFolder l_temp;
    std::wstring l_strError;
    EXPECT_FALSE(qvfile::CopyFileInto(L"D:\\Backup\\SP\\InstallSp.ini", l_temp.Path(), l_strError));
    EXPECT_FALSE(l_strError.empty());
    EXPECT_EQ(EntriesIn(l_machine.HostPath(l_temp.Path())), 0u);
}
