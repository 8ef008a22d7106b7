/*
 * Builds the query's request in a constructor and gathers its reply piece by piece until no byte
 * is missing. The text can be had only from a whole reply, because GetText asks IsValid first and
 * both measure it with TextLength.
 */
#include "components/firmware/ElauQuery.h"

#include <algorithm>

namespace {

// Shifting puts the lowest byte first whatever the byte order of the machine: 0x8301 in 2 bytes
// becomes 01 83.
void PutLittleEndian(char* p_pAt, std::uint32_t p_nValue, std::size_t p_nBytes) {
    for (std::size_t l_i = 0; l_i < p_nBytes; ++l_i)
        p_pAt[l_i] = static_cast<char>((p_nValue >> (8 * l_i)) & 0xFF);
}

} // namespace

ElauQueryRequest::ElauQueryRequest(std::uint16_t p_nObject, std::uint32_t p_nParam1,
                                   std::uint32_t p_nParam2) {
    char* l_p = m_bytes.data();
    l_p[0] = static_cast<char>(0xBB);
    l_p[1] = static_cast<char>(0xBB);
    // The length leaves out the two marker bytes and its own four: 22 - 6 = 16.
    PutLittleEndian(l_p + 2, static_cast<std::uint32_t>(kSize - 6), 4);
    l_p[6] = 0x2E;
    l_p[7] = 0;
    PutLittleEndian(l_p + 8, 1, 4);
    PutLittleEndian(l_p + 12, p_nObject, 2);
    PutLittleEndian(l_p + 14, p_nParam1, 4);
    PutLittleEndian(l_p + 18, p_nParam2, 4);
}

void ElauQueryReply::Add(const char* p_pBytes, std::size_t p_nLength) {
    // The cap keeps m_nReceived at 43 or below, so Missing() cannot wrap around and the copy stays
    // inside m_bytes.
    const std::size_t l_nTake = std::min(p_nLength, Missing());
    std::copy(p_pBytes, p_pBytes + l_nTake, m_bytes.begin() + m_nReceived);
    m_nReceived += l_nTake;
}

std::size_t ElauQueryReply::TextLength() const {
    std::size_t l_n = 0;
    while (l_n < kTextSize && m_bytes[kTextAt + l_n] != 0) ++l_n;
    return l_n;
}

bool ElauQueryReply::IsValid() const {
    if (m_nReceived < kSize || m_bytes[kValidAt] == 0) return false;
    const std::size_t l_nLength = TextLength();
    for (std::size_t l_i = 0; l_i < l_nLength; ++l_i) {
        const unsigned char l_c = m_bytes[kTextAt + l_i];
        if (l_c < 0x20 || l_c > 0x7E) return false;
    }
    return true;
}

std::wstring ElauQueryReply::GetText() const {
    if (!IsValid()) return std::wstring();
    const auto l_begin = m_bytes.begin() + kTextAt;
    return std::wstring(l_begin, l_begin + static_cast<std::ptrdiff_t>(TextLength()));
}
