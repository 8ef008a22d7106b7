/*
 * Builds, writes and decodes a fixed binary record guarded by two sums. BuildRecord has to fill
 * the words in order: the correction needs the low bytes of the other words, and the check word
 * needs the correction. Decode refuses a wrong size or marker, but reports wrong sums in
 * bCheckRight and still returns the contents.
 */
#include "machineconfig/QVComputerDat.h"

#include "foundation/util/FileUtil.h"
#include "win/fs/FileException.h"

namespace {

constexpr size_t kCheckedWords = 10;
constexpr size_t kCheckWordAt = 128;

// Put together byte by byte, so alignment and the processor's byte order do not matter. Word 5 is
// bytes 10 and 11.
std::uint16_t WordAt(const std::uint8_t* p_pBytes, size_t p_nWord) {
    return static_cast<std::uint16_t>(p_pBytes[2 * p_nWord] | (p_pBytes[2 * p_nWord + 1] << 8));
}

void PutWord(std::uint8_t* p_pBytes, size_t p_nWord, std::uint16_t p_w) {
    p_pBytes[2 * p_nWord] = static_cast<std::uint8_t>(p_w & 0xFF);
    p_pBytes[2 * p_nWord + 1] = static_cast<std::uint8_t>(p_w >> 8);
}

std::uint8_t LowByteSum(const std::uint8_t* p_pBytes) {
    unsigned l_n = 0;
    for (size_t l_i = 0; l_i < kCheckedWords; ++l_i) l_n += p_pBytes[2 * l_i];
    return static_cast<std::uint8_t>(l_n);
}

// The check word is word 64, outside the ten summed here, so storing it does not change its own
// sum.
std::uint16_t CheckWord(const std::uint8_t* p_pBytes) {
    unsigned l_n = 0;
    for (size_t l_i = 0; l_i < kCheckedWords; ++l_i) l_n += WordAt(p_pBytes, l_i);
    return static_cast<std::uint16_t>(l_n ^ QVComputerDat::kCheckMask);
}

} // namespace

QVComputerDat::Record QVComputerDat::BuildRecord() const {
    // Zeroed, because word 8 must still be 0 when the low bytes are summed.
    Record l_record{};
    std::uint8_t* l_p = l_record.data();
    PutWord(l_p, 0, kMarker);
    for (size_t l_i = 0; l_i < 4; ++l_i) PutWord(l_p, 1 + l_i, m_address[l_i]);
    // 1234 is stored as 4 and 210, since 4 * 256 + 210 = 1234. The two words hold numbers up to
    // 16777215.
    PutWord(l_p, 5, static_cast<std::uint16_t>(m_nMachineNumber >> 8));
    PutWord(l_p, 6, static_cast<std::uint16_t>(m_nMachineNumber % 256));
    PutWord(l_p, 9, kMarker);
    const int l_nCorrection = static_cast<int>(kByteSum) - static_cast<int>(LowByteSum(l_p));
    PutWord(l_p, 8, static_cast<std::uint16_t>(l_nCorrection));
    PutWord(l_p, kCheckWordAt / 2, CheckWord(l_p));
    return l_record;
}

void QVComputerDat::Write() const {
    const Record l_record = BuildRecord();
    const std::string l_strBytes(l_record.begin(), l_record.end());
    if (win::DWORD l_dw = WriteFileReplacing(GetFileName(), l_strBytes))
        win::CFileException::ThrowOsError(static_cast<win::LONG>(l_dw), GetFileName());
}

std::optional<QVComputerDat::Contents> QVComputerDat::Decode(const std::string& p_strBytes) {
    if (p_strBytes.size() != kRecordBytes) return std::nullopt;
    const auto* l_p = reinterpret_cast<const std::uint8_t*>(p_strBytes.data());
    if (WordAt(l_p, 0) != kMarker || WordAt(l_p, 9) != kMarker) return std::nullopt;
    Contents l_contents;
    for (size_t l_i = 0; l_i < 4; ++l_i)
        l_contents.address[l_i] = static_cast<std::uint8_t>(WordAt(l_p, 1 + l_i));
    l_contents.nMachineNumber =
        (static_cast<std::uint32_t>(WordAt(l_p, 5)) << 8) + (WordAt(l_p, 6) & 0xFF);
    l_contents.bCheckRight =
        WordAt(l_p, kCheckWordAt / 2) == CheckWord(l_p) && LowByteSum(l_p) == kByteSum;
    return l_contents;
}
