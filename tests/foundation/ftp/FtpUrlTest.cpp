#include "foundation/ftp/FtpUrl.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const wchar_t* pszAddress;
    bool bValid;
    bool bIsFtp;
    const wchar_t* pszUser;
    const wchar_t* pszPassword;
    const wchar_t* pszHost;
    const wchar_t* pszPrefix;
    const wchar_t* pszPath;
};

const Case kCases[] = {
    {L"ftp://user:pw@10.10.10.1/Backup/M1", true, true, L"user", L"pw", L"10.10.10.1", L"",
     L"/Backup/M1"},
    {L"FtP:///user:pw@10.10.10.1/C%3A/Servo", true, true, L"user", L"pw", L"10.10.10.1", L"/C:",
     L"/Servo"},
    {L"ftp://user:pw@10.10.10.1/c%3a\\dir\\\\sub", true, true, L"user", L"pw", L"10.10.10.1",
     L"/c:", L"/dir/sub"},
    {L"http://user:pw@1.2.3.4/x", true, false, L"user", L"pw", L"1.2.3.4", L"", L"/x"},
    {L"ftp:/user:pw@1.2.3.4/x", false, false, L"", L"", L"", L"", L""},
    {L"ftp:////user:pw@1.2.3.4/x", true, true, L"/user", L"pw", L"1.2.3.4", L"", L"/x"},
    {L"ftp://user:pw@ftp.example/x", false, false, L"", L"", L"", L"", L""},
    {L"ftp://user:pw@1.2.3.4", false, false, L"", L"", L"", L"", L""},
    {L"ftp://user@1.2.3.4/x", false, false, L"", L"", L"", L"", L""},
    {L"ftp://a:b:c@1.2.3.4/x", true, true, L"a:b", L"c", L"1.2.3.4", L"", L"/x"},
    // What real folder names hold.
    {L"ftp://u:p@1.2.3.4/Line-2+(old)~#1/M\u00fcller \u65e5", true, true, L"u", L"p", L"1.2.3.4",
     L"", L"/Line-2+(old)~#1/M\u00fcller \u65e5"},
    // Encoded credentials reach the fields decoded.
    {L"ftp://dom%40user:pa%3Ass%40w@1.2.3.4/x", true, true, L"dom@user", L"pa:ss@w", L"1.2.3.4",
     L"", L"/x"},
    {L"ftp://user:p@ss@1.2.3.4/x", true, true, L"user", L"p@ss", L"1.2.3.4", L"", L"/x"},
    {L"ftp://u:p@1.2.3.4/Backup, 2010", true, true, L"u", L"p", L"1.2.3.4", L"", L"/Backup, 2010"},
    {L"ftp://u:p@1.2.3.4/Line 1 & 2/M\u00fcller's", true, true, L"u", L"p", L"1.2.3.4", L"",
     L"/Line 1 & 2/M\u00fcller's"},
    {L"ftp://u:p@1.2.3.4/Messung 20\u00b0C/Werte [alt]/a!b=c;d$e%f@g", true, true, L"u", L"p",
     L"1.2.3.4", L"", L"/Messung 20\u00b0C/Werte [alt]/a!b=c;d$e%f@g"},
    // A mask in the last element, as a folder entry with a filter names it.
    {L"ftp://u:p@1.2.3.4/C%3A/Data/*.cs?", true, true, L"u", L"p", L"1.2.3.4", L"/C:",
     L"/Data/*.cs?"},
    {L"ftp://u:p@1.2.3.4/C:/Data", true, true, L"u", L"p", L"1.2.3.4", L"/C:", L"/Data"},
    // What Windows forbids in names, and control characters.
    {L"ftp://user:pw@1.2.3.4/a|b", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/a\"b", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/a<b>", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/Data/a\tb", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/Da*ta/x", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/Data/a:b", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/Data/a%3Ab", false, false, L"", L"", L"", L"", L""},
    {L"ftp://u:p@1.2.3.4/CD:/x", false, false, L"", L"", L"", L"", L""},
    {L"", false, false, L"", L"", L"", L"", L""},
};

TEST(FtpUrl, ParsesAddresses) {
    for (const Case& l_c : kCases) {
        FtpUrl l_url(l_c.pszAddress);
        ASSERT_EQ(l_url.m_bValid, l_c.bValid) << l_c.pszAddress;
        if (!l_c.bValid) {
            EXPECT_FALSE(l_url.m_bIsFtp);
            EXPECT_TRUE(l_url.m_strUser.empty() && l_url.m_strHost.empty() &&
                        l_url.m_strPath.empty());
            continue;
        }
        EXPECT_EQ(l_url.m_bIsFtp, l_c.bIsFtp) << l_c.pszAddress;
        EXPECT_EQ(l_url.m_strUser, l_c.pszUser) << l_c.pszAddress;
        EXPECT_EQ(l_url.m_strPassword, l_c.pszPassword) << l_c.pszAddress;
        EXPECT_EQ(l_url.m_strHost, l_c.pszHost) << l_c.pszAddress;
        EXPECT_EQ(l_url.m_strPathPrefix, l_c.pszPrefix) << l_c.pszAddress;
        EXPECT_EQ(l_url.m_strPath, l_c.pszPath) << l_c.pszAddress;
    }
}

TEST(FtpUrl, RootParsesBackToTheSameCredentials) {
    FtpUrl l_url(L"ftp://dom%40user:pa%3Ass@1.2.3.4/C%3A/x");
    ASSERT_TRUE(l_url.m_bValid);
    EXPECT_EQ(l_url.Root(), L"Ftp://dom%40user:pa%3Ass@1.2.3.4/C:/");
    FtpUrl l_root(l_url.Root());
    EXPECT_EQ(l_root.m_strUser, L"dom@user");
    EXPECT_EQ(l_root.m_strPassword, L"pa:ss");
    // A user that begins with a slash keeps it.
    FtpUrl l_slashed(FtpUrl(L"ftp:////u:p@1.2.3.4/C:/x").Root() + L"x");
    EXPECT_EQ(l_slashed.m_strUser, L"/u");
}

TEST(FtpUrl, ParsingAgainClearsTheRecord) {
    FtpUrl l_url(L"ftp://user:pw@1.2.3.4/C%3A/x");
    EXPECT_FALSE(l_url.Parse(L"not an address"));
    EXPECT_TRUE(l_url.m_strPathPrefix.empty() && l_url.m_strUser.empty());
    EXPECT_FALSE(l_url.Parse(std::wstring(L"ftp://u:p@1.2.3.4/") + std::wstring(100000, L'a')));
}

} // namespace
