// The XML kit's cursor: which texts are documents, walking them as the settings readers and
// the cell controller's reply reader do, copies with their positions, and changes made in the
// text so that everything else stays byte for byte.

#include "win/xml/CMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using win::CMarkup;

// Puts all start tags before all end tags, so the depth equals the count: 2 gives <a><a></a></a>.
std::wstring Nested(size_t p_nDepth) {
    std::wstring l_str;
    for (size_t l_n = 0; l_n < p_nDepth; ++l_n) l_str += L"<a>";
    for (size_t l_n = 0; l_n < p_nDepth; ++l_n) l_str += L"</a>";
    return l_str;
}

struct WellFormed {
    std::wstring strText;
    bool bDocument;
};

TEST(CMarkup, TakesOnlyWellFormedDocuments) {
    // The pair Nested(256) and Nested(257) pins the limit from both sides. The text with a NUL
    // passes its length, 10, because a plain literal would end at the NUL: 3 for the start tag, 3
    // for the content and 4 for the end tag.
    const WellFormed l_cases[] = {
        {L"<a/>", true},
        {L"\xFEFF \r\n<?xml version=\"1.0\" encoding='utf-8' standalone=\"yes\"?>\r\n<!-- c -->"
         L"<?pi x?><a b='1' c=\"&lt;&#65;&#x42;\"><![CDATA[<&>]]>&amp;&apos;</a>\r\n<!-- end -->",
         true},
        {Nested(256), true},
        // Nothing, or not one root.
        {L"", false},
        {L"text", false},
        {L"<a/><b/>", false},
        {L"<a/>text", false},
        {L"<a><b></a>", false},
        {L"<a>", false},
        {L"<a>x</a", false},
        // What the parser alone would take.
        {L"<a>Tom & Jerry</a>", false},
        {L"<a>&nbsp;</a>", false},
        {L"<a>&#0;</a>", false},
        {L"<a>&#x110000;</a>", false},
        {L"<a>]]></a>", false},
        {L"<a x='1' x='2'/>", false},
        {L"<a x='<'/>", false},
        {L"<a x='1'y='2'/>", false},
        {L"<a><!-- a -- b --></a>", false},
        {L"<a/><?xml version=\"1.0\"?>", false},
        {std::wstring(L"<a>x\0y</a>", 10), false},
        {L"<a>\x01</a>", false},
        {L"<a>\xFFFE</a>", false},
        // A document type (the way entities expand) and nesting beyond the limit.
        {L"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY b \"bbbbbbbb\"><!ENTITY c \"&b;&b;&b;\">]>"
         L"<a>&c;</a>",
         false},
        {Nested(257), false},
    };
    for (const auto& c : l_cases) {
        CMarkup l_doc;
        EXPECT_EQ(l_doc.SetDoc(c.strText), c.bDocument) << c.strText.substr(0, 60);
        EXPECT_EQ(l_doc.IsWellFormed(), c.bDocument);
        if (c.bDocument) {
            EXPECT_EQ(l_doc.GetDoc(), c.strText);
        } else {
            // A refused text is not kept in part: the document is empty, the error says why, and
            // there is no element to walk.
            EXPECT_EQ(l_doc.GetDoc(), L"");
            EXPECT_FALSE(l_doc.GetError().empty());
            EXPECT_FALSE(l_doc.FindElem());
        }
    }
}

// The line breaks and indents count, since the change tests compare the whole text. Operator holds
// an empty element in both spellings, one with only blanks, and data made of references or of
// CDATA plus text. A second Password under Service shows whether a search or a change strays out
// of its item.
const wchar_t* const kSettings = L"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                                 L"<SysMgmt Active=\"1\" Name='A &amp; B'>\r\n"
                                 L"  <Users>\r\n"
                                 L"    <Operator>\r\n"
                                 L"      <Password>a&lt;b&#233;&#x20AC;</Password>\r\n"
                                 L"      <Comment><![CDATA[x<y]]> and\r\n more</Comment>\r\n"
                                 L"      <Flags/>\r\n"
                                 L"      <Groups></Groups>\r\n"
                                 L"      <Spaces>  </Spaces>\r\n"
                                 L"    </Operator>\r\n"
                                 L"    <Service><Password>s</Password></Service>\r\n"
                                 L"  </Users>\r\n"
                                 L"  <!-- shares follow -->\r\n"
                                 L"  <Shares/>\r\n"
                                 L"</SysMgmt>\r\n";

TEST(CMarkup, WalksElementsAndChildren) {
    CMarkup l_doc(kSettings);
    ASSERT_TRUE(l_doc.IsWellFormed());
    // A fresh document has its position before the root, so there is no current element whose
    // children could be searched or entered.
    EXPECT_EQ(l_doc.GetTagName(), L"");
    EXPECT_FALSE(l_doc.FindChildElem());
    EXPECT_FALSE(l_doc.IntoElem());
    ASSERT_TRUE(l_doc.FindElem());
    EXPECT_EQ(l_doc.GetTagName(), L"SysMgmt");
    EXPECT_EQ(l_doc.GetAttrib(L"Active"), L"1");
    EXPECT_EQ(l_doc.GetAttrib(L"Name"), L"A & B");
    EXPECT_EQ(l_doc.GetAttrib(L"active"), L"");
    EXPECT_EQ(l_doc.GetData(), L""); // it holds elements
    EXPECT_FALSE(l_doc.FindElem());  // one root

    ASSERT_TRUE(l_doc.IntoElem());
    EXPECT_FALSE(l_doc.FindElem(L"users")); // names with case; nothing moved
    // The failed search for users left the position before the first child; had it moved to the
    // end, Shares would not be found.
    ASSERT_TRUE(l_doc.FindElem(L"Shares"));
    EXPECT_FALSE(l_doc.FindElem(L"Users")); // only after the main position
    l_doc.ResetMainPos();
    ASSERT_TRUE(l_doc.FindElem(L"Users"));
    ASSERT_TRUE(l_doc.IntoElem());
    ASSERT_TRUE(l_doc.FindElem());
    EXPECT_EQ(l_doc.GetTagName(), L"Operator");

    // Children in order: a search goes on after the child found before.
    ASSERT_TRUE(l_doc.FindChildElem(L"Comment"));
    // CDATA and the text after it come back as one string, and the CR LF inside it as a single LF,
    // as XML asks of a parser.
    EXPECT_EQ(l_doc.GetChildData(), L"x<y and\n more");
    // Password stands before Comment, so the forward search misses it and the child position stays
    // on Comment.
    EXPECT_FALSE(l_doc.FindChildElem(L"Password"));
    EXPECT_EQ(l_doc.GetChildTagName(), L"Comment");
    l_doc.ResetChildPos();
    ASSERT_TRUE(l_doc.FindChildElem(L"Password"));
    // The references are resolved: &lt; gives <, &#233; gives U+00E9 and &#x20AC; gives U+20AC.
    EXPECT_EQ(l_doc.GetChildData(), L"a<b\xE9\x20AC");
    const wchar_t* const l_names[] = {L"Comment", L"Flags", L"Groups", L"Spaces"};
    // Flags and Groups differ in spelling but both give no data, while the two blanks in Spaces
    // are kept.
    const wchar_t* const l_data[] = {L"x<y and\n more", L"", L"", L"  "};
    for (size_t l_n = 0; l_n < 4; ++l_n) {
        ASSERT_TRUE(l_doc.FindChildElem());
        EXPECT_EQ(l_doc.GetChildTagName(), l_names[l_n]);
        EXPECT_EQ(l_doc.GetChildData(), l_data[l_n]);
    }
    EXPECT_FALSE(l_doc.FindChildElem());

    // Into the child, and back out to the item with the child where it was.
    l_doc.ResetChildPos();
    ASSERT_TRUE(l_doc.FindChildElem(L"Flags"));
    ASSERT_TRUE(l_doc.IntoElem());
    EXPECT_EQ(l_doc.GetTagName(), L"Flags");
    // After IntoElem the former child is the main position, so the search starts behind Flags and
    // cannot reach Password.
    EXPECT_FALSE(l_doc.FindElem(L"Password"));
    ASSERT_TRUE(l_doc.FindElem(L"Groups"));
    ASSERT_TRUE(l_doc.OutOfElem());
    EXPECT_EQ(l_doc.GetTagName(), L"Operator");
    // The child position on the way out is the element just left, Groups, and not Flags, through
    // which the walk went in.
    EXPECT_EQ(l_doc.GetChildTagName(), L"Groups");
    ASSERT_TRUE(l_doc.FindElem());
    EXPECT_EQ(l_doc.GetTagName(), L"Service");
    ASSERT_TRUE(l_doc.OutOfElem());
    // The first step out leads from Service to Users, the second from Users to the root.
    ASSERT_TRUE(l_doc.OutOfElem());
    EXPECT_EQ(l_doc.GetTagName(), L"SysMgmt");
    // The root has no parent, so this fails.
    EXPECT_FALSE(l_doc.OutOfElem());

    l_doc.ResetPos();
    ASSERT_TRUE(l_doc.FindElem(L"SysMgmt"));
}

// The reply reader's walk: the n-th element of a name among siblings, then into it.
std::wstring Path(CMarkup l_doc, const std::vector<std::pair<const wchar_t*, int>>& p_path) {
    // The document comes by value together with its positions. They are reset so that the path
    // starts at the root, and the caller's cursor does not move.
    l_doc.ResetPos();
    bool l_bFirst = true;
    for (const auto& l_step : p_path) {
        // Entering is put off until a further step needs it, so that after the last step GetData
        // reads the element found and not the place inside it.
        if (!l_bFirst) l_doc.IntoElem();
        l_bFirst = false;
        bool l_bFound = false;
        // Each call moves on to the next sibling of that name, so n calls reach the n-th. Only the
        // last result counts, which is enough because a search that has run out keeps failing:
        // with three param elements, asking for the fourth gives false.
        for (int l_n = 0; l_n < l_step.second; ++l_n) l_bFound = l_doc.FindElem(l_step.first);
        if (!l_bFound) return L"(none)";
    }
    return l_doc.GetData();
}

TEST(CMarkup, ReadsAReplyByPath) {
    const CMarkup l_reply(L"<?xml version=\"1.0\"?>\r\n<methodResponse><params>\r\n"
                          L"<param><value><string>\\\\cell\\backup</string></value></param>\r\n"
                          L"<param><value><string>qv</string></value></param>\r\n"
                          L"<param><value><i4>3</i4></value></param>\r\n"
                          L"</params></methodResponse>\r\n");
    const std::vector<std::pair<const wchar_t*, int>> l_first = {
        {L"methodResponse", 1}, {L"params", 1}, {L"param", 1}, {L"value", 1}, {L"string", 1}};
    EXPECT_EQ(Path(l_reply, l_first), L"\\\\cell\\backup");
    EXPECT_EQ(
        Path(
            l_reply,
            {{L"methodResponse", 1}, {L"params", 1}, {L"param", 2}, {L"value", 1}, {L"string", 1}}),
        L"qv");
    EXPECT_EQ(
        Path(l_reply,
             {{L"methodResponse", 1}, {L"params", 1}, {L"param", 3}, {L"value", 1}, {L"i4", 1}}),
        L"3");
    EXPECT_EQ(Path(l_reply, {{L"methodResponse", 1}, {L"params", 1}, {L"param", 4}}), L"(none)");
    EXPECT_EQ(Path(l_reply, {{L"methodResponse", 1}, {L"fault", 1}}), L"(none)");
}

// The settings with the main position on the item Operator.
CMarkup AtOperator() {
    CMarkup l_doc(kSettings);
    l_doc.FindElem();
    l_doc.IntoElem();
    l_doc.FindElem(L"Users");
    l_doc.IntoElem();
    l_doc.FindElem(L"Operator");
    return l_doc;
}

TEST(CMarkup, CopiesCarryTheirPositionsAndStandAlone) {
    CMarkup l_doc = AtOperator();
    l_doc.FindChildElem(L"Comment");

    CMarkup l_copy(l_doc);
    EXPECT_EQ(l_copy.GetTagName(), L"Operator");
    EXPECT_EQ(l_copy.GetChildTagName(), L"Comment");
    // The copy goes on from Comment to Flags and removes it there; the text and position of the
    // original must not follow.
    ASSERT_TRUE(l_copy.FindChildElem());
    EXPECT_EQ(l_copy.GetChildTagName(), L"Flags");
    ASSERT_TRUE(l_copy.RemoveChildElem());
    EXPECT_EQ(l_doc.GetDoc(), kSettings);
    EXPECT_EQ(l_doc.GetChildTagName(), L"Comment");

    CMarkup l_assigned;
    l_assigned = l_copy;
    EXPECT_EQ(l_assigned.GetDoc(), l_copy.GetDoc());
    // The assignment took over the position after the removal, on Comment, so the next child is
    // Groups.
    ASSERT_TRUE(l_assigned.FindChildElem());
    EXPECT_EQ(l_assigned.GetChildTagName(), L"Groups");
}

std::wstring Replaced(std::wstring p_str, const std::wstring& p_strOld,
                      const std::wstring& p_strNew) {
    // Changes the first occurrence only. p_strOld must occur, or replace throws std::out_of_range
    // because find returned npos.
    p_str.replace(p_str.find(p_strOld), p_strOld.size(), p_strNew);
    return p_str;
}

TEST(CMarkup, ChangesOnlyWhatIsChanged) {
    CMarkup l_doc = AtOperator();
    ASSERT_TRUE(l_doc.FindChildElem(L"Password"));
    // Data is escaped on writing. The CR becomes &#13; because a bare one would be read back as a
    // line feed.
    ASSERT_TRUE(l_doc.ReplaceChildElem(L"PasswordEncr", L"0A1B&<\r"));
    EXPECT_EQ(l_doc.GetChildTagName(), L"PasswordEncr");
    EXPECT_EQ(l_doc.GetChildData(), L"0A1B&<\r");
    std::wstring l_strExpected = Replaced(kSettings, L"<Password>a&lt;b&#233;&#x20AC;</Password>",
                                          L"<PasswordEncr>0A1B&amp;&lt;&#13;</PasswordEncr>");
    EXPECT_EQ(l_doc.GetDoc(), l_strExpected);

    // A removal takes its line; the walk goes on with the element after it.
    ASSERT_TRUE(l_doc.FindChildElem(L"Flags"));
    ASSERT_TRUE(l_doc.RemoveChildElem());
    // The position falls back to the element before the removed one, so a loop of FindChildElem
    // neither skips Groups nor sees it twice.
    EXPECT_EQ(l_doc.GetChildTagName(), L"Comment");
    ASSERT_TRUE(l_doc.FindChildElem());
    EXPECT_EQ(l_doc.GetChildTagName(), L"Groups");
    // The removal takes the line break and indent in front of the element; those behind it stay
    // and now follow Comment.
    l_strExpected = Replaced(l_strExpected, L"\r\n      <Flags/>", L"");
    EXPECT_EQ(l_doc.GetDoc(), l_strExpected);
    // Without data the new element is written in the short form, whatever form the old one had.
    ASSERT_TRUE(l_doc.ReplaceChildElem(L"Empty", L""));
    l_strExpected = Replaced(l_strExpected, L"<Groups></Groups>", L"<Empty/>");
    EXPECT_EQ(l_doc.GetDoc(), l_strExpected);

    // A new element after the last one, on a line of its own; into an empty element.
    ASSERT_TRUE(l_doc.OutOfElem());
    ASSERT_TRUE(l_doc.FindElem(L"Shares"));
    l_doc.ResetMainPos();
    EXPECT_FALSE(l_doc.FindElem(L"Groups"));
    // There is no main position after the reset and the failed search, so the element goes behind
    // the last sibling, with the same line break and indent as Shares, and becomes the main
    // position.
    ASSERT_TRUE(l_doc.AddElem(L"Groups"));
    EXPECT_EQ(l_doc.GetTagName(), L"Groups");
    l_strExpected = Replaced(l_strExpected, L"<Shares/>", L"<Shares/>\r\n  <Groups/>");
    EXPECT_EQ(l_doc.GetDoc(), l_strExpected);
    ASSERT_TRUE(l_doc.IntoElem());
    // The short form has to be opened into a start and an end tag to take a child. Service then
    // follows Operators directly, as no line break stands before Operators.
    ASSERT_TRUE(l_doc.AddElem(L"Operators"));
    ASSERT_TRUE(l_doc.AddElem(L"Service"));
    l_strExpected =
        Replaced(l_strExpected, L"<Groups/>", L"<Groups><Operators/><Service/></Groups>");
    EXPECT_EQ(l_doc.GetDoc(), l_strExpected);
    // A name with a blank would not make a valid tag; a refused call leaves the text as it was.
    EXPECT_FALSE(l_doc.AddElem(L"two words"));
    EXPECT_FALSE(l_doc.AddElem(L""));
    EXPECT_EQ(l_doc.GetDoc(), l_strExpected);

    // Parses the edited text afresh, so the edits are checked against the full rules and not only
    // against the expected string.
    CMarkup l_parsed(l_doc.GetDoc());
    EXPECT_TRUE(l_parsed.IsWellFormed());
}

TEST(CMarkup, AddsIntoEmptyContentAndMakesARootOnlyOnce) {
    // The content is a line break and no element, so the new one goes behind that break, right
    // before the end tag.
    CMarkup l_doc(L"<Root>\r\n</Root>");
    l_doc.FindElem();
    l_doc.IntoElem();
    ASSERT_TRUE(l_doc.AddElem(L"A"));
    EXPECT_EQ(l_doc.GetDoc(), L"<Root>\r\n<A/></Root>");
    // Back before the root, an added element would be a second root, so it is refused; the empty
    // document below still accepts its first.
    l_doc.ResetPos();
    EXPECT_FALSE(l_doc.AddElem(L"Second"));

    CMarkup l_empty;
    ASSERT_TRUE(l_empty.AddElem(L"SysMgmt"));
    EXPECT_EQ(l_empty.GetDoc(), L"<SysMgmt/>");
    EXPECT_EQ(l_empty.GetTagName(), L"SysMgmt");
}

} // namespace
