/*
 * Plays the network's side of a ping in memory: it takes the ICMP bytes a socket sends and returns
 * the datagrams that would arrive, each with its delay. PlayEcho checks the request and asks
 * EchoRuleFor what the host does; that rule comes from [Ping] or from what is known of the
 * address. The helpers above then build the ICMP message and wrap it in an IPv4 header. Checksums
 * are set last in each part, since they cover the bytes written before.
 */
#include "win/net/Echo.h"

#include "win/machine/Machine.h"
#include "win/net/Devices.h"
#include "win/text/Encoding.h"

#include <cstring>
#include <cwchar>
#include <sstream>

namespace win::net {

namespace {

constexpr BYTE kEchoReply = 0;
constexpr BYTE kUnreachable = 3;
constexpr BYTE kHostUnreachable = 1;
constexpr BYTE kEchoRequest = 8;
constexpr size_t kIpHeader = 20;
constexpr size_t kIcmpHeader = 8;
// A host with a mapped port is on the LAN: its reply takes about a millisecond.
constexpr DWORD kPeerDelayMs = 1;

void PutWordBe(std::string& p_str, size_t p_nAt, WORD p_w) {
    p_str[p_nAt] = static_cast<char>(p_w >> 8);
    p_str[p_nAt + 1] = static_cast<char>(p_w & 0xFF);
}

void PutAddress(std::string& p_str, size_t p_nAt, Ipv4 p_address) {
    for (int l_i = 0; l_i < 4; ++l_i)
        p_str[p_nAt + l_i] = static_cast<char>((p_address >> (24 - 8 * l_i)) & 0xFF);
}

// The field lies inside the summed range, so it must be zero while the sum is taken. The result is
// copied in as it lies in memory because InternetChecksum also reads its words that way; swapping
// bytes here would spoil it.
void PutChecksum(std::string& p_str, size_t p_nAt, size_t p_nFrom) {
    p_str[p_nAt] = p_str[p_nAt + 1] = 0;
    WORD l_w = InternetChecksum(p_str.data() + p_nFrom, p_str.size() - p_nFrom);
    std::memcpy(&p_str[p_nAt], &l_w, 2);
}

// An IPv4 header of 20 bytes (TTL 128, as Windows sends) in front of the ICMP message.
std::string Datagram(Ipv4 p_from, Ipv4 p_to, const std::string& p_strIcmp) {
    std::string l_str(kIpHeader, '\0');
    // Version 4 and a header of five 32-bit words, which is the 20 bytes of kIpHeader.
    l_str[0] = 0x45;
    PutWordBe(l_str, 2, static_cast<WORD>(kIpHeader + p_strIcmp.size()));
    l_str[8] = static_cast<char>(128);
    l_str[9] = 1; // ICMP
    PutAddress(l_str, 12, p_from);
    PutAddress(l_str, 16, p_to);
    // Runs before the ICMP part is appended, as the IPv4 checksum covers the header alone.
    PutChecksum(l_str, 10, 0);
    return l_str + p_strIcmp;
}

// Identifier, sequence number and payload are kept from the request, so the sender can match the
// reply to it.
std::string Reply(const std::string& p_strRequest, bool p_bOtherIdentifier) {
    std::string l_str = p_strRequest;
    l_str[0] = static_cast<char>(kEchoReply);
    l_str[1] = 0;
    // XOR with a nonzero value changes the byte whatever it was, for example 0x02 to 0x58, so the
    // reply cannot match the request's identifier.
    if (p_bOtherIdentifier) l_str[4] = static_cast<char>(l_str[4] ^ 0x5A);
    PutChecksum(l_str, 2, 0);
    return l_str;
}

// The router's message carries the request's IPv4 header and its first 8 bytes.
std::string Unreachable(const std::string& p_strRequest, Ipv4 p_source, Ipv4 p_destination) {
    std::string l_str(kIcmpHeader, '\0');
    l_str[0] = static_cast<char>(kUnreachable);
    l_str[1] = static_cast<char>(kHostUnreachable);
    std::string l_strOriginal = Datagram(p_source, p_destination, p_strRequest);
    // Gives 8 + 28 = 36 bytes. The request must have at least 8 bytes, which PlayEcho checks
    // beforehand.
    l_str += l_strOriginal.substr(0, kIpHeader + kIcmpHeader);
    PutChecksum(l_str, 2, 0);
    return l_str;
}

// Reads one word and, for answer and noise, an optional delay: "answer 3" gives 3 ms, "noise"
// alone 1 ms. An unknown word or anything left over, as in "silent 5", yields no rule.
std::optional<EchoRule> ParseRule(const std::wstring& p_strValue) {
    std::wistringstream l_in(p_strValue);
    std::wstring l_strWord;
    l_in >> l_strWord;
    EchoRule l_rule;
    if (text::EqualNoCase(l_strWord, L"silent")) {
        l_rule.kind = EchoKind::Silent;
    } else if (text::EqualNoCase(l_strWord, L"unreachable")) {
        l_rule.kind = EchoKind::Unreachable;
    } else if (text::EqualNoCase(l_strWord, L"answer") || text::EqualNoCase(l_strWord, L"noise")) {
        l_rule.kind = text::EqualNoCase(l_strWord, L"answer") ? EchoKind::Answer : EchoKind::Noise;
        l_rule.nDelayMs = kPeerDelayMs;
        std::wstring l_strMs;
        if (l_in >> l_strMs) {
            wchar_t* l_pEnd = nullptr;
            unsigned long l_n = std::wcstoul(l_strMs.c_str(), &l_pEnd, 10);
            // wcstoul takes a minus sign and negates the value into an unsigned one, so the sign
            // is refused separately. "3x" stops at the x and is refused too; the upper limit is
            // one hour.
            if (*l_pEnd || l_strMs[0] == L'-' || l_n > 3600000) return std::nullopt;
            l_rule.nDelayMs = static_cast<DWORD>(l_n);
        }
    } else {
        return std::nullopt;
    }
    std::wstring l_strRest;
    if (l_in >> l_strRest) return std::nullopt;
    return l_rule;
}

} // namespace

WORD InternetChecksum(const void* p_pData, size_t p_nLength) {
    const auto* l_p = static_cast<const BYTE*>(p_pData);
    // The sum is wider than 16 bits, so carries gather in its upper part until they are folded
    // back in.
    unsigned long l_nSum = 0;
    size_t l_i = 0;
    for (; l_i + 1 < p_nLength; l_i += 2) {
        WORD l_w;
        std::memcpy(&l_w, l_p + l_i, 2);
        l_nSum += l_w;
    }
    // memcpy puts the odd byte first in memory with the zero after it, as in the full words.
    if (l_i < p_nLength) {
        BYTE l_last[2] = {l_p[l_i], 0};
        WORD l_w;
        std::memcpy(&l_w, l_last, 2);
        l_nSum += l_w;
    }
    while (l_nSum >> 16) l_nSum = (l_nSum & 0xFFFF) + (l_nSum >> 16);
    // Folding can carry again, 0x1FFFF becoming 0x10000 and then 1, hence the loop. Over data with
    // a correct checksum the sum is 0xFFFF and its complement 0.
    return static_cast<WORD>(~l_nSum & 0xFFFF);
}

std::optional<EchoRule> ConfiguredEchoRule(Ipv4 p_address) {
    if (!machine::IsAttached()) return std::nullopt;
    for (const auto& l_kv : machine::Ini().Keys(L"Ping")) {
        Ipv4 l_address = 0;
        // Keys are compared as parsed addresses, and keys that do not parse are skipped. The first
        // match decides, even if its value does not read.
        if (!ParseIpv4(l_kv.first, l_address) || l_address != p_address) continue;
        return ParseRule(l_kv.second);
    }
    return std::nullopt;
}

EchoRule EchoRuleFor(Ipv4 p_address) {
    const MapTarget l_target = MapTargetOf(p_address);
    EchoRule l_rule;
    // Comes before the [Ping] lookup, so a configured "answer" cannot speak for a device that is
    // out of reach or has moved away.
    if (!l_target.bReachable || l_target.bMovedAway) return l_rule;
    // An entry that does not read counts as none, and the defaults below apply.
    if (auto l_configured = ConfiguredEchoRule(l_target.key)) return *l_configured;
    if (IsOwnAddress(p_address)) {
        l_rule.kind = EchoKind::Answer;
    } else if (l_target.bDevice || IsAddressMapped(l_target.key)) {
        l_rule.kind = EchoKind::Answer;
        l_rule.nDelayMs = kPeerDelayMs;
    }
    return l_rule;
}

std::wstring DescribeEchoRule(const EchoRule& p_rule) {
    std::wstring l_strAnswer = L"answer " + std::to_wstring(p_rule.nDelayMs) + L" ms";
    switch (p_rule.kind) {
    case EchoKind::Answer:
        return l_strAnswer;
    case EchoKind::Noise:
        return L"noise, then " + l_strAnswer;
    case EchoKind::Unreachable:
        return L"unreachable";
    case EchoKind::Silent:
        break;
    }
    return L"silent";
}

std::vector<EchoDatagram> PlayEcho(const BYTE* p_pIcmp, size_t p_nLength, Ipv4 p_source,
                                   Ipv4 p_destination) {
    std::vector<EchoDatagram> l_out;
    if (!p_pIcmp || p_nLength < kIcmpHeader) return l_out;
    std::string l_strRequest(reinterpret_cast<const char*>(p_pIcmp), p_nLength);
    // The sender's own datagram is looped back even when the checks below leave it unanswered.
    if (IsOwnAddress(p_destination))
        l_out.push_back({0, p_source, Datagram(p_source, p_destination, l_strRequest)});
    // Summing a message together with its correct checksum gives 0.
    if (p_pIcmp[0] != kEchoRequest || InternetChecksum(p_pIcmp, p_nLength) != 0) return l_out;

    EchoRule l_rule = EchoRuleFor(p_destination);
    switch (l_rule.kind) {
    case EchoKind::Silent:
        break;
    case EchoKind::Unreachable: {
        Ipv4 l_router = (p_destination & 0xFFFFFF00) | 1; // the subnet's router by convention
        l_out.push_back(
            {0, l_router,
             Datagram(l_router, p_source, Unreachable(l_strRequest, p_source, p_destination))});
        break;
    }
    case EchoKind::Noise:
        l_out.push_back(
            {0, p_destination, Datagram(p_destination, p_source, Reply(l_strRequest, true))});
        // The true reply follows the false one, after the rule's delay; the false one arrives at
        // once.
        [[fallthrough]];
    case EchoKind::Answer:
        l_out.push_back({l_rule.nDelayMs, p_destination,
                         Datagram(p_destination, p_source, Reply(l_strRequest, false))});
        break;
    }
    return l_out;
}

} // namespace win::net
