#pragma once
// Inside the network-component library: a device's profile added to the program ini's profile
// list (Wirenode.h says when).

#include <string>
#include <utility>
#include <vector>

namespace Wirenode::detail {

// The profiles the program reads of the list.
constexpr int kMaxProfiles = 20;

// Entry<n> and CntEntries of [Quovane], and the section with the keys in order, in one write of
// the file; false, logged, when refused or not written.
bool AddProfile(const std::wstring& p_strIniPath, const std::wstring& p_strName,
                const std::vector<std::pair<std::wstring, std::wstring>>& p_keys);

} // namespace Wirenode::detail
