/*
 * Reads and writes the addresses that the DHCP server's ini file gives to devices. Writing first
 * sorts out the leases in memory, keeping those that pass every check, and then sets them all in a
 * single update of the file. Refused leases make the result false but do not hold back the others.
 */
#include "network/DhcpServerFile.h"

#include "foundation/log/Log.h"
#include "foundation/settings/EnvPath.h"
#include "foundation/settings/IniNames.h"
#include "foundation/settings/IniValues.h"
#include "machineconfig/ErrorText.h"
#include "win/ini/IniFile.h"
#include "win/net/AddressMap.h"
#include "win/text/Encoding.h"

#include <utility>

namespace cfg {

namespace {

constexpr const wchar_t* kAddressKey = L"IPADDR";

} // namespace

std::wstring GetDhcpServerFilePath() {
    return ExpandEnvPath(L"%DHCPSVR_INI%", L"c:\\Program Files\\DHCP\\DhcpSrv.ini");
}

std::wstring ReadDhcpAddress(const std::wstring& p_strPath, const std::wstring& p_strMacAddress) {
    return ReadIniString(p_strMacAddress, kAddressKey, p_strPath);
}

bool WriteDhcpLeases(const std::wstring& p_strPath, const std::vector<DhcpLease>& p_leases) {
    bool l_bAll = true;
    // Holds pointers into p_leases, which stays unchanged during the call. The parsed number
    // stands beside each, so addresses are compared by value and not by spelling.
    std::vector<std::pair<const DhcpLease*, win::net::Ipv4>> l_accepted;
    for (const DhcpLease& l_lease : p_leases) {
        win::net::Ipv4 l_address = 0;
        if (!IsIniSectionName(l_lease.strMacAddress)) {
            QV_LOG_ERROR(L"Not written to the DHCP server file: the MAC \"" +
                         l_lease.strMacAddress + L"\" cannot name a section");
            l_bAll = false;
            continue;
        }
        if (!win::net::ParseIpv4(l_lease.strIpAddress, l_address)) {
            QV_LOG_ERROR(L"Not written to the DHCP server file: \"" + l_lease.strIpAddress +
                         L"\" of " + l_lease.strMacAddress + L" is no IPv4 address");
            l_bAll = false;
            continue;
        }
        const DhcpLease* l_pOther = nullptr;
        // Compares with accepted leases only, so a refused lease does not reserve its address. The
        // same MAC, in capitals or not, may repeat its address. If it comes again with another
        // address, its earlier one still counts as taken.
        for (const auto& l_a : l_accepted)
            if (l_a.second == l_address &&
                !win::text::EqualNoCase(l_a.first->strMacAddress, l_lease.strMacAddress))
                l_pOther = l_a.first;
        if (l_pOther) {
            QV_LOG_ERROR(L"Not written to the DHCP server file: " + l_lease.strIpAddress + L" of " +
                         l_lease.strMacAddress + L" is given to " + l_pOther->strMacAddress +
                         L" already");
            l_bAll = false;
            continue;
        }
        l_accepted.emplace_back(&l_lease, l_address);
    }
    // With nothing to write the file is left alone: an empty list answers true, a list refused in
    // full answers false.
    if (l_accepted.empty()) return l_bAll;

    const win::DWORD l_dw = win::ini::UpdateIni(
        win::ini::ResolveIniPath(p_strPath.c_str()), [&](win::ini::IniDocument& p_doc) {
            // Set in list order, with the address text as the caller gave it.
            for (const auto& l_a : l_accepted)
                p_doc.SetValue(l_a.first->strMacAddress, kAddressKey, l_a.first->strIpAddress);
            return true;
        });
    if (l_dw == 0) return l_bAll;
    QV_LOG_ERROR(L"Cannot write the DHCP server file " + p_strPath + L": " + Win32ErrorText(l_dw));
    return false;
}

} // namespace cfg
