// The request text of a method call, byte for byte as the controller must take it.

#include "network/cellcontroller/RPCXmlCall.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::wstring kHead = L"<?xml version=\"1.0\"?>\r\n<methodCall>\r\n";
const std::wstring kTail = L"</params>\r\n</methodCall>\r\n";

std::wstring Method(const wchar_t* p_pszName) {
    return L"<methodName>" + std::wstring(p_pszName) + L"</methodName>\r\n<params>\r\n";
}
std::wstring String(const wchar_t* p_pszValue) {
    return L"<param><value><string>" + std::wstring(p_pszValue) + L"</string></value></param>\r\n";
}
std::wstring Int(const wchar_t* p_pszValue) {
    return L"<param><value><i4>" + std::wstring(p_pszValue) + L"</i4></value></param>\r\n";
}

struct Case {
    const char* name;
    std::function<void(Wiren::RPCXmlCall&)> build;
    std::wstring text;
};

} // namespace

TEST(RPCXmlCall, BuildsTheRequestTextByteForByte) {
    const Case l_cases[] = {
        {"no parameters", [](auto& c) { c.SetMethodName(L"GetBackupDir"); },
         kHead + Method(L"GetBackupDir") + kTail},
        {"a string and an i4",
         [](auto& c) {
             c.SetMethodName(L"StartPrg");
             c.SetParamString(0, L"ArchiveQVNData.vbs");
             c.SetParamInt(1, 300);
             c.SetParamString(2, L"00042");
         },
         kHead + Method(L"StartPrg") + String(L"ArchiveQVNData.vbs") + Int(L"300") +
             String(L"00042") + kTail},
        // Parameters go out in index order, whatever order they were set in; a gap adds nothing.
        {"index order, gaps, a negative i4",
         [](auto& c) {
             c.SetMethodName(L"M");
             c.SetParamInt(9, -7);
             c.SetParamString(2, L"b");
             c.SetParamString(0, L"a");
         },
         kHead + Method(L"M") + String(L"a") + String(L"b") + Int(L"-7") + kTail},
        {"index 10 and -1 ignored, a later set replaces",
         [](auto& c) {
             c.SetMethodName(L"M");
             c.SetParamString(10, L"x");
             c.SetParamInt(-1, 1);
             c.SetParamString(0, L"old");
             c.SetParamInt(0, 5);
         },
         kHead + Method(L"M") + Int(L"5") + kTail},
        // A handle holding markup must not break the request; other text is unchanged.
        {"markup escaped",
         [](auto& c) {
             c.SetMethodName(L"GetPrgStatus");
             c.SetParamString(0, L"h&1<2>3 \"' \x00E9\x20AC");
         },
         kHead + Method(L"GetPrgStatus") + String(L"h&amp;1&lt;2&gt;3 \"' \x00E9\x20AC") + kTail},
    };
    for (const auto& c : l_cases) {
        Wiren::RPCXmlCall l_call;
        c.build(l_call);
        EXPECT_EQ(l_call.GetCallText(), c.text) << c.name;
    }
}

TEST(RPCXmlCall, FramesOnlyOnceTheTextIsAskedFor) {
    // The frame belongs to the call text, set by it; asking twice gives the same text.
    Wiren::RPCXmlCall l_call;
    l_call.SetMethodName(L"M");
    const std::wstring l_strFirst = l_call.GetCallText();
    EXPECT_EQ(l_call.GetCallText(), l_strFirst);
    EXPECT_EQ(l_strFirst.substr(l_strFirst.size() - 15), L"</methodCall>\r\n");
    // What goes on the wire: Windows-1252, "€" as 0x80.
    const std::string l_strBytes = win::text::WideToAnsi(
        L"<string>" + Wiren::RPCXmlCommunication::Escape(L"\x20AC&") + L"</string>");
    EXPECT_EQ(l_strBytes, "<string>\x80&amp;</string>");
}
