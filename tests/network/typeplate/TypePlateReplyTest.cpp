// The plate's reply taken in as its bytes arrive: which replies count, what they give, and
// that a reply read in pieces reads as one read whole.

#include "network/typeplate/TypePlateReply.h"

#include <gtest/gtest.h>

#include <string>

using Wiren::TypePlateReply;
using State = TypePlateReply::State;

namespace {

// Feeds replies written as hex text to the reply parser and checks its state, the bytes it still
// needs, its reason for refusing and the data it gives. FromHex makes the bytes, and Check
// compares one parser with its case. Every case is run through two fresh parsers, one given all
// bytes at once and one given them singly, and both must end alike. No socket or machine is
// involved.
std::string FromHex(const std::string& p_strHex) {
    std::string l_str;
    for (size_t l_i = 0; l_i < p_strHex.size();) {
        if (p_strHex[l_i] == ' ') {
            ++l_i;
            continue;
        }
        // Two characters are taken at a time, so blanks may stand between bytes but not inside
        // one: "10AC" gives 0x10 and 0xAC.
        l_str += static_cast<char>(std::stoi(p_strHex.substr(l_i, 2), nullptr, 16));
        l_i += 2;
    }
    return l_str;
}

// Registers 0 to 9 with 5 = 0x10AC, 6 = 0x1100, 7 = 0x0102.
const std::string kRegisters = "0000 0000 0000 0000 0000 10AC 1100 0102 0000 0000";

struct Case {
    const char* name;
    std::string hex;
    State state;
    // Counted up to the 9-byte head first and to the whole 29 bytes after that: 5 bytes in, 4 are
    // missing; 24 bytes in, 5 are missing. A refused reply needs no more, so it has 0.
    size_t nMissing;
    const char* address;       // of the data, when complete
    unsigned nKomission;       // of the data, when complete
    const wchar_t* refusedWhy; // when refused
};

// The row with commission 0 uses four different octets to pin their order: 0x0A0B and 0x0C0D must
// read as 11.10.13.12.
const Case kCases[] = {
    {"a reply that counts", "0000 0000 0017 01 04 14" + kRegisters, State::Complete, 0,
     "172.16.0.17", 258, L""},
    {"length field and unit not relied on", "0000 0000 0099 07 04 14" + kRegisters, State::Complete,
     0, "172.16.0.17", 258, L""},
    {"commission 0 is a whole reply",
     "0000 0000 0017 01 04 14 0000 0000 0000 0000 0000 0A0B "
     "0C0D 0000 FFFF FFFF",
     State::Complete, 0, "11.10.13.12", 0, L""},
    {"bytes past its end are not taken", "0000 0000 0017 01 04 14" + kRegisters + "DEAD BEEF",
     State::Complete, 0, "172.16.0.17", 258, L""},
    // Not the answer to the request: refused once the head is in.
    {"exception reply", "0000 0000 0003 01 84 02", State::Refused, 0, "", 0,
     L"function 0x84 (exception 2)"},
    {"transaction 1", "0001 0000 0017 01 04 14" + kRegisters, State::Refused, 0, "", 0,
     L"transaction 1"},
    {"protocol 1", "0000 0001 0017 01 04 14" + kRegisters, State::Refused, 0, "", 0, L"protocol 1"},
    {"function 3", "0000 0000 0017 01 03 14" + kRegisters, State::Refused, 0, "", 0,
     L"function 0x03"},
    {"byte count 18", "0000 0000 0015 01 04 12" + kRegisters, State::Refused, 0, "", 0,
     L"byte count 18"},
    // Short: more is needed, and nothing is given.
    {"nothing yet", "", State::Incomplete, 9, "", 0, L""},
    {"part of the head", "0000 0000 00", State::Incomplete, 4, "", 0, L""},
    {"24 bytes", "0000 0000 0017 01 04 14 0000 0000 0000 0000 0000 10AC 1100 01", State::Incomplete,
     5, "", 0, L""},
};

std::string AddressOf(const Wiren::TypePlateData& p_data) {
    std::string l_str;
    // Unsigned, so that an octet such as 172 does not come out negative.
    for (unsigned char l_c : p_data.octets)
        l_str += (l_str.empty() ? "" : ".") + std::to_string(l_c);
    return l_str;
}

void Check(const Case& c, const TypePlateReply& p_reply, const char* p_pszHow) {
    SCOPED_TRACE(std::string(c.name) + ", " + p_pszHow);
    EXPECT_EQ(p_reply.GetState(), c.state);
    EXPECT_EQ(p_reply.Missing(), c.nMissing);
    EXPECT_EQ(p_reply.RefusedWhy(), c.refusedWhy);
    const auto l_data = p_reply.GetData();
    // Only a complete reply may give data. A mismatch leaves this function before the data is
    // touched, and the remaining cases still run.
    ASSERT_EQ(l_data.has_value(), c.state == State::Complete);
    if (!l_data) return;
    EXPECT_EQ(AddressOf(*l_data), c.address);
    EXPECT_EQ(l_data->nKomission, c.nKomission);
    // The row with four extra bytes offers 33, and the count must still stop at 29.
    EXPECT_EQ(p_reply.Received(), TypePlateReply::kReplySize);
}

} // namespace

TEST(TypePlateReply, RequestIsTheSixteenBytesThePlateExpects) {
    // The size is passed because the request begins with zero bytes, where a plain C string would
    // end. Its length field 000A counts the ten bytes that follow it.
    EXPECT_EQ(std::string(Wiren::kTypePlateRequest.data(), Wiren::kTypePlateRequest.size()),
              FromHex("0000 0000 000A 01 04 0000 000A 0000 0000"));
}

TEST(TypePlateReply, OnlyTheAnswerToTheRequestCountsWholeOrInPieces) {
    for (const auto& c : kCases) {
        const std::string l_strBytes = FromHex(c.hex);
        TypePlateReply l_whole;
        l_whole.Add(l_strBytes.data(), l_strBytes.size());
        Check(c, l_whole, "whole");

        TypePlateReply l_pieces;
        // Bytes keep coming after a refusal and must not change its state or reason. For the empty
        // case nothing is added at all, so a fresh parser is checked.
        for (char l_c : l_strBytes) l_pieces.Add(&l_c, 1);
        Check(c, l_pieces, "byte by byte");
    }
}
