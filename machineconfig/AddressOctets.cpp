/*
 * Converts parts 0 to 3 one at a time and keeps the low eight bits of each number, so 256 becomes
 * 0.
 */
#include "machineconfig/AddressOctets.h"

#include "network/QVNetworkAdapters.h"
#include "win/text/Numbers.h"

namespace cfg {

std::array<std::uint8_t, 4> AddressOctets(const std::wstring& p_strAddress) {
    std::array<std::uint8_t, 4> l_octets{};
    for (std::uint32_t l_i = 0; l_i < 4; ++l_i)
        l_octets[l_i] = static_cast<std::uint8_t>(
            win::_wtoi(QVNetworkAdapters::GetOctet(p_strAddress, l_i).c_str()));
    return l_octets;
}

} // namespace cfg
