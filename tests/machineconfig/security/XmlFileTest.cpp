// The security-settings file: read in its encoding and written back in it, refused whole when
// it is no document, saved in one step, and the shared document's check-out.

#include "tests/machineconfig/security/XmlFixture.h"

#include "machineconfig/security/QVXMLUserData.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/text/Encoding.h"

#include <filesystem>
#include <string>

namespace {

using qvtest::XmlTest;

// One row of the encoding test: the raw file given to Load, the name and comment its single user
// must show once decoded, and the exact bytes a save must leave. The texts are wide and the files
// are byte strings, so a decoding error and an encoding error fail different checks.
struct Encoded {
    const char* pszLabel;
    std::string bytes;
    std::wstring strUser;
    std::wstring strComment;
    std::string saved; // the file after a save
};

// Puts the little-endian mark FF FE before the text. The result holds zero bytes, which survive
// because std::string joins by length and not up to a NUL.
std::string Utf16(const std::wstring& p_str) {
    return "\xFF\xFE" + win::text::WideToUtf16Le(p_str);
}

// The single % stands for the encoding name. The space after \x20AC also ends that hex escape; a
// digit right behind it would be read as part of the character. The text is already in the form a
// save gives, with &amp; and CRLF, so the same text serves as input and as expected output.
const wchar_t* const kGreekFile =
    L"<?xml version=\"1.0\" encoding=\"%\"?>\r\n<SysMgmt Active=\"1\">\r\n  <Users>\r\n"
    L"    <\x39A\x3CE\x3C3\x3C4\x3B1\x3C2><Comment>\x20AC 5 &amp; \xE9</Comment></"
    L"\x39A\x3CE\x3C3\x3C4\x3B1\x3C2>\r\n  </Users>\r\n</SysMgmt>\r\n";

// Names in the declaration the encoding the caller then converts the text to. The template must
// hold a %, since replace throws on the npos a failed find returns.
std::wstring GreekFile(const std::wstring& p_strEncoding) {
    std::wstring l_str = kGreekFile;
    return l_str.replace(l_str.find(L'%'), 1, p_strEncoding);
}

TEST_F(XmlTest, EncodingsLoadSaveAndReloadKeepTheirTexts) {
    // These are bytes, not characters: \xE9 and \x80 are one byte each, and &#937; is the
    // reference for 0x3A9. The cases below differ in what becomes of these three on a save.
    const std::string l_strLatin =
        "<Users>\r\n  <Jos\xE9><Comment>Caf\xE9 \x80 &#937;</Comment></Jos\xE9>\r\n</Users>\r\n";
    // The euro sign shows the difference: byte 0x80 loads as 0x20AC, which is saved as &#8364;
    // under ISO-8859-1 but as byte 0x80 again under windows-1252. Blanks before a root without a
    // declaration are dropped and a declaration with CRLF takes their place, while an existing
    // declaration only gains the encoding. On a save UTF-8 loses its mark and UTF-16 keeps it.
    const Encoded l_cases[] = {
        // Declared ISO-8859-1 reads as Windows-1252 (its 0x80 is the euro sign), and writes
        // what ISO-8859-1 lacks as references.
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SysMgmt>" + l_strLatin + "</SysMgmt>",
         L"Jos\xE9", L"Caf\xE9 \x20AC \x3A9",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SysMgmt><Users>\r\n  <Jos\xE9>"
         "<Comment>Caf\xE9 &#8364; &#937;</Comment></Jos\xE9>\r\n</Users>\r\n</SysMgmt>"},
        // Without a declaration, or without an encoding in it: ISO-8859-1, and it says so.
        {"no declaration", "\r\n  <SysMgmt>" + l_strLatin + "</SysMgmt>", L"Jos\xE9",
         L"Caf\xE9 \x20AC \x3A9",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<SysMgmt><Users>\r\n  <Jos\xE9>"
         "<Comment>Caf\xE9 &#8364; &#937;</Comment></Jos\xE9>\r\n</Users>\r\n</SysMgmt>"},
        {"declaration without encoding",
         "<?xml version=\"1.0\"?><SysMgmt><!-- no encoding here -->" + l_strLatin + "</SysMgmt>",
         L"Jos\xE9", L"Caf\xE9 \x20AC \x3A9",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><SysMgmt><!-- no encoding here -->"
         "<Users>\r\n  <Jos\xE9><Comment>Caf\xE9 &#8364; &#937;</Comment></Jos\xE9>\r\n</Users>\r\n"
         "</SysMgmt>"},
        {"Windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?><SysMgmt>" + l_strLatin + "</SysMgmt>",
         L"Jos\xE9", L"Caf\xE9 \x20AC \x3A9",
         "<?xml version='1.0' encoding='windows-1252'?><SysMgmt><Users>\r\n  <Jos\xE9>"
         "<Comment>Caf\xE9 \x80 &#937;</Comment></Jos\xE9>\r\n</Users>\r\n</SysMgmt>"},
        // A Greek account name: UTF-8 (its mark is dropped) and UTF-16 keep it as it is.
        {"UTF-8", "\xEF\xBB\xBF" + win::text::WideToUtf8(GreekFile(L"UTF-8")),
         L"\x39A\x3CE\x3C3\x3C4\x3B1\x3C2", L"\x20AC 5 & \xE9",
         win::text::WideToUtf8(GreekFile(L"UTF-8"))},
        {"UTF-16", Utf16(GreekFile(L"UTF-16")), L"\x39A\x3CE\x3C3\x3C4\x3B1\x3C2",
         L"\x20AC 5 & \xE9", Utf16(GreekFile(L"UTF-16"))},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.pszLabel);
        QVXMLUserData l_users;
        ASSERT_TRUE(Load(l_users, c.bytes));
        // Round one saves what was loaded from the given bytes, round two what was loaded from the
        // first save. Both must give c.saved, so saving a saved file changes nothing.
        for (int l_nRound = 0; l_nRound < 2; ++l_nRound) {
            const std::vector<QVXMLItem> l_items = l_users.ReadItems();
            // An assert, because the next lines index the first item.
            ASSERT_EQ(l_items.size(), 1u);
            EXPECT_EQ(l_items[0].strName, c.strUser);
            EXPECT_EQ(l_items[0].Get(L"Comment"), c.strComment);
            ASSERT_TRUE(l_users.Save());
            EXPECT_EQ(m_machine.ReadFile(kFile), c.saved);
            // What was written reads back to the same texts and saves to the same bytes.
            l_users = QVXMLUserData();
            // The file is loaded directly here. The fixture's Load would first write its own bytes
            // over what Save has just left.
            l_users.SetFile(kFile);
            ASSERT_TRUE(l_users.Load());
        }
    }
}

TEST_F(XmlTest, WhatIsNoDocumentIsRefusedWholeAndChangesNothing) {
    QVXMLUserData l_good;
    const std::string l_strGood =
        SettingsFile("<Users><Operator><Comment>c</Comment></Operator></Users>");
    ASSERT_TRUE(Load(l_good, l_strGood));
    // The shared document's text after a good load. Each refused load below is compared with it,
    // so a parse that replaced the document before failing would show.
    const std::wstring l_strDocument = g_xmlSecurityDocument.GetDoc();

    // 300 nested elements, all closed properly, so depth is the reason for the refusal and not a
    // missing end tag.
    std::string l_strDeep;
    for (int l_n = 0; l_n < 300; ++l_n) l_strDeep += "<a>";
    for (int l_n = 0; l_n < 300; ++l_n) l_strDeep += "</a>";
    // Cutting 12 characters takes off exactly the root's end tag (10) and CRLF (2). The NUL case
    // passes its length, 9 + 8 + 1 + 10 = 28, because a plain literal would end at the NUL. The
    // entities grow tenfold at each step, so c would be 1000 letters, and even that little is
    // refused. In the last case E9 opens a longer UTF-8 sequence that the following < cannot
    // continue.
    const std::pair<const char*, std::string> l_cases[] = {
        {"empty", ""},
        {"a byte-order mark only", "\xEF\xBB\xBF"},
        {"not XML", "[Users]\r\nOperator=1\r\n"},
        {"cut off", l_strGood.substr(0, l_strGood.size() - 12)},
        {"two roots", l_strGood + "<SysMgmt/>"},
        {"nested too deep", "<SysMgmt>" + l_strDeep + "</SysMgmt>"},
        {"a NUL", std::string("<SysMgmt><Users/>\0</SysMgmt>", 28)},
        {"an entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE SysMgmt [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<SysMgmt><Users><c><Comment>&c;</Comment></c></Users></SysMgmt>"},
        {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><SysMgmt/>"},
        {"declared UTF-8 that is not",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SysMgmt>\xE9</SysMgmt>"},
    };
    for (const auto& c : l_cases) {
        // A new object for each case, so IsLoaded and GetDocumentText cannot show anything left
        // from an earlier load.
        QVXMLUserData l_bad;
        EXPECT_FALSE(Load(l_bad, c.second)) << c.first;
        EXPECT_FALSE(l_bad.IsLoaded());
        EXPECT_EQ(l_bad.GetDocumentText(), L"") << c.first;
        EXPECT_FALSE(l_bad.Save()) << c.first;
        // The file still holds the refused bytes: the failed Save has put neither an empty text
        // nor the good shared document over them.
        EXPECT_EQ(m_machine.ReadFile(kFile), c.second) << c.first;
        EXPECT_EQ(g_xmlSecurityDocument.GetDoc(), l_strDocument) << c.first;
    }

    // Missing, and beyond the 64 MB a settings file may have.
    QVXMLUserData l_missing;
    // SetFile itself answers false for a path without a file, and the Load after it fails too.
    EXPECT_FALSE(l_missing.SetFile(L"C:\\Quovane\\Nothing.xml"));
    EXPECT_FALSE(l_missing.Load());
    m_machine.WriteFile(kFile, l_strGood);
    // Grows the file to 67108865 bytes, one more than the limit, without building such a string in
    // memory. The call works on the host's file system, hence HostPath.
    std::filesystem::resize_file(m_machine.HostPath(kFile), 64ull * 1024 * 1024 + 1);
    QVXMLUserData l_huge;
    l_huge.SetFile(kFile);
    EXPECT_FALSE(l_huge.Load());
    // The added bytes are zeros, which would be refused as XML anyway. The log line proves that
    // the size was the reason.
    EXPECT_TRUE(Logged("The file size exceeds the limit"));
    EXPECT_EQ(g_xmlSecurityDocument.GetDoc(), l_strDocument);
}

TEST_F(XmlTest, AFileBeyondSixtyFourKilobytesIsReadWhole) {
    std::string l_strUsers = "<Users>\r\n";
    for (int l_n = 0; l_n < 3000; ++l_n)
        l_strUsers += "  <User" + std::to_string(l_n) + "><Comment>account number " +
                      std::to_string(l_n) + "</Comment></User" + std::to_string(l_n) + ">\r\n";
    l_strUsers += "</Users>\r\n";
    const std::string l_strFile = SettingsFile(l_strUsers);
    // Makes sure the sample stays well above two blocks of 65536 bytes (131072), whatever the user
    // lines look like.
    ASSERT_GT(l_strFile.size(), 150000u);
    QVXMLUserData l_users;
    ASSERT_TRUE(Load(l_users, l_strFile));
    const std::vector<QVXMLItem> l_items = l_users.ReadItems();
    ASSERT_EQ(l_items.size(), 3000u);
    // The last user stands at the end of the file, so its comment shows that the tail arrived and
    // not just the right number of items.
    EXPECT_EQ(l_items.back().Get(L"Comment"), L"account number 2999");
    ASSERT_TRUE(l_users.Save());
    EXPECT_EQ(m_machine.ReadFile(kFile), l_strFile);
}

TEST_F(XmlTest, ASaveThatCannotWriteFailsAndLeavesTheOldFileWhole) {
    QVXMLUserData l_users;
    const std::string l_strOld = SettingsFile("<Users/>\r\n");
    ASSERT_TRUE(Load(l_users, l_strOld));
    // The shared document now differs from the file. Without this change a save that went through
    // would write the same bytes, and the comparison below would prove nothing.
    g_xmlSecurityDocument.SetDoc(L"<SysMgmt><Users/><Changed/></SysMgmt>");

    // Read-only: the new file cannot take the old one's place.
    ASSERT_TRUE(win::SetFileAttributes(kFile, win::FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(l_users.Save());
    EXPECT_EQ(m_machine.ReadFile(kFile), l_strOld);
    // Counts the entries of the folder: the settings file alone, so the failed save has left no
    // half-written file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_machine.HostPath(L"C:\\Quovane")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(Logged("Cannot write C:\\Quovane\\Computer.xml"));

    // A folder that does not exist makes the save fail too, and Save does not create it.
    l_users.SetFile(L"C:\\Missing\\Computer.xml");
    EXPECT_FALSE(l_users.Save());
    EXPECT_FALSE(m_machine.Exists(L"C:\\Missing"));
}

TEST_F(XmlTest, LoadAddsAMissingSectionAndTheSaveWritesIt) {
    QVXMLUserData l_users;
    ASSERT_TRUE(Load(l_users, SettingsFile("  <Groups/>\r\n")));
    // The section added by Load is empty, so it counts as no items.
    EXPECT_FALSE(l_users.HasItems());
    EXPECT_TRUE(l_users.ReadItems().empty());
    ASSERT_TRUE(l_users.Save());
    // The new section comes last in the root and takes the indent and line end of its neighbour.
    // In a text without blanks it gets none, as the LoadText test shows.
    EXPECT_EQ(m_machine.ReadFile(kFile), SettingsFile("  <Groups/>\r\n  <Users/>\r\n"));

    // A section is found below the first element, whatever its name.
    QVXMLUserData l_other;
    ASSERT_TRUE(Load(l_other, "<Settings><Users><Operator/></Users></Settings>"));
    EXPECT_TRUE(l_other.HasItems());
    // HasItem ignores case: OPERATOR finds Operator.
    EXPECT_TRUE(l_other.HasItem(L"OPERATOR"));
    EXPECT_FALSE(l_other.HasItem(L"Service"));
}

TEST_F(XmlTest, OneCheckOutAtATimeAndACheckInIsWhatSaveWrites) {
    // The restore's way to make a configuration's text the machine's file.
    QVXMLAccess l_whole;
    EXPECT_FALSE(l_whole.SetFile(kFile));
    win::CMarkup l_doc;
    // A check-out needs no earlier Load; the document is empty at this point.
    ASSERT_TRUE(l_whole.CheckOut(l_doc));
    win::CMarkup l_other;
    // Another object is refused because the check-out mark belongs to the process and not to the
    // object.
    EXPECT_FALSE(QVXMLAccess().CheckOut(l_other));
    ASSERT_TRUE(l_doc.SetDoc(L"<SysMgmt Active=\"1\"><Users/></SysMgmt>"));
    ASSERT_TRUE(l_whole.CheckIn(l_doc));
    // The first check-in ended the check-out, so a second one has nothing to return.
    EXPECT_FALSE(l_whole.CheckIn(l_doc));
    // The check-in alone makes the object loaded, which Save needs.
    EXPECT_TRUE(l_whole.IsLoaded());
    ASSERT_TRUE(l_whole.Save());
    EXPECT_EQ(m_machine.ReadFile(kFile), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                         "<SysMgmt Active=\"1\"><Users/></SysMgmt>");

    // A text that is no document checks in empty, and nothing is saved over the file.
    ASSERT_TRUE(l_whole.CheckOut(l_doc));
    // The root is not closed. SetDoc fails and leaves l_doc empty, and the check-in still
    // succeeds, since it has to end the check-out. The empty document is then stopped by Save.
    EXPECT_FALSE(l_doc.SetDoc(L"<SysMgmt>"));
    ASSERT_TRUE(l_whole.CheckIn(l_doc));
    EXPECT_FALSE(l_whole.Save());
    EXPECT_EQ(m_machine.ReadFile(kFile), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                         "<SysMgmt Active=\"1\"><Users/></SysMgmt>");

    // Not loaded: no walk, and the error line.
    QVXMLUserData l_users;
    win::CMarkup l_copy = l_users.CopyDocument();
    // A walk begins with ResetPos, so its failure here keeps readers away from an object that was
    // never loaded.
    EXPECT_FALSE(l_users.ResetPos(l_copy));
    EXPECT_TRUE(Logged("QVXMLAccess::ResetPos"));
    EXPECT_TRUE(Logged("Fehler in ResetPos!"));
    EXPECT_FALSE(l_users.ConvertPasswords());
}

TEST_F(XmlTest, LoadTextTakesATextAsLoadTakesAFileAndLeavesTheFileAlone) {
    // The file's own user, Old, tells the two sources apart: finding it after LoadText would mean
    // the file had been read.
    m_machine.WriteFile(kFile, SettingsFile("  <Users><Old/></Users>\r\n"));
    QVXMLUserData l_users;
    l_users.SetFile(kFile);
    ASSERT_TRUE(l_users.LoadText(L"<SysMgmt><Groups/></SysMgmt>"));
    EXPECT_FALSE(l_users.HasItem(L"Old"));
    EXPECT_EQ(m_machine.ReadFile(kFile), SettingsFile("  <Users><Old/></Users>\r\n"));
    // The path from SetFile serves LoadText's object as the target of the save. The result also
    // shows the missing Users section added, as Load does.
    ASSERT_TRUE(l_users.Save());
    EXPECT_EQ(m_machine.ReadFile(kFile), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                         "<SysMgmt><Groups/><Users/></SysMgmt>");

    // No document, or one being changed: refused, the shared document as it was.
    const std::wstring l_strShared = g_xmlSecurityDocument.GetDoc();
    for (const wchar_t* l_psz : {L"", L"<SysMgmt>"}) {
        EXPECT_FALSE(l_users.LoadText(l_psz)) << l_psz;
        // The object was loaded before this loop; a refused text takes that state away although
        // the shared document stays.
        EXPECT_FALSE(l_users.IsLoaded());
    }
    win::CMarkup l_doc;
    // The mark outlives the temporary object that set it, so the valid text below is refused for
    // the check-out alone. Nothing checks it in again; the fixture's TearDown clears the mark.
    ASSERT_TRUE(QVXMLAccess().CheckOut(l_doc));
    EXPECT_FALSE(l_users.LoadText(L"<SysMgmt/>"));
    EXPECT_EQ(g_xmlSecurityDocument.GetDoc(), l_strShared);
    EXPECT_TRUE(Logged("The settings document is being changed"));
}

} // namespace
