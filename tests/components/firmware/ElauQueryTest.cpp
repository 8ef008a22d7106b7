/*
 * Pins the byte format of the controller's query and of its reply, without any network. Requests
 * are built from an object and two parameters and compared byte for byte. Replies are made by a
 * helper and fed to ElauQueryReply through Add, whole or in pieces, before validity and text are
 * read back.
 */
#include "components/firmware/ElauQuery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const ElauQueryRequest& p_request) {
    return std::string(p_request.Bytes().begin(), p_request.Bytes().end());
}

TEST(ElauQueryRequest, PackedLittleEndian) {
    EXPECT_EQ(Bytes(ElauQueryRequest(0xDF01, 20, 22)),
              std::string("\xBB\xBB\x10\x00\x00\x00\x2E\x00\x01\x00\x00\x00\x01\xDF"
                          "\x14\x00\x00\x00\x16\x00\x00\x00",
                          22));
    // Four different bytes in the last parameter make the order visible: 0x01020304 is sent as 04
    // 03 02 01.
    EXPECT_EQ(Bytes(ElauQueryRequest(0x8302, 51, 0x01020304)),
              std::string("\xBB\xBB\x10\x00\x00\x00\x2E\x00\x01\x00\x00\x00\x02\x83"
                          "\x33\x00\x00\x00\x04\x03\x02\x01",
                          22));
}

// A 43-byte reply: byte 12 the flag, the text from byte 13 (zero-filled to byte 32), the rest
// bytes the parser must not read.
std::string Reply(char p_cValid, const std::string& p_strText) {
    // The filler is not zero, so a parser that read past the text field would return extra
    // characters instead of stopping by chance.
    std::string l_str(43, '\x7F');
    l_str[12] = p_cValid;
    // Pads or cuts the text to exactly 20 bytes: "V1" gets 18 zeros, while a text of 21 characters
    // loses its last one and leaves no zero byte.
    const std::string l_strField = (p_strText + std::string(20, '\0')).substr(0, 20);
    l_str.replace(13, 20, l_strField);
    return l_str;
}

struct ReplyCase {
    const char* pszWhat;
    std::string strBytes;
    bool bValid;
    std::wstring strText;
};

TEST(ElauQueryReply, ValidTextsAndRefusals) {
    std::string l_strNoZero = Reply(1, "V00.12.01.05 Build 3x");
    std::string l_strAfterZero = Reply(1, "V1");
    // "V1" takes bytes 13 and 14 and its zero is byte 15, so byte 16 lies inside the field but
    // behind the end of the text.
    l_strAfterZero[16] = 'Q'; // after the text's zero byte: not part of it
    const ReplyCase kCases[] = {
        {"a drive's text", Reply(1, "V00.12.01.05 Build 3"), true, L"V00.12.01.05 Build 3"},
        {"any non-zero flag", Reply('\xFF', "disabled"), true, L"disabled"},
        {"text up to its zero byte", l_strAfterZero, true, L"V1"},
        {"no zero byte: twenty characters", l_strNoZero, true, L"V00.12.01.05 Build 3"},
        {"an empty text", Reply(1, ""), true, L""},
        // refused
        {"flag 0", Reply(0, "V00.12.01.05"), false, L""},
        {"42 bytes", Reply(1, "V00.12").substr(0, 42), false, L""},
        {"nothing", "", false, L""},
        {"non-ASCII text", Reply(1, std::string(20, '\xE9')), false, L""},
        {"a control character", Reply(1, "V00\n12"), false, L""},
    };
    for (const auto& l_case : kCases) {
        ElauQueryReply l_whole;
        l_whole.Add(l_case.strBytes.data(), l_case.strBytes.size());
        EXPECT_EQ(l_whole.IsValid(), l_case.bValid) << l_case.pszWhat;
        EXPECT_EQ(l_whole.GetText(), l_case.strText) << l_case.pszWhat;

        // The same bytes one at a time must give the same result, since a reply may arrive in
        // several pieces.
        ElauQueryReply l_bytewise;
        for (char l_c : l_case.strBytes) l_bytewise.Add(&l_c, 1);
        EXPECT_EQ(l_bytewise.IsValid(), l_case.bValid) << l_case.pszWhat;
        EXPECT_EQ(l_bytewise.GetText(), l_case.strText) << l_case.pszWhat;
    }
}

TEST(ElauQueryReply, TakesNoMoreThanTheReply) {
    // 43 + 6 = 49 bytes are offered in one call; the last six must change neither the count nor
    // the text.
    const std::string l_strLong = Reply(1, "V00.12") + "V99.99";
    ElauQueryReply l_reply;
    l_reply.Add(l_strLong.data(), l_strLong.size());
    EXPECT_EQ(l_reply.Received(), 43u);
    EXPECT_EQ(l_reply.Missing(), 0u);
    EXPECT_EQ(l_reply.GetText(), L"V00.12");
}

} // namespace
