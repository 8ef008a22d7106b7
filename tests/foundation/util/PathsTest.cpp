/*
 * Checks the path helpers against a simulated machine: existence and kind of a path, its last
 * element, free space, the CD-ROM drive and temporary folders. The fixture builds a new machine
 * with one file and two share folders, and the tests ask the helpers about it. Two tests also
 * change what the helpers see, one by installing a path probe and one by reconfiguring the drives.
 */
#include "foundation/util/Paths.h"
#include "foundation/util/PathProbe.h"
#include "tests/support/TestMachine.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"

#include <gtest/gtest.h>

namespace {

// Drive C gets a fixed amount of free space so that a result can be compared exactly. The locked
// share has a user and a password, so it stays out of reach for these tests, none of which logs on
// to it.
const char* const kMachine = "[Drive C]\nFreeBytes=1048576\n"
                             "[Share \\\\locked\\data]\nUser=op\nPassword=pw\n";

class PathsTest : public ::testing::Test {
protected:
    PathsTest() : m_machine(kMachine) {
        m_machine.WriteFile(L"C:\\Data\\file.txt", "x");
        m_machine.MakeDir(L"\\\\srv\\share\\dir");
        m_machine.MakeDir(L"\\\\locked\\data\\dir");
    }
    qvtest::TestMachine m_machine;
};

TEST_F(PathsTest, PathExists) {
    struct Case {
        const wchar_t* pszPath;
        bool bExists;
    };
    // Quotes, leading blanks, letter case and a closing backslash don't change the answer, and a
    // wildcard counts as existing when it matches something: `f*.txt` finds file.txt.
    const Case l_cases[] = {
        {L"C:\\Data\\file.txt", true},
        {L"c:\\data\\FILE.TXT", true},
        {L"C:\\Data\\", true},
        {L"\"C:\\Data\\\"", true},
        {L"  C:\\Data", true},
        {L"C:\\", true},
        {L"C:\\Data\\f*.txt", true},
        {L"\\\\srv\\share\\", true},
        {L"\\\\srv\\share\\dir\\", true},
        {L"C:\\Data\\missing.txt", false},
        {L"F:\\", false}, // a CD-ROM drive without a disc
        {L"Q:\\", false},
        {L"", false},
        {L"\"\"", false},
        {L"\\\\locked\\data\\dir", false}, // a share not logged on to
        {L"ftp://u:p@10.0.0.1/x", false},  // no copy library to ask
    };
    for (const Case& l_c : l_cases) EXPECT_EQ(PathExists(l_c.pszPath), l_c.bExists) << l_c.pszPath;
}

TEST_F(PathsTest, PathExistsAsksTheProbeForWhatASearchCannotReach) {
    std::vector<std::wstring> l_asked;
    // SetPathProbe hands back the probe that was set before. The new one refers to the local list,
    // so the old one has to be put back before this test returns.
    auto l_old = SetPathProbe([&](const std::wstring& p_strPath) {
        l_asked.push_back(p_strPath);
        // An exception from the probe must not escape from PathExists; the path just counts as
        // missing.
        if (p_strPath.find(L"throws") != std::wstring::npos) throw std::runtime_error("no");
        return p_strPath.rfind(L"ftp://", 0) == 0;
    });
    EXPECT_TRUE(PathExists(L"ftp://u:p@10.0.0.1/x/"));
    EXPECT_FALSE(PathExists(L"C:\\missing"));
    EXPECT_FALSE(PathExists(L"ftp://u:p@10.0.0.1/throws"));
    EXPECT_TRUE(PathExists(L"C:\\Data\\file.txt"));
    SetPathProbe(l_old);
    // The existing file isn't in the list, as the probe is asked only after the search has found
    // nothing. The first path arrives with its closing slash intact.
    EXPECT_EQ(l_asked, (std::vector<std::wstring>{L"ftp://u:p@10.0.0.1/x/", L"C:\\missing",
                                                  L"ftp://u:p@10.0.0.1/throws"}));
}

TEST_F(PathsTest, IsDirectoryAndLastElement) {
    EXPECT_TRUE(IsDirectory(L"C:\\Data"));
    EXPECT_TRUE(IsDirectory(L"C:\\Data\\"));
    EXPECT_FALSE(IsDirectory(L"C:\\Data\\file.txt"));
    // A pattern is neither a directory nor a file here, even where it matches one, unlike in
    // PathExists.
    EXPECT_FALSE(IsDirectory(L"C:\\Dat*"));
    EXPECT_TRUE(IsFile(L"C:\\Data\\file.txt"));
    EXPECT_FALSE(IsFile(L"C:\\Data"));
    EXPECT_FALSE(IsFile(L"C:\\Data\\missing.txt"));
    EXPECT_FALSE(IsFile(L"C:\\Data\\file.tx?"));
    struct Case {
        const wchar_t* pszPath;
        const wchar_t* pszLast;
    };
    // Both kinds of slash separate elements and closing ones are skipped, so `C:\Data\Sub\` gives
    // Sub, and a path of slashes alone gives empty text.
    const Case l_cases[] = {{L"C:\\Data\\file.txt", L"file.txt"},
                            {L"C:\\Data\\Sub\\", L"Sub"},
                            {L"a/b\\c", L"c"},
                            {L"", L""},
                            {L"\\\\//", L""}};
    for (const Case& l_c : l_cases)
        EXPECT_EQ(GetLastPathElement(l_c.pszPath), l_c.pszLast) << l_c.pszPath;
}

TEST_F(PathsTest, DrivesAndTheirSpace) {
    EXPECT_TRUE(IsDriveAvailable(L"C:\\Data\\file.txt"));
    EXPECT_TRUE(IsDriveAvailable(L"\\\\srv\\share\\dir"));
    EXPECT_FALSE(IsDriveAvailable(L"F:\\"));
    EXPECT_FALSE(IsDriveAvailable(L"Q:\\x"));
    EXPECT_FALSE(IsDriveAvailable(L"relative"));
    EXPECT_FALSE(IsDriveAvailable(L"\\\\locked\\data\\dir"));

    EXPECT_EQ(GetFreeDiskSpace(L"C:\\Data\\file.txt"), 1048576.0);
    EXPECT_EQ(GetFreeDiskSpace(L"C:\\"), 1048576.0);
    // A share is asked at its own root, never at the local drive's.
    double l_dShare = GetFreeDiskSpace(L"\\\\srv\\share\\dir\\x.dat");
    EXPECT_GT(l_dShare, 0.0);
    EXPECT_NE(l_dShare, 1048576.0);
    // A root that does not answer is unknown, which any space check takes as too little.
    EXPECT_EQ(GetFreeDiskSpace(L"\\\\locked\\data\\dir"), kFreeSpaceUnknown);
    EXPECT_EQ(GetFreeDiskSpace(L"Q:\\x"), kFreeSpaceUnknown);
    EXPECT_EQ(GetFreeDiskSpace(L"relative"), kFreeSpaceUnknown);
    // Drive F has no disc, and anything below one byte is accepted as its answer.
    EXPECT_LT(GetFreeDiskSpace(L"F:\\"), 1.0);
}

TEST_F(PathsTest, FindsTheFirstCdRomDrive) {
    EXPECT_EQ(FindCdRomDrive(), L"F:\\");
    // With F now a fixed disk, both G and H are CD-ROM drives, and the lower letter has to win.
    m_machine.Reconfigure("[Drives]\nF=fixed\nG=cdrom\nH=cdrom\n");
    EXPECT_EQ(FindCdRomDrive(), L"G:\\");
    m_machine.Reconfigure("[Drives]\nF=fixed\n");
    EXPECT_EQ(FindCdRomDrive(), L"");
}

TEST_F(PathsTest, CreatesUniqueTemporaryFolders) {
    std::wstring l_strFirst = CreateTempDirectory(L"", L"QV");
    std::wstring l_strSecond = CreateTempDirectory(L"C:\\Data", L"QV");
    ASSERT_FALSE(l_strFirst.empty());
    // An empty parent stands for the temporary folder, here C:\Temp. Finding the prefix at
    // position 0 means that the path starts with it; the rest of the name is left open.
    EXPECT_EQ(l_strFirst.rfind(L"C:\\Temp\\QV", 0), 0u) << l_strFirst;
    EXPECT_EQ(l_strSecond.rfind(L"C:\\Data\\QV", 0), 0u) << l_strSecond;
    EXPECT_TRUE(IsDirectory(l_strFirst));
    EXPECT_TRUE(IsDirectory(l_strSecond));
    // The first folder still exists, so the same arguments must lead to another name.
    EXPECT_NE(CreateTempDirectory(L"", L"QV"), l_strFirst);
    // A missing parent makes the call fail with empty text.
    EXPECT_EQ(CreateTempDirectory(L"C:\\Missing", L"QV"), L"");
}

} // namespace
