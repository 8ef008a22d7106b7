// The Users section: accounts made and updated from it, passwords converted to their
// scrambled form without changing the one an item applies, the password and never-delete
// queries of the restore, and the scrambled form itself.

#include "tests/machineconfig/security/XmlFixture.h"

#include "machineconfig/security/QVXMLUserData.h"
#include "machineconfig/security/ScramblePassword.h"
#include "win/text/Encoding.h"

#include <string>

namespace {

using qvtest::XmlTest;
using namespace win;

// A password and the fixed text it must turn into, checked in both directions.
struct Scrambled {
    std::wstring strPlain;
    std::wstring strScrambled;
};

// The scrambled form is the file format: these outputs must never change.
TEST(ScramblePassword, GoldenOutputsAndRoundTrips) {
    // Each UTF-16 unit gives four hex digits: Line-7 has 6 characters and 24 digits. The last case
    // has three characters but 16 digits, because U+1F600 takes a surrogate pair. The run of 51
    // letters fills the table's length exactly, and the text of 80 characters goes beyond it.
    const Scrambled l_cases[] = {
        {L"", L""},
        {L"Line-7", L"B48D8ABB887A2A5A50B1AE0D"},
        {L"Caf\xE9 \xFC\xDF", L"B49A8AC0887729E3503DADD49435"},
        {std::wstring(51, L'a'), L"B4B88ADE888E2A72508DAD979476D45336DCA2AEDD0C42822CEF9346B69332DE"
                                 L"E0DD724C0EB5EC4720EAACDAF5C0AEB98FD9BEFD1EF875A66DDBB41438A82E0F"
                                 L"9F606C7D16AEAA0AF5BE7865396709314C9C9BDE4F5850D6438CD12D5046E9FE"
                                 L"D9E6E65EFEB1"},
        {L"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<",
         L"B4698ADF88C22A7850C6AE2494ACD4373707A291DCEF42642CD39325B66E32BA"
         L"E0B372190E7AEC1320BCACB9F5A3AE998FC7BEFC1EE775A46DCBB3F738772DE7"
         L"9F2E6C32165BA9A2F53677BA38DA08C94C189B7D4ED9503042CED0584F8BE920"
         L"D8E4E53BFDB84DCA1A070DABA5A4C26F1634F2E9289F81F4E37513B36ED04EE3"
         L"AB5BC4D0373ADB1F6233F438C869F33674D3B35361E3392B5E70B3F500C4EF09"},
        {L"\x3A9\x20AC\x1F600", L"B3F0AADBD0C7504C"},
    };
    for (const auto& c : l_cases) {
        const std::wstring l_str = ScramblePassword(c.strPlain);
        EXPECT_EQ(l_str, c.strScrambled) << c.strPlain.size();
        EXPECT_EQ(l_str.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
        // An empty password must come back as an empty text and not as no result, which would not
        // compare equal.
        EXPECT_EQ(UnscramblePassword(l_str), c.strPlain);
    }
    // Equal characters look different, in one password and beyond the table's length.
    const std::wstring l_strLong = ScramblePassword(std::wstring(80, L'a'));
    // Steps by four digits, one character at a time, and compares each with its neighbour.
    for (size_t l_n = 4; l_n < l_strLong.size(); l_n += 4)
        EXPECT_NE(l_strLong.substr(l_n, 4), l_strLong.substr(l_n - 4, 4)) << l_n;
    // Character 51 is the first beyond the table. If the scrambling simply started again there, it
    // would equal character 0.
    EXPECT_NE(l_strLong.substr(51 * 4, 4), l_strLong.substr(0, 4));

    // One fault each: a length that is no multiple of four, a letter that is no hex digit,
    // lower-case digits, and a fifth character after a complete group.
    for (const wchar_t* l_psz : {L"ABC", L"12G4", L"12ab", L"0A1B-"})
        EXPECT_FALSE(UnscramblePassword(l_psz)) << l_psz;
}

// Each user is one case of the conversion: a plain password with an entity, both forms at once,
// the scrambled form alone, no password, and two plain ones. The Shares element has the same name
// outside Users and must stay as it is. The tokens between percent signs are filled in by
// UsersFile.
const std::string kUsers =
    "  <Users>\r\n"
    "    <Plain><Password>pl&amp;in</Password><Flags/></Plain>\r\n"
    "    <Both><Password>old</Password><PasswordEncr>%BOTH%</PasswordEncr>"
    "<Flags/></Both>\r\n"
    "    <Scrambled><PasswordEncr>%SCR%</PasswordEncr></Scrambled>\r\n"
    "    <None><Comment>keeps its own</Comment></None>\r\n"
    "    <Twice><Password>first</Password><Password>second</Password></Twice>\r\n"
    "  </Users>\r\n"
    "  <Shares><Password>not a user's</Password></Shares>\r\n";

// Builds the sample with real scrambled passwords. They consist of hex digits, so they can go into
// the XML without escaping.
std::string UsersFile() {
    std::string l_str = qvtest::XmlTest::SettingsFile(kUsers);
    for (const auto& l_token :
         {std::make_pair("%BOTH%", L"new"), std::make_pair("%SCR%", L"s3cr")}) {
        const std::string l_strScrambled = win::text::WideToUtf8(ScramblePassword(l_token.second));
        // Each token occurs once and must be found, since replace throws on npos.
        l_str.replace(l_str.find(l_token.first), std::string(l_token.first).size(), l_strScrambled);
    }
    return l_str;
}

TEST_F(XmlTest, ConvertPasswordsKeepsWhatEachItemAppliesAndIsDoneOnce) {
    QVXMLUserData l_users;
    ASSERT_TRUE(Load(l_users, UsersFile()));
    const wchar_t* const l_names[] = {L"Plain", L"Both", L"Scrambled", L"None", L"Twice"};
    // What each user applies before the conversion: the entity is resolved, PasswordEncr wins over
    // Password, a user without either gives an empty text, and of two Password elements the first
    // counts.
    const wchar_t* const l_passwords[] = {L"pl&in", L"new", L"s3cr", L"", L"first"};
    for (size_t l_n = 0; l_n < 5; ++l_n)
        EXPECT_EQ(l_users.GetPassword(l_names[l_n]), l_passwords[l_n]);

    // Changes the shared document only; the file follows with the Save after it.
    ASSERT_TRUE(l_users.ConvertPasswords());
    ASSERT_TRUE(l_users.Save());
    const std::string l_strConverted = m_machine.ReadFile(kFile);
    // The same answers as before, now read from the scrambled form.
    for (size_t l_n = 0; l_n < 5; ++l_n)
        EXPECT_EQ(l_users.GetPassword(l_names[l_n]), l_passwords[l_n]);
    for (const QVXMLItem& l_item : l_users.ReadItems()) {
        EXPECT_FALSE(l_item.Has(L"Password")) << l_item.strName;
        // Exactly one is left even where there were two plain passwords, and a user that had none
        // does not gain an empty one.
        EXPECT_EQ(l_item.GetAll(L"PasswordEncr").size(), l_item.strName == L"None" ? 0u : 1u);
    }
    // In place, and nothing else changed: another section's element of that name stays.
    std::string l_strExpected = UsersFile();
    // Replaces the first match. A text that is not found throws, so a mistake in the expected
    // parts cannot pass unnoticed.
    const auto l_replace = [&l_strExpected](const std::string& p_strOld,
                                            const std::string& p_strNew) {
        l_strExpected.replace(l_strExpected.find(p_strOld), p_strOld.size(), p_strNew);
    };
    l_replace("<Password>pl&amp;in</Password>",
              "<PasswordEncr>" + win::text::WideToUtf8(ScramblePassword(L"pl&in")) +
                  "</PasswordEncr>");
    // This user already has the scrambled form that it applies, so the old plain one is taken out
    // and not converted.
    l_replace("<Password>old</Password>", "");
    // Two elements become one, made from the first.
    l_replace("<Password>first</Password><Password>second</Password>",
              "<PasswordEncr>" + win::text::WideToUtf8(ScramblePassword(L"first")) +
                  "</PasswordEncr>");
    EXPECT_EQ(l_strConverted, l_strExpected);

    // A second conversion changes nothing.
    QVXMLUserData l_again;
    // Starts from the saved file, so the second run sees what a later start of the program would
    // see.
    l_again.SetFile(kFile);
    ASSERT_TRUE(l_again.Load());
    ASSERT_TRUE(l_again.ConvertPasswords());
    ASSERT_TRUE(l_again.Save());
    EXPECT_EQ(m_machine.ReadFile(kFile), l_strConverted);

    // Checked out by another: no conversion.
    ASSERT_TRUE(Load(l_users, UsersFile()));
    win::CMarkup l_doc;
    ASSERT_TRUE(QVXMLAccess().CheckOut(l_doc));
    EXPECT_FALSE(l_users.ConvertPasswords());
    // The refused conversion has left the whole document as it was loaded, including the passwords
    // of users it would have reached first.
    EXPECT_EQ(win::text::WideToUtf8(g_xmlSecurityDocument.GetDoc()), UsersFile());
}

TEST_F(XmlTest, PasswordAndNeverDeleteQueriesTakeNamesWithCase) {
    QVXMLUserData l_users;
    // The names Autologon and autologon differ in case only, and Autologon appears twice, so the
    // lookups below show both the case rule and which of two equal names counts.
    ASSERT_TRUE(Load(l_users, SettingsFile("<Users>"
                                           "<Autologon><Password>one</Password></Autologon>"
                                           "<autologon><Password>lower</Password></autologon>"
                                           "<Autologon><Password>two</Password><NeverDelete>1"
                                           "</NeverDelete></Autologon>"
                                           "<Kept><NeverDelete>yes</NeverDelete></Kept>"
                                           "<Bad><PasswordEncr>XYZ</PasswordEncr></Bad>"
                                           "</Users>")));
    EXPECT_EQ(l_users.GetPassword(L"Autologon"), L"two"); // the last item counts
    EXPECT_EQ(l_users.GetPassword(L"autologon"), L"lower");
    // No such spelling exists, and the answer is an empty text. HasItem below finds the same name
    // because it ignores case.
    EXPECT_EQ(l_users.GetPassword(L"AUTOLOGON"), L"");
    // XYZ is no scrambled text, so the query gives an empty password and not the raw text.
    EXPECT_EQ(l_users.GetPassword(L"Bad"), L"");
    EXPECT_EQ(l_users.GetPassword(L""), L"");
    // Taken from the second Autologon, the one that carries the 1. The lower-case user has no such
    // child.
    EXPECT_TRUE(l_users.NeverDeleteUser(L"Autologon"));
    EXPECT_FALSE(l_users.NeverDeleteUser(L"autologon"));
    // A value of yes does not count as set; the log keeps what was found.
    EXPECT_FALSE(l_users.NeverDeleteUser(L"Kept"));
    EXPECT_TRUE(Logged("NeverDelete\t\tyes"));
    EXPECT_TRUE(l_users.HasItem(L"AUTOLOGON"));
    EXPECT_FALSE(Logged("one"));
    EXPECT_FALSE(Logged("lower"));
}

TEST_F(XmlTest, AccountsAreMadeAndUpdatedAndNoPasswordIsLogged) {
    QVXMLUserData l_users;
    // One account with a scrambled and one with a plain password, so both ways lead to a logon
    // below. Empty children count as present: the section succeeds although Service leaves most of
    // them blank.
    ASSERT_TRUE(Load(l_users, SettingsFile("<Users>\r\n"
                                           "<Shift><PasswordEncr>" +
                                           win::text::WideToUtf8(ScramblePassword(L"Night-42")) +
                                           "</PasswordEncr><Flags>UF_DONT_EXPIRE_PASSWD</Flags>"
                                           "<Groups>Operators</Groups><Comment>night</Comment>"
                                           "<PasswordExpired>0</PasswordExpired></Shift>\r\n"
                                           "<Service><Password>Plain-9</Password><Flags/><Groups/>"
                                           "<Comment/><PasswordExpired/></Service>\r\n"
                                           "</Users>")));
    EXPECT_TRUE(l_users.WriteAccessToFileSystem());
    // The logon uses the plain text, so the scrambled one was turned back before it was set.
    EXPECT_TRUE(LogsOn(L"Shift", L"Night-42"));
    EXPECT_TRUE(LogsOn(L"Service", L"Plain-9"));

    // Without a password child, or with one that is no scrambled text, an account keeps its
    // own; the section reports the item.
    ASSERT_TRUE(
        Load(l_users, SettingsFile("<Users><Operator><Flags/><Groups/><Comment>c</Comment>"
                                   "<PasswordExpired/></Operator>"
                                   "<Shift><PasswordEncr>0A1</PasswordEncr><Flags/><Groups/>"
                                   "<Comment/><PasswordExpired/></Shift></Users>")));
    // The missing child and the unreadable password, 0A1 with three digits, each make the section
    // report a failure.
    EXPECT_FALSE(l_users.WriteAccessToFileSystem());
    EXPECT_TRUE(LogsOn(L"Operator", L"Line-7"));
    // Still the password from the first load, so this part depends on the accounts made above.
    EXPECT_TRUE(LogsOn(L"Shift", L"Night-42"));
    EXPECT_TRUE(Logged("Users item Operator without Password"));
    EXPECT_TRUE(Logged("The PasswordEncr of Shift is no scrambled password"));

    // A new account without a password child gets the empty one.
    ASSERT_TRUE(Load(l_users, SettingsFile("<Users><Fresh><Flags/><Groups/><Comment/>"
                                           "<PasswordExpired/></Fresh></Users>")));
    // The missing child is reported as before, although this time the account is made.
    EXPECT_FALSE(l_users.WriteAccessToFileSystem());
    EXPECT_TRUE(LogsOn(L"Fresh", L""));
    // Looks through the log of all three runs, for the passwords from the settings and for the one
    // Operator had from the start.
    for (const char* l_psz : {"Night-42", "Plain-9", "Line-7"})
        EXPECT_FALSE(Logged(l_psz)) << l_psz;
}

} // namespace
