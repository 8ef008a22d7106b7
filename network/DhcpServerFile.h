#pragma once
// The ini file of the PC's DHCP server: one section per device, named by its MAC text, with the
// address the server gives it:
//
//   [00-01-05-1A-2B-3C]
//   IPADDR=172.16.17.5
//
// Only IPADDR of the sections written here changes; every other line stays as it was.

#include <string>
#include <vector>

namespace cfg {

// "%DHCPSVR_INI%", else "c:\Program Files\DHCP\DhcpSrv.ini".
std::wstring GetDhcpServerFilePath();

struct DhcpLease {
    std::wstring strMacAddress;
    std::wstring strIpAddress;
};

// IPADDR of the MAC's section, at most 259 characters; empty when missing.
std::wstring ReadDhcpAddress(const std::wstring& p_strPath, const std::wstring& p_strMacAddress);

// Gives each lease its section's IPADDR, in one write of the file. Refused, each logged, while
// the others are written: a MAC text that cannot be a section name (IsIniSectionName), an
// address that is not four numbers of 0 to 255, an address an earlier lease gives another MAC.
// False when anything was refused or the file could not be written (logged with the file and
// the Win32 code; the file is then as it was).
bool WriteDhcpLeases(const std::wstring& p_strPath, const std::vector<DhcpLease>& p_leases);

} // namespace cfg
