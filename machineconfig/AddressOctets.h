#pragma once
// The four octets of a dotted address as bytes, each part read as an integer
// (QVNetworkAdapters::GetOctet): a missing part is 0.

#include <array>
#include <cstdint>
#include <string>

namespace cfg {

std::array<std::uint8_t, 4> AddressOctets(const std::wstring& p_strAddress);

} // namespace cfg
