// A servo controller's query reply of any bytes, taken in as the socket hands it over: in one
// piece, and in pieces whose sizes the input's own bytes choose. Both ways agree; a reply
// counts only when its 43 bytes are in and byte 12 is set, its text is bytes 13 to 32 up to
// the first zero, printable ASCII, and reads as a version without harm.

#include "components/firmware/ElauQuery.h"
#include "components/firmware/QVElauFirmware.h"
#include "fuzz/support/FuzzMachine.h"

#include <algorithm>
#include <string>

namespace {

std::string Summary(const ElauQueryReply& p_reply) {
    std::string l_str = std::to_string(p_reply.Received()) + "|" + (p_reply.IsValid() ? "1" : "0");
    for (wchar_t l_c : p_reply.GetText()) l_str += "|" + std::to_string(l_c);
    return l_str;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    ElauQueryReply l_whole;
    l_whole.Add(l_strBytes.data(), l_strBytes.size());

    ElauQueryReply l_pieces;
    qvfuzz::AddInPieces(l_pieces, l_strBytes, 11);
    QVFUZZ_CHECK(Summary(l_whole) == Summary(l_pieces),
                 "whole " + Summary(l_whole) + ", in pieces " + Summary(l_pieces));
    QVFUZZ_CHECK(l_whole.Received() == std::min(l_strBytes.size(), ElauQueryReply::kSize),
                 "took other than the reply's bytes");

    const std::wstring l_strText = l_whole.GetText();
    if (!l_whole.IsValid()) {
        QVFUZZ_CHECK(l_strText.empty(), "text from an invalid reply");
        return 0;
    }
    const auto* l_p = reinterpret_cast<const unsigned char*>(l_strBytes.data());
    QVFUZZ_CHECK(l_p[12] != 0, "valid without its flag");
    QVFUZZ_CHECK(l_strText.size() <= 20 &&
                     (l_strText.size() == 20 || l_p[13 + l_strText.size()] == 0),
                 "the text does not end at its zero byte or the field's end");
    for (size_t l_i = 0; l_i < l_strText.size(); ++l_i)
        QVFUZZ_CHECK(l_strText[l_i] == l_p[13 + l_i] && l_p[13 + l_i] >= 0x20 &&
                         l_p[13 + l_i] < 0x7F,
                     "a text character that is not the reply's printable byte");
    const GVersionInfo l_version = QVElauFirmware::VersionOfText(l_strText, L'V');
    QVFUZZ_CHECK(l_version.IsValid() || l_version.ToString() == L"0.0.0.0",
                 "an unreadable version that is not 0.0.0.0");
    return 0;
}
