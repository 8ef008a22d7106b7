/*
 * Supplies the fixed request and assembles its reply in two stages, a nine-byte head and twenty
 * bytes of registers. Add moves the state from Incomplete to Complete or Refused, and takes
 * nothing more after that. Missing tells the reader how much to ask for at each stage, and GetData
 * decodes a Complete reply only.
 */
#include "network/typeplate/TypePlateReply.h"

#include <algorithm>
#include <cwchar>

namespace Wiren {

const std::array<char, kTypePlateRequestSize> kTypePlateRequest = {
    0, 0,  // transaction
    0, 0,  // protocol
    0, 10, // length, counting the four trailing bytes
    1,     // unit
    4,     // read input registers
    0, 0,  // first register
    0, 10, // number of registers
    0, 0,  0, 0};

namespace {

// High byte first: 0x01, 0x2C gives 300.
unsigned Word(const unsigned char* p_pBytes) {
    return static_cast<unsigned>(p_pBytes[0]) << 8 | p_pBytes[1];
}

std::wstring Hex(unsigned p_nValue) {
    wchar_t l_sz[16];
    std::swprintf(l_sz, 16, L"0x%02X", p_nValue);
    return l_sz;
}

} // namespace

void TypePlateReply::Add(const char* p_pBytes, std::size_t p_nLength) {
    while (p_nLength > 0 && m_state == State::Incomplete) {
        // Missing stops at the end of the head, so a block of 29 bytes takes two rounds, 9 and
        // then 20. The count thus lands exactly on kHeadSize, and the head is checked before any
        // register byte is taken.
        const std::size_t l_nTake = std::min(p_nLength, Missing());
        std::copy(p_pBytes, p_pBytes + l_nTake, m_bytes.begin() + m_nReceived);
        m_nReceived += l_nTake;
        p_pBytes += l_nTake;
        p_nLength -= l_nTake;
        if (m_nReceived == kHeadSize) CheckHead();
        if (m_state == State::Incomplete && m_nReceived == kReplySize) m_state = State::Complete;
    }
}

std::size_t TypePlateReply::Missing() const {
    if (m_state != State::Incomplete) return 0;
    return (m_nReceived < kHeadSize ? kHeadSize : kReplySize) - m_nReceived;
}

void TypePlateReply::CheckHead() {
    // A Modbus exception reply ends after these nine bytes: its function has bit 0x80 set and byte
    // 8 holds the exception code, not a byte count. Checking here avoids waiting for registers
    // that will not come.
    const unsigned l_nFunction = m_bytes[7];
    if (Word(&m_bytes[0]) != 0)
        m_strRefused = L"transaction " + std::to_wstring(Word(&m_bytes[0]));
    else if (Word(&m_bytes[2]) != 0)
        m_strRefused = L"protocol " + std::to_wstring(Word(&m_bytes[2]));
    else if (l_nFunction & 0x80)
        m_strRefused =
            L"function " + Hex(l_nFunction) + L" (exception " + std::to_wstring(m_bytes[8]) + L")";
    else if (l_nFunction != 4)
        m_strRefused = L"function " + Hex(l_nFunction);
    else if (m_bytes[8] != kReplySize - kHeadSize)
        m_strRefused = L"byte count " + std::to_wstring(m_bytes[8]);
    if (!m_strRefused.empty()) m_state = State::Refused;
}

std::optional<TypePlateData> TypePlateReply::GetData() const {
    if (m_state != State::Complete) return std::nullopt;
    TypePlateData l_data;
    // Registers start at byte 9 with two bytes each, so register 5 is at 19, 6 at 21 and 7 at 23.
    // Bytes 19 to 22 of 16, 172, 4, 17 give 172.16.17.4.
    l_data.octets = {m_bytes[20], m_bytes[19], m_bytes[22], m_bytes[21]};
    l_data.nKomission = static_cast<unsigned short>(Word(&m_bytes[23]));
    return l_data;
}

} // namespace Wiren
