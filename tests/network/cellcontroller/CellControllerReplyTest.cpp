// The reply as the socket hands it over: gathered up to the end of the line holding the
// closing tag, whatever its lines and pieces, at most 1 MiB, read as Windows-1252.

#include "network/cellcontroller/CellControllerReply.h"

#include <gtest/gtest.h>

#include <string>

using Wiren::CellControllerReply;
using State = CellControllerReply::State;

namespace {

const std::string kReply = "<?xml version=\"1.0\"?>\r\n<methodResponse>\r\n<params>\r\n"
                           "<param><value><string>Started</string></value></param>\r\n"
                           "</params>\r\n</methodResponse>\r\n";

// The bytes in pieces of p_nPiece; the peer closes at the end when p_bClose.
CellControllerReply Take(const std::string& p_strBytes, size_t p_nPiece, bool p_bClose = false) {
    CellControllerReply l_reply;
    for (size_t l_i = 0; l_i < p_strBytes.size(); l_i += p_nPiece)
        l_reply.Add(p_strBytes.data() + l_i, std::min(p_nPiece, p_strBytes.size() - l_i));
    if (p_bClose) l_reply.PeerClosed();
    return l_reply;
}

std::wstring Wide(const std::string& p_str) {
    return std::wstring(p_str.begin(), p_str.end());
}

} // namespace

TEST(CellControllerReply, EndsWithTheLineOfTheClosingTag) {
    const std::string l_strLong(2000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        bool bClose;
        State state;
        std::string text; // when complete
    };
    const Case l_cases[] = {
        {"whole", kReply, false, State::Complete, kReply},
        {"bytes after the reply are not part of it", kReply + "<more/>\r\n", false, State::Complete,
         kReply},
        {"a 2,000-byte line", "<methodResponse><s>" + l_strLong + "</s>\r\n</methodResponse>\r\n",
         false, State::Complete,
         "<methodResponse><s>" + l_strLong + "</s>\r\n</methodResponse>\r\n"},
        {"one line", "<methodResponse><s>" + l_strLong + "</s></methodResponse> \n", false,
         State::Complete, "<methodResponse><s>" + l_strLong + "</s></methodResponse> \n"},
        {"the tag's line not ended yet", "<methodResponse></methodResponse>", false,
         State::Incomplete, ""},
        {"the peer closes after the tag", "<methodResponse></methodResponse>", true,
         State::Complete, "<methodResponse></methodResponse>"},
        {"the peer closes before the tag", "<methodResponse>\r\n</methodResp", true,
         State::Incomplete, ""},
        {"nothing", "", true, State::Incomplete, ""},
    };
    for (const auto& c : l_cases) {
        // In one piece, byte by byte, in pieces that cut the tag: the same reply.
        for (size_t l_nPiece : {c.bytes.size() + 1, size_t(1), size_t(7)}) {
            const CellControllerReply l_reply = Take(c.bytes, l_nPiece, c.bClose);
            EXPECT_EQ(l_reply.GetState(), c.state) << c.name << ", pieces of " << l_nPiece;
            EXPECT_EQ(l_reply.GetText(), Wide(c.text)) << c.name << ", pieces of " << l_nPiece;
        }
    }
}

TEST(CellControllerReply, ReadsWindows1252) {
    const std::string l_strBytes = "<s>J\xFCrgen \x80 \x81</s></methodResponse>\n";
    EXPECT_EQ(Take(l_strBytes, 3).GetText(),
              L"<s>J\x00FCrgen \x20AC \x0081</s></methodResponse>\n");
}

TEST(CellControllerReply, RefusesAReplyOverOneMebibyte) {
    const size_t l_nMax = CellControllerReply::kMaxBytes;
    const std::string l_strTail = "</methodResponse>\n";
    // Exactly the limit is taken, one byte more refused, also when the tag came in time.
    const std::string l_strFits = std::string(l_nMax - l_strTail.size(), 'a') + l_strTail;
    EXPECT_EQ(Take(l_strFits, 4096).GetState(), State::Complete);
    EXPECT_EQ(Take(l_strFits, 4096).Received(), l_nMax);
    const std::string l_strOver = std::string(l_nMax + 1 - l_strTail.size(), 'a') + l_strTail;
    EXPECT_EQ(Take(l_strOver, 4096).GetState(), State::TooLong);
    const std::string l_strTagEarly = "</methodResponse>" + std::string(l_nMax, ' ') + "\n";
    EXPECT_EQ(Take(l_strTagEarly, 4096).GetState(), State::TooLong);
    // Refused, it keeps nothing and takes nothing more.
    CellControllerReply l_reply = Take(std::string(l_nMax + 1, 'a'), 65536);
    l_reply.Add(kReply.data(), kReply.size());
    EXPECT_EQ(l_reply.GetState(), State::TooLong);
    EXPECT_EQ(l_reply.Received(), 0u);
    EXPECT_EQ(l_reply.PeerClosed(), State::TooLong);
    EXPECT_EQ(l_reply.GetText(), L"");
}
