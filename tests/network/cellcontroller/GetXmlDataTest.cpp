// Values out of a reply by path: ordinals, missing elements, the controller's fault form,
// entities, and texts that are no XML at all.

#include "network/cellcontroller/GetXmlData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const wchar_t* const kResults =
    L"<?xml version=\"1.0\"?>\r\n"
    L"<methodResponse>\r\n"
    L"<params>\r\n"
    L"<param><value><string>\\\\srv\\Backup</string></value></param>\r\n"
    L"<param><value><string>backup &amp; co &lt;1&gt; &#233;</string></value></param>\r\n"
    L"<param><value><i4>3</i4></value></param>\r\n"
    L"<param><value><int>4</int></value></param>\r\n"
    L"</params>\r\n"
    L"</methodResponse>\r\n";
const wchar_t* const kFault = L"<?xml version=\"1.0\"?>\r\n"
                              L"<methodResponse>\r\n"
                              L"<fault>\r\n"
                              L"<param><value><string>Disk full</string></value></param>\r\n"
                              L"</fault>\r\n"
                              L"</methodResponse>\r\n";

struct Case {
    const wchar_t* xml;
    const wchar_t* path;
    const wchar_t* value;
};

const Case kCases[] = {
    {kResults, L"methodResponse;params;param<1>;value;string", L"\\\\srv\\Backup"},
    {kResults, L"methodResponse;params;param;value;string", L"\\\\srv\\Backup"},
    {kResults, L"methodResponse;params;param<2>;value;string", L"backup & co <1> \x00E9"},
    {kResults, L"methodResponse;params;param<3>;value;i4", L"3"},
    // The other separators of a string list split a path as well.
    {kResults, L"methodResponse,params\r\nparam<3>;;value;i4", L"3"},
    // A result without a string element, an ordinal past the last, a wrong root.
    {kResults, L"methodResponse;params;param<3>;value;string", L""},
    {kResults, L"methodResponse;params;param<4>;value;i4", L""},
    {kResults, L"methodResponse;params;param<5>;value;string", L""},
    {kResults, L"methodCall;params;param;value;string", L""},
    // An ordinal that reads as no positive number names no element; "<" not closed is no
    // ordinal but part of a name no element has.
    {kResults, L"methodResponse;params;param<0>;value;string", L""},
    {kResults, L"methodResponse;params;param<x>;value;string", L""},
    {kResults, L"methodResponse;params;param<-1>;value;string", L""},
    {kResults, L"methodResponse;params;param<1;value;string", L""},
    {kResults, L"methodResponse;params;param<2147483647>;value;string", L""},
    // An element that holds elements, and an empty path.
    {kResults, L"methodResponse;params", L""},
    {kResults, L"", L""},
    // The controller's fault: a param in fault, not XML-RPC's struct.
    {kFault, L"methodResponse;fault;param<1>;value;string", L"Disk full"},
    {kFault, L"methodResponse;params;param<1>;value;string", L""},
    {kResults, L"methodResponse;fault;param<1>;value;string", L""},
    // Texts that are no document: empty values, never a guess.
    {L"", L"methodResponse", L""},
    {L"<methodResponse><params><param><value><string>cut",
     L"methodResponse;params;param;value;string", L""},
    {L"<methodResponse>a</methodResponse><second/>", L"methodResponse", L""},
    {L"<a>1</a>", L"a", L"1"},
};

} // namespace

TEST(GetXmlData, FollowsThePathToItsElement) {
    for (const auto& c : kCases)
        EXPECT_EQ(GetXmlData(c.xml, c.path), c.value)
            << std::string(c.path, c.path + std::wcslen(c.path));
}

TEST(GetXmlData, CountsOnlySiblingsOfThatName) {
    // The second "b" among mixed siblings; a nested "b" does not count.
    const wchar_t* l_pszXml = L"<r><b>1<b>x</b></b><c>2</c><b>3</b></r>";
    EXPECT_EQ(GetXmlData(l_pszXml, L"r;b<2>"), L"3");
    EXPECT_EQ(GetXmlData(l_pszXml, L"r;b<1>;b"), L"x");
    EXPECT_EQ(GetXmlData(l_pszXml, L"r;c"), L"2");
}
