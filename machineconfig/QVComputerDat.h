#pragma once
// c:\Computer.dat: a fixed 192-byte record of the cell-controller address and the machine
// number, for other programs on the PC (this program only writes it). Bytes 0 to 127 are 64
// little-endian 16-bit words, bytes 128 and 129 the check word, bytes 130 to 191 zero:
//
//   word 0      kMarker
//   words 1-4   the address bytes in address order, one per word
//   word 5      machine number >> 8          word 6   machine number % 256
//   word 7      0
//   word 8      byte-sum correction: kByteSum - S as 16-bit two's complement, S being the sum
//               (mod 256) of the low bytes of words 0 to 9 while word 8 is 0; so the low bytes
//               of words 0 to 9 then add up to kByteSum
//   word 9      kMarker                      words 10-63  0
//   check word  the sum (mod 65536) of words 0 to 9, exclusive-or kCheckMask
//
// The three constants are fixed for every record; the programs that read the file share them.

#include "win/core/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QVComputerDat {
public:
    static constexpr size_t kRecordBytes = 192;
    static constexpr std::uint16_t kMarker = 0x5143;
    static constexpr std::uint8_t kByteSum = 0xA5;
    static constexpr std::uint16_t kCheckMask = 0x5AC3;

    using Address = std::array<std::uint8_t, 4>;
    using Record = std::array<std::uint8_t, kRecordBytes>;

    void SetCellControllerAddress(const Address& p_address) { m_address = p_address; }
    void SetMachineNumber(std::uint32_t p_nNumber) { m_nMachineNumber = p_nNumber; }
    static std::wstring GetFileName() { return L"c:\\Computer.dat"; }

    Record BuildRecord() const;
    // Writes the record to GetFileName() in one step: a temporary file in c:\ takes the old
    // file's place, so a failed write leaves the old record whole. Throws win::CFileException
    // with the Win32 code when the file cannot be written.
    void Write() const;

    // What a record holds, for tools that show it: empty when the bytes are no record of this
    // program (another size or marker).
    struct Contents {
        Address address{};
        std::uint32_t nMachineNumber = 0;
        bool bCheckRight = false; // check word and byte sum as the record's own words give them
    };
    static std::optional<Contents> Decode(const std::string& p_strBytes);

private:
    Address m_address{};
    std::uint32_t m_nMachineNumber = 0;
};
