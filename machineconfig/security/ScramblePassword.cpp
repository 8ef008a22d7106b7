/*
 * Turns a password into hexadecimal text and back, one UTF-16 unit at a time. Scrambling XORs the
 * unit with the key of its position and adds the previous code, modulo 65536; unscrambling
 * subtracts that code and then XORs. Both directions start from kSeed and share Key, so a change
 * to either makes existing texts unreadable.
 */
#include "machineconfig/security/ScramblePassword.h"

#include "win/text/Encoding.h"

#include <cstdint>
#include <string>

namespace {

// The file format: never change a character.
constexpr wchar_t kTable[] = L"Kq7#Vm2$Xe9!Tz4&Rb8%Nw1(Gc6)Lh3*Pd0+Sj5-Fu=Ya@Ho?/^";
constexpr size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]) - 1;
// Catches an edit that changes the table's length, but not one that swaps characters.
static_assert(kTableSize == 51, "the scramble table has 51 characters");

constexpr std::uint16_t kSeed = 0x5A3C;
const wchar_t kHex[] = L"0123456789ABCDEF";

// The key of unit p_n: its table character, changed on every pass through the table so that
// a long password does not repeat it.
std::uint16_t Key(size_t p_n) {
    // Units 0 and 51 both take the first table character, but on passes 0 and 1, so the second has
    // 131 added before the multiplication. Only the low 16 bits are kept.
    const auto l_nPass = static_cast<std::uint32_t>(p_n / kTableSize);
    return static_cast<std::uint16_t>(
        (static_cast<std::uint32_t>(kTable[p_n % kTableSize]) + l_nPass * 131u) * 0x9E37u);
}

// Capitals only, as kHex writes them; a lower-case digit gives -1 and makes the whole text be
// refused.
int HexValue(wchar_t p_c) {
    if (p_c >= L'0' && p_c <= L'9') return p_c - L'0';
    if (p_c >= L'A' && p_c <= L'F') return p_c - L'A' + 10;
    return -1;
}

} // namespace

std::wstring ScramblePassword(const std::wstring& p_strPlain) {
    // The password's UTF-16 units, two bytes each, lowest first.
    const std::string l_bytes = win::text::WideToUtf16Le(p_strPlain);
    std::wstring l_str;
    l_str.reserve(l_bytes.size() * 2);
    std::uint16_t l_nPrevious = kSeed;
    for (size_t l_n = 0; 2 * l_n < l_bytes.size(); ++l_n) {
        const auto l_nUnit =
            static_cast<std::uint16_t>(static_cast<unsigned char>(l_bytes[2 * l_n]) |
                                       static_cast<unsigned char>(l_bytes[2 * l_n + 1]) << 8);
        const auto l_nCode = static_cast<std::uint16_t>((l_nUnit ^ Key(l_n)) + l_nPrevious);
        // Highest digit first and with leading zeros, so each code fills exactly four places:
        // 0x00AB becomes "00AB".
        for (int l_nShift = 12; l_nShift >= 0; l_nShift -= 4)
            l_str += kHex[(l_nCode >> l_nShift) & 0xF];
        l_nPrevious = l_nCode;
    }
    return l_str;
}

std::optional<std::wstring> UnscramblePassword(const std::wstring& p_strScrambled) {
    // An empty text passes this check and yields a password without units, not nullopt.
    if (p_strScrambled.size() % 4) return std::nullopt;
    std::string l_bytes; // the password in UTF-16 LE
    l_bytes.reserve(p_strScrambled.size() / 2);
    std::uint16_t l_nPrevious = kSeed;
    for (size_t l_n = 0; l_n < p_strScrambled.size(); l_n += 4) {
        std::uint16_t l_nCode = 0;
        for (size_t l_k = 0; l_k < 4; ++l_k) {
            const int l_nDigit = HexValue(p_strScrambled[l_n + l_k]);
            if (l_nDigit < 0) return std::nullopt;
            l_nCode = static_cast<std::uint16_t>((l_nCode << 4) | l_nDigit);
        }
        // The inner cast undoes the wrap of the addition: 0x0010 after 0x5A3C gives 0xA5D4. It
        // must come before the XOR, the reverse of the scrambling order.
        const auto l_nUnit = static_cast<std::uint16_t>(
            static_cast<std::uint16_t>(l_nCode - l_nPrevious) ^ Key(l_n / 4));
        l_bytes += static_cast<char>(l_nUnit & 0xFF);
        l_bytes += static_cast<char>(l_nUnit >> 8);
        l_nPrevious = l_nCode;
    }
    return win::text::Utf16LeToWide(l_bytes);
}
