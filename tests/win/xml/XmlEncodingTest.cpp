// An XML file's bytes and its text: read by byte-order mark or declaration, written in the
// declared encoding with references for what it lacks.

#include "win/xml/XmlEncoding.h"

#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace win::xml;

struct Decoded {
    std::string bytes;
    std::wstring strText; // empty: refused
};

TEST(XmlEncoding, DecodesByMarkOrDeclaration) {
    const Decoded l_cases[] = {
        // No declared encoding, ISO-8859-1 and US-ASCII read as Windows-1252.
        {"<a>\xE9\x80</a>", L"<a>\xE9\x20AC</a>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x80</a>",
         L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x20AC</a>"},
        {"<?xml version='1.0' encoding='windows-1252'?><a>\x80</a>",
         L"<?xml version='1.0' encoding='windows-1252'?><a>\x20AC</a>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9\xCE\xA9</a>",
         L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9\x3A9</a>"},
        // A byte-order mark wins over the declaration.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xC3\xA9</a>",
         L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE9</a>"},
        {std::string("\xFF\xFE<\0a\0>\0\xA9\x03<\0/\0a\0>\0", 18), L"<a>\x3A9</a>"},
        {std::string("\xFE\xFF\0<\0a\0>\x03\xA9\0<\0/\0a\0>", 18), L"<a>\x3A9</a>"},
        {std::string("<\0a\0/\0>\0", 8), L"<a/>"},
        // Refused: an unknown encoding, bytes not of theirs, a NUL, UTF-16 cut or unmarked.
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", L""},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xE9</a>", L""},
        {std::string("<a>\0</a>", 8), L""},
        {std::string("\xFF\xFE<\0a\0/\0>", 9), L""},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", L""},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", L""},
    };
    for (const auto& c : l_cases) {
        std::wstring l_strText;
        std::string l_strProblem;
        EXPECT_EQ(DecodeDocument(c.bytes, l_strText, l_strProblem), !c.strText.empty()) << c.bytes;
        EXPECT_EQ(l_strText, c.strText) << c.bytes;
        EXPECT_EQ(l_strProblem.empty(), !c.strText.empty()) << c.bytes;
    }
}

struct Encoded {
    std::wstring strText;
    std::string bytes; // empty: refused
};

TEST(XmlEncoding, EncodesAsDeclaredWithReferencesForWhatItLacks) {
    const Encoded l_cases[] = {
        // In text and attribute values a reference; € is no ISO-8859-1 character.
        {L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a b=\"\x20AC\">\xE9\x20AC\x3A9</a>",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a b=\"&#8364;\">\xE9&#8364;&#937;</a>"},
        // A control of 0x80..0x9F would read back as Windows-1252's character of that byte.
        {L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\x8C</a>",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>&#140;</a>"},
        {L"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9\x20AC\x3A9</a>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9\x80&#937;</a>"},
        {L"<?xml version=\"1.0\" encoding=\"us-ascii\"?><a>\xE9</a>",
         "<?xml version=\"1.0\" encoding=\"us-ascii\"?><a>&#233;</a>"},
        // A name (a Greek account) or a comment cannot take one: UTF-8, and the file says so.
        {L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><\x3A9\x3BC/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><\xCE\xA9\xCE\xBC/>"},
        {L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a><!-- \x20AC --></a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><!-- \xE2\x82\xAC --></a>"},
        {L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>"},
        {L"<a>\xE9</a>", "<a>\xC3\xA9</a>"},
        {L"<?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", ""},
        {L"<a><b></a>", ""},
    };
    for (const auto& c : l_cases) {
        std::string l_bytes;
        std::string l_strProblem;
        EXPECT_EQ(EncodeDocument(c.strText, l_bytes, l_strProblem), !c.bytes.empty())
            << l_strProblem;
        EXPECT_EQ(l_bytes, c.bytes);
        if (c.bytes.empty()) continue;
        // What was written reads back.
        std::wstring l_strBack;
        EXPECT_TRUE(DecodeDocument(l_bytes, l_strBack, l_strProblem)) << l_strProblem;
    }

    // UTF-16 little-endian, with its mark.
    const std::wstring l_strUtf16 = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\x3A9</a>";
    std::string l_bytes, l_strProblem;
    ASSERT_TRUE(EncodeDocument(l_strUtf16, l_bytes, l_strProblem));
    EXPECT_EQ(l_bytes, "\xFF\xFE" + win::text::WideToUtf16Le(l_strUtf16));
    EXPECT_EQ(l_bytes.substr(l_bytes.size() - 10), std::string("\xA9\x03<\0/\0a\0>\0", 10));
}

TEST(XmlEncoding, DeclarationsAreReadAndCompleted) {
    EXPECT_EQ(DeclaredEncoding(L" <?xml version=\"1.0\" encoding='UTF-8'?><a/>"), L"UTF-8");
    EXPECT_EQ(DeclaredEncoding(L"<?xml version=\"1.0\"?><a>encoding=\"x\"</a>"), L"");
    EXPECT_FALSE(HasDeclaration(L"<!-- encoding --><a/>"));
    EXPECT_TRUE(HasDeclaration(L"\xFEFF<?xml version=\"1.0\"?><a/>"));
    EXPECT_EQ(SetDeclaredEncoding(L"<?xml version=\"1.0\" standalone=\"yes\"?><a/>", L"iso-8859-1"),
              L"<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?><a/>");
    EXPECT_EQ(SetDeclaredEncoding(L"<?xml version='1.0' encoding='latin1' ?>\r\n<a/>", L"UTF-8"),
              L"<?xml version='1.0' encoding='UTF-8' ?>\r\n<a/>");
    EXPECT_EQ(SetDeclaredEncoding(L"<a/>", L"UTF-8"), L"<a/>");
}

} // namespace
