/*
 * Checks how the root is cut from a path, first in a table of drive, share and FTP forms, then for
 * dotted paths alone. Both tests set a current folder on a simulated machine before asking,
 * because a dotted path takes its root from that folder.
 */
#include "foundation/util/Paths.h"
#include "tests/support/TestMachine.h"
#include "win/fs/Paths.h"

#include <gtest/gtest.h>

namespace {

TEST(GetPathRoot, KnownForms) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"C:\\Quovane\\Work");
    ASSERT_TRUE(win::SetCurrentDirectory(L"C:\\Quovane\\Work"));
    struct Case {
        const wchar_t* pszPath;
        const wchar_t* pszRoot;
    };
    // A share has a root only once a backslash closes its name: `\\srv\share\` gives itself,
    // `\\srv\share` gives empty text.
    const Case l_cases[] = {
        {L"C:\\Data\\x.txt", L"C:\\"},
        {L"d:\\", L"d:\\"},
        {L"\\\\srv\\share\\dir\\file", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share\\", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share", L""},
        {L"\\\\srv", L""},
        {L"C:", L""},
        {L"relative\\x", L""},
        {L"C:relative", L""},
        {L".\\sub\\x", L"C:\\"},
        {L"..\\x", L"C:\\"},
        {L"ftp://user:pw@10.10.10.1/C%3A/Backup/x", L"Ftp://user:pw@10.10.10.1/C:/"},
        {L"FTP://user:pw@10.10.10.1/Backup", L"Ftp://user:pw@10.10.10.1/"},
        {L"ftp://user:pw@server/Backup", L""},
    };
    for (const Case& l_c : l_cases) EXPECT_EQ(GetPathRoot(l_c.pszPath), l_c.pszRoot) << l_c.pszPath;
    EXPECT_EQ(GetRootOfPath(L"E:\\x"), L"E:\\");
}

TEST(GetPathRoot, RelativeToTheCurrentFolder) {
    qvtest::TestMachine l_machine;
    l_machine.MakeDir(L"\\\\srv\\share\\a\\b");
    ASSERT_TRUE(win::SetCurrentDirectory(L"\\\\srv\\share\\a\\b"));
    // The folder comes back with a closing backslash, though it was set without one.
    EXPECT_EQ(GetCurrentDirectoryPath(), L"\\\\srv\\share\\a\\b\\");
    EXPECT_EQ(GetPathRoot(L".\\x"), L"\\\\srv\\share\\");
    EXPECT_EQ(GetPathRoot(L"..\\x"), L"\\\\srv\\share\\");
}

} // namespace
