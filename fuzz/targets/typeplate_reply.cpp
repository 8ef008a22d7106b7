// A type plate's reply of any bytes, taken in as the socket hands it over: in one piece, and
// in pieces whose sizes the input's own bytes choose. Both ways agree; only the whole answer
// to the plate's request (transaction 0, protocol 0, function 4, byte count 20, 29 bytes)
// gives data, and the data are its registers 5 to 7.

#include "fuzz/support/FuzzMachine.h"
#include "network/typeplate/TypePlateReply.h"

#include <string>

namespace {

using Wiren::TypePlateReply;

std::string Summary(const TypePlateReply& p_reply) {
    std::string l_str = std::to_string(static_cast<int>(p_reply.GetState())) + "|" +
                        std::to_string(p_reply.Received()) + "|" +
                        std::to_string(p_reply.Missing());
    if (auto l_data = p_reply.GetData()) {
        for (unsigned char l_c : l_data->octets) l_str += "|" + std::to_string(l_c);
        l_str += "|" + std::to_string(l_data->nKomission);
    }
    return l_str;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    TypePlateReply l_whole;
    l_whole.Add(l_strBytes.data(), l_strBytes.size());

    TypePlateReply l_pieces;
    qvfuzz::AddInPieces(l_pieces, l_strBytes, 7);
    QVFUZZ_CHECK(Summary(l_whole) == Summary(l_pieces),
                 "whole " + Summary(l_whole) + ", in pieces " + Summary(l_pieces));

    const auto l_data = l_whole.GetData();
    QVFUZZ_CHECK(l_whole.Received() <= TypePlateReply::kReplySize &&
                     l_whole.Received() <= l_strBytes.size(),
                 "took more than the reply or the input");
    if (!l_data) return 0;
    const auto* l_p = reinterpret_cast<const unsigned char*>(l_strBytes.data());
    QVFUZZ_CHECK(l_strBytes.size() >= TypePlateReply::kReplySize && l_p[0] == 0 && l_p[1] == 0 &&
                     l_p[2] == 0 && l_p[3] == 0 && l_p[7] == 4 && l_p[8] == 20,
                 "data from a reply that is not the answer to the request");
    QVFUZZ_CHECK(l_data->octets[0] == l_p[20] && l_data->octets[1] == l_p[19] &&
                     l_data->octets[2] == l_p[22] && l_data->octets[3] == l_p[21] &&
                     l_data->nKomission == (l_p[23] << 8 | l_p[24]),
                 "data not from registers 5 to 7");
    return 0;
}
