// One datagram of any bytes, as the ping's raw socket takes it in (IPv4 header, then ICMP),
// read against a request to 10.10.10.20 with identifier 0x5176. The first byte says whether it
// comes from the pinged address; the rest is the datagram, in a buffer of its own size. What
// must hold: only an echo reply from the target with the request's identifier and sequence is
// its reply, only a destination-unreachable message carrying that request says the target
// cannot be reached; either stays so with bytes after it, and neither is taken for a request
// of another identifier.

#include "fuzz/support/FuzzMachine.h"
#include "network/sockets/IcmpPing.h"

#include <cstring>
#include <vector>

namespace {

using Datagram = net::IcmpPing::Datagram;

constexpr win::ULONG kTarget = 0x140A0A0A;    // 10.10.10.20 as received
constexpr win::ULONG kElsewhere = 0x1E0A0A0A; // 10.10.10.30

std::vector<char> Request(unsigned char p_nIdLow) {
    std::vector<char> l_request = net::IcmpPing::BuildRequest(32);
    const unsigned char l_id[4] = {p_nIdLow, 0x51, 0, 0}; // identifier 0x5176, sequence 0
    std::memcpy(&l_request[4], l_id, 4);
    return l_request;
}

Datagram Read(const std::vector<unsigned char>& p_bytes, win::ULONG p_nFrom,
              const std::vector<char>& p_request) {
    // A copy of exactly the datagram's size, so that a read past it is caught.
    std::vector<unsigned char> l_copy(p_bytes);
    return net::IcmpPing::ReadDatagram(l_copy.data(), static_cast<int>(l_copy.size()), p_nFrom,
                                       kTarget, p_request);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    if (p_nSize < 1 || p_nSize > 65536) return 0;
    static const std::vector<char> s_ours = Request(0x76);
    static const std::vector<char> s_theirs = Request(0x77);
    const win::ULONG l_nFrom = p_pData[0] & 1 ? kTarget : kElsewhere;
    std::vector<unsigned char> l_bytes(p_pData + 1, p_pData + p_nSize);

    const Datagram l_verdict = Read(l_bytes, l_nFrom, s_ours);
    if (l_verdict == Datagram::Other) return 0;
    const size_t l_nHeader = (l_bytes[0] & 0x0F) * 4u;
    QVFUZZ_CHECK(l_nHeader >= 20 && l_bytes.size() >= l_nHeader + 8, "a message past the datagram");
    const unsigned char* l_pIcmp = l_bytes.data() + l_nHeader;
    if (l_verdict == Datagram::Reply) {
        QVFUZZ_CHECK(l_nFrom == kTarget, "a reply from another address");
        QVFUZZ_CHECK(l_pIcmp[0] == 0 && std::memcmp(l_pIcmp + 4, &s_ours[4], 4) == 0,
                     "a reply that is not the echo of the request");
    } else {
        QVFUZZ_CHECK(l_pIcmp[0] == 3, "unreachable from a message of type " +
                                          std::to_string(static_cast<int>(l_pIcmp[0])));
        const size_t l_nInner = (l_pIcmp[8] & 0x0F) * 4u;
        QVFUZZ_CHECK(l_bytes.size() >= l_nHeader + 8 + l_nInner + 8,
                     "an original datagram past the message");
        win::ULONG l_nInnerTarget = 0;
        std::memcpy(&l_nInnerTarget, l_pIcmp + 8 + 16, 4);
        const unsigned char* l_pOriginal = l_pIcmp + 8 + l_nInner;
        QVFUZZ_CHECK(l_nInnerTarget == kTarget && l_pOriginal[0] == 8 &&
                         std::memcmp(l_pOriginal + 4, &s_ours[4], 4) == 0,
                     "unreachable for another request");
    }
    QVFUZZ_CHECK(Read(l_bytes, l_nFrom, s_theirs) == Datagram::Other,
                 "taken for a request of another identifier");
    l_bytes.push_back(0x45);
    QVFUZZ_CHECK(Read(l_bytes, l_nFrom, s_ours) == l_verdict,
                 "a byte after it changed the reading");
    return 0;
}
