// A tree copied into a target the copy makes runs several folders at once; into a folder that
// is already there it runs one file after another. Both must leave the same result, failures
// and the copy's end included.
#include "foundation/treecopier/GFileOperationClass.h"
#include "foundation/treecopier/TestSeam.h"
#include "foundation/treecopier/TreeCopier.h"
#include "tests/foundation/treecopier/CopyTestSupport.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Options = qvfile::GFileOperationClass::CopyOptions;

// Every file and folder below the host folder, folders with a trailing "/".
std::set<std::string> EntriesBelow(const std::string& p_strHost) {
    std::set<std::string> l_entries;
    for (const auto& l_entry : std::filesystem::recursive_directory_iterator(p_strHost)) {
        std::string l_str = l_entry.path().lexically_relative(p_strHost).string();
        if (l_entry.is_directory()) l_str += "/";
        l_entries.insert(l_str);
    }
    return l_entries;
}

struct Outcome {
    bool bError = false;
    unsigned long dwCode = 0;
    std::wstring strMessage;
};

Outcome CopyTree(const wchar_t* p_pszTarget, unsigned p_nOptions) {
    qvfile::TreeCopier l_tree;
    l_tree.SetCopyOptions(static_cast<Options>(p_nOptions));
    EXPECT_TRUE(l_tree.Set(L"C:\\Src"));
    EXPECT_TRUE(l_tree.Copy(p_pszTarget));
    EXPECT_TRUE(qvtest::WaitForCopy(l_tree));
    Outcome l_outcome;
    l_outcome.bError = l_tree.GetErrorOccured();
    l_outcome.dwCode = l_tree.GetErrorCode();
    l_outcome.strMessage = l_tree.GetErrorMessage();
    return l_outcome;
}

class FolderCopies : public ::testing::Test {
protected:
    void SetUp() override {
        // Folders beside and below each other, so that a folder waits for its parent.
        m.WriteFile(L"C:\\Src\\top.txt", "top");
        for (const wchar_t* l_pszFolder : {L"A", L"B", L"B\\Deep", L"B\\Deep\\Deeper", L"C"})
            for (int l_n = 0; l_n < 12; ++l_n)
                m.WriteFile(std::wstring(L"C:\\Src\\") + l_pszFolder + L"\\f" +
                                std::to_wstring(l_n) + L".dat",
                            std::string(static_cast<size_t>(l_n * 700), 'a' + char(l_n)));
        m.MakeDir(L"C:\\Src\\B\\Empty");
        // Times and attributes to be kept.
        struct timespec l_times[2] = {{1000000000, 0}, {1234567890, 500000000}};
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, m.HostPath(L"C:\\Src\\B\\Deep\\f3.dat").c_str(), l_times, 0), 0);
        ASSERT_TRUE(win::SetFileAttributes(L"C:\\Src\\C\\f5.dat", win::FILE_ATTRIBUTE_READONLY |
                                                                      win::FILE_ATTRIBUTE_HIDDEN));
    }
    qvtest::TestMachine m;
};

TEST_F(FolderCopies, ANewTargetGetsTheTreeWithItsTimesAndAttributes) {
    EXPECT_FALSE(CopyTree(L"D:\\New", Options::DefaultOptions).bError);
    const std::string l_strSource = m.HostPath(L"C:\\Src");
    const std::string l_strCopy = m.HostPath(L"D:\\New");
    EXPECT_EQ(qvtest::TreeDifferences(l_strSource, l_strCopy), std::vector<std::string>());
    for (const auto& l_entry : std::filesystem::recursive_directory_iterator(l_strSource)) {
        if (l_entry.is_directory()) continue;
        const std::string l_strRel = l_entry.path().lexically_relative(l_strSource).string();
        struct stat l_a, l_b;
        ASSERT_EQ(::stat(l_entry.path().c_str(), &l_a), 0);
        ASSERT_EQ(::stat((l_strCopy + "/" + l_strRel).c_str(), &l_b), 0) << l_strRel;
        EXPECT_EQ(l_a.st_mode, l_b.st_mode) << l_strRel;
        EXPECT_EQ(l_a.st_mtim.tv_sec, l_b.st_mtim.tv_sec) << l_strRel;
        EXPECT_EQ(l_a.st_mtim.tv_nsec / 100, l_b.st_mtim.tv_nsec / 100) << l_strRel;
    }
}

// Files that fail (names Windows keeps for devices) in several folders: with and without
// going on after a failure, the new target ends as the one that was there already.
TEST_F(FolderCopies, FailuresEndTheCopyAsOneFileAfterAnotherWould) {
    for (const wchar_t* l_psz : {L"B\\Deep\\aux.txt", L"C\\nul.dat", L"B\\Deep\\Deeper\\com1"})
        m.WriteFile(std::wstring(L"C:\\Src\\") + l_psz, "device");
    // B's large files are copied in runs side by side; one of B's files after them fails.
    for (const wchar_t* l_psz : {L"big0.bin", L"big1.bin", L"big2.bin"}) {
        const std::wstring l_strBig = std::wstring(L"C:\\Src\\B\\") + l_psz;
        m.WriteFile(l_strBig, "start");
        ASSERT_EQ(::truncate(m.HostPath(l_strBig).c_str(), 24 << 20), 0);
    }
    m.WriteFile(L"C:\\Src\\B\\com2.big", "device");
    const unsigned kOptions[] = {
        Options::DefaultOptions,
        Options::Overwrite | Options::CreateTarget,
    };
    for (unsigned l_nOptions : kOptions) {
        SCOPED_TRACE(l_nOptions);
        const std::wstring l_strSeq = L"D:\\Seq" + std::to_wstring(l_nOptions);
        const std::wstring l_strNew = L"D:\\New" + std::to_wstring(l_nOptions);
        m.MakeDir(l_strSeq);
        const Outcome l_seq = CopyTree(l_strSeq.c_str(), l_nOptions);
        const Outcome l_new = CopyTree(l_strNew.c_str(), l_nOptions);
        EXPECT_TRUE(l_seq.bError);
        EXPECT_EQ(l_new.bError, l_seq.bError);
        EXPECT_EQ(l_new.dwCode, l_seq.dwCode);
        EXPECT_EQ(l_new.strMessage, l_seq.strMessage);
        const std::set<std::string> l_entries = EntriesBelow(m.HostPath(l_strSeq));
        EXPECT_EQ(EntriesBelow(m.HostPath(l_strNew)), l_entries);
        // Without going on, the copy ends at the first failure in the tree's order: B's
        // com2.big, after all of A and B's large files, before the rest of B.
        const size_t l_nAfter = l_nOptions == Options::DefaultOptions ? 1u : 0u;
        EXPECT_EQ(l_entries.count("A/f11.dat"), 1u);
        EXPECT_EQ(l_entries.count("B/big2.bin"), 1u);
        EXPECT_EQ(l_entries.count("B/f0.dat"), l_nAfter);
        EXPECT_EQ(l_entries.count("B/Deep/f0.dat"), l_nAfter);
        EXPECT_EQ(l_entries.count("C/"), l_nAfter);
        EXPECT_EQ(qvtest::TreeDifferences(m.HostPath(l_strSeq), m.HostPath(l_strNew)),
                  std::vector<std::string>());
    }
}

// A stop leaves every file it leaves whole, in any of the folders.
TEST_F(FolderCopies, AStopLeavesOnlyWholeFiles) {
    qvfile::TreeCopier l_tree;
    qvfile::seam::SetHook([&](qvfile::seam::Point p_point, unsigned long long p_n) {
        if (p_point == qvfile::seam::Point::File && p_n == 10) l_tree.Cancel();
    });
    ASSERT_TRUE(l_tree.Set(L"C:\\Src"));
    ASSERT_TRUE(l_tree.Copy(L"D:\\New"));
    ASSERT_TRUE(qvtest::WaitForCopy(l_tree));
    qvfile::seam::SetHook(nullptr);
    EXPECT_EQ(l_tree.GetErrorCode(), win::ERROR_OPERATION_ABORTED);
    const std::string l_strSource = m.HostPath(L"C:\\Src");
    const std::string l_strCopy = m.HostPath(L"D:\\New");
    const std::set<std::string> l_copied = qvtest::FilesBelow(l_strCopy);
    EXPECT_LT(l_copied.size(), qvtest::FilesBelow(l_strSource).size());
    auto l_bytes = [](const std::string& p_strPath) {
        std::ostringstream l_out;
        l_out << std::ifstream(p_strPath, std::ios::binary).rdbuf();
        return l_out.str();
    };
    for (const std::string& l_strFile : l_copied)
        EXPECT_EQ(l_bytes(l_strCopy + "/" + l_strFile), l_bytes(l_strSource + "/" + l_strFile))
            << l_strFile;
}

} // namespace
