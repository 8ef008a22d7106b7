/*
 * Checks which names the FTP copier accepts as plain file names: dots inside a name pass, while
 * separators, drive colons and line breaks fail.
 */
#include "foundation/treecopier/FtpTree.h"

#include <gtest/gtest.h>

TEST(FtpTree, OnlyPlainNamesMayBecomeFiles) {
    for (const wchar_t* l_psz : {L"a.txt", L"name with blanks", L"..x", L"x.."})
        EXPECT_TRUE(qvfile::FtpTree::IsPlainName(l_psz)) << l_psz;
    for (const wchar_t* l_psz : {L"", L".", L"..", L"../x", L"..\\x", L"a/b", L"C:", L"C:x.ini",
                                 L"a\r\nDELE b", L"\\\\srv\\share"})
        EXPECT_FALSE(qvfile::FtpTree::IsPlainName(l_psz));
}
