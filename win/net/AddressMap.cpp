/*
 * Decides where a connection to an emulated address goes: to a loopback endpoint, or to the error
 * that a real network would give. ResolveEndpoint first asks the device layer which address the
 * map's entries are filed under, then searches the entries, and only on a miss asks whether a host
 * is there to refuse. The presence checks combine devices, map entries, echo rules and the PC's
 * live addresses. Map and addresses are read anew for each question, so changes take effect
 * without a reset.
 */
#include "win/net/AddressMap.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/net/Devices.h"
#include "win/net/Echo.h"
#include "win/net/NetworkState.h"
#include "win/text/Encoding.h"

namespace win::net {

namespace {

constexpr Ipv4 kLocalHost = 0x7F000001;

// "a.b.c.d:port" into its parts; the port must be 1 to 65535.
bool ParseAddressPort(const std::wstring& p_str, Ipv4& p_address, unsigned short& p_nPort) {
    size_t l_nColon = p_str.rfind(L':');
    if (l_nColon == std::wstring::npos || l_nColon + 1 >= p_str.size()) return false;
    if (!ParseIpv4(p_str.substr(0, l_nColon), p_address)) return false;
    unsigned long l_n = 0;
    for (size_t l_i = l_nColon + 1; l_i < p_str.size(); ++l_i) {
        wchar_t l_ch = p_str[l_i];
        // Five digits at most keep the number at 99999 or less, so it cannot overflow before the
        // range check.
        if (l_ch < L'0' || l_ch > L'9' || l_i - l_nColon > 5) return false;
        l_n = l_n * 10 + static_cast<unsigned long>(l_ch - L'0');
    }
    if (l_n == 0 || l_n > 65535) return false;
    p_nPort = static_cast<unsigned short>(l_n);
    return true;
}

std::wstring Trim(const std::wstring& p_str) {
    size_t l_b = p_str.find_first_not_of(L" \t");
    if (l_b == std::wstring::npos) return L"";
    size_t l_e = p_str.find_last_not_of(L" \t");
    return p_str.substr(l_b, l_e - l_b + 1);
}

std::string FormatNarrow(Ipv4 p_address) {
    return text::WideToUtf8(FormatIpv4(p_address));
}

} // namespace

bool ParseIpv4(const std::wstring& p_strAddress, unsigned char p_octets[4]) {
    int l_nPart = 0;
    unsigned l_nValue = 0;
    int l_nDigits = 0;
    // Runs one step past the end and takes a "." there, so the last number is closed by the same
    // code as the others. An empty text or a trailing "." then meets that "." without digits and
    // fails.
    for (size_t l_i = 0; l_i <= p_strAddress.size(); ++l_i) {
        wchar_t l_ch = l_i < p_strAddress.size() ? p_strAddress[l_i] : L'.';
        if (l_ch >= L'0' && l_ch <= L'9') {
            if (++l_nDigits > 3) return false;
            l_nValue = l_nValue * 10 + static_cast<unsigned>(l_ch - L'0');
            continue;
        }
        // The check on l_nPart stops a fifth number before it is written past the four octets.
        // Octets read before a failure stay in p_octets, so use them only after true.
        if (l_ch != L'.' || l_nDigits == 0 || l_nValue > 255 || l_nPart > 3) return false;
        p_octets[l_nPart++] = static_cast<unsigned char>(l_nValue);
        l_nValue = 0;
        l_nDigits = 0;
    }
    return l_nPart == 4;
}

bool ParseIpv4(const std::wstring& p_strAddress, Ipv4& p_address) {
    unsigned char l_o[4];
    if (!ParseIpv4(p_strAddress, l_o)) return false;
    // The casts come before the shifts because an octet of 128 or more, shifted by 24 as an int,
    // would not fit.
    p_address = (static_cast<Ipv4>(l_o[0]) << 24) | (static_cast<Ipv4>(l_o[1]) << 16) |
                (static_cast<Ipv4>(l_o[2]) << 8) | l_o[3];
    return true;
}

std::wstring FormatIpv4(Ipv4 p_address) {
    return std::to_wstring(p_address >> 24) + L"." + std::to_wstring((p_address >> 16) & 0xFF) +
           L"." + std::to_wstring((p_address >> 8) & 0xFF) + L"." +
           std::to_wstring(p_address & 0xFF);
}

std::vector<MapEntry> MapEntries() {
    std::vector<MapEntry> l_entries;
    if (!machine::IsAttached()) return l_entries;
    for (const auto& l_kv : machine::Ini().Keys(L"Network")) {
        MapEntry l_entry;
        // The other settings of [Network], such as AdaptersInfo, are no address and port and drop
        // out here.
        if (!ParseAddressPort(Trim(l_kv.first), l_entry.address, l_entry.nPort)) continue;
        std::wstring l_strValue = Trim(l_kv.second);
        if (text::EqualNoCase(l_strValue, L"drop")) {
            l_entry.bDrop = true;
        } else {
            Ipv4 l_host = 0;
            unsigned short l_nHostPort = 0;
            if (!ParseAddressPort(l_strValue, l_host, l_nHostPort)) continue;
            if (!IsLoopback(l_host)) continue; // only loopback peers are ever reached
            l_entry.endpoint.strAddress = FormatNarrow(l_host);
            l_entry.endpoint.nPort = l_nHostPort;
        }
        l_entries.push_back(l_entry);
    }
    return l_entries;
}

DWORD ResolveEndpoint(Ipv4 p_address, unsigned short p_nPort, Endpoint& p_out) {
    p_out = Endpoint();
    if (!machine::IsAttached()) return WSAEHOSTUNREACH;
    // Entries are compared with the target's key, not with the address asked for, so a device's
    // entries still match after it has moved. The host check at the end uses the address asked
    // for.
    const MapTarget l_target = MapTargetOf(p_address);
    if (!l_target.bReachable || l_target.bMovedAway) return WSAEHOSTUNREACH;
    // The first entry that matches decides; a later one for the same address and port has no
    // effect.
    for (const auto& l_entry : MapEntries()) {
        if (l_entry.address != l_target.key || l_entry.nPort != p_nPort) continue;
        if (l_entry.bDrop) return WSAETIMEDOUT;
        p_out = l_entry.endpoint;
        return ERROR_SUCCESS;
    }
    return l_target.bDevice || IsHostPresent(p_address) ? WSAECONNREFUSED : WSAEHOSTUNREACH;
}

DWORD ResolveEndpoint(const std::wstring& p_strAddress, unsigned short p_nPort, Endpoint& p_out) {
    p_out = Endpoint();
    Ipv4 l_address = 0;
    if (!ParseIpv4(Trim(p_strAddress), l_address)) return WSAEINVAL;
    return ResolveEndpoint(l_address, p_nPort, p_out);
}

// Compares with the addresses as the map writes them, without MapTargetOf, so a device's move is
// not followed here.
bool IsAddressMapped(Ipv4 p_address) {
    for (const auto& l_entry : MapEntries())
        if (l_entry.address == p_address && !l_entry.bDrop) return true;
    return false;
}

bool IsAddressMapped(const std::wstring& p_strAddress) {
    Ipv4 l_address = 0;
    return ParseIpv4(Trim(p_strAddress), l_address) && IsAddressMapped(l_address);
}

bool IsHostPresent(Ipv4 p_address) {
    return IsOwnAddress(p_address) || IsDevicePresent(p_address);
}

bool IsDevicePresent(Ipv4 p_address) {
    // A device holds its address whether or not the PC can reach it; its own address is free
    // once it moved to a lease.
    const std::vector<Device> l_devices = MachineDevices();
    // Addresses in use now are checked before the devices' own ones: a device's former address
    // counts as free unless another device has taken it. Only addresses no device claims go on to
    // the map and the echo rules.
    for (const auto& l_d : l_devices)
        if (l_d.address == p_address) return true;
    for (const auto& l_d : l_devices)
        if (l_d.ownAddress == p_address) return false;
    for (const auto& l_entry : MapEntries())
        if (l_entry.address == p_address) return true;
    auto l_rule = ConfiguredEchoRule(p_address);
    return l_rule && l_rule->kind != EchoKind::Unreachable;
}

std::vector<Ipv4> AnsweringAddresses() {
    std::vector<Ipv4> l_out;
    const auto l_live = LiveAddresses();
    if (l_live.empty()) return l_out;
    const ULONGLONG l_nNow = AddressClockMs();
    for (const auto& l_a : l_live) {
        Ipv4 l_own = 0;
        if (!ParseIpv4(l_a.strAddress, l_own)) continue;
        // Only added addresses have to settle and can lose to a device; the others answer at once.
        // This must ask IsDevicePresent: IsHostPresent would come back here through IsOwnAddress
        // without end.
        if (l_a.bAdded && (l_nNow < l_a.nAnswersFromMs || IsDevicePresent(l_own))) continue;
        l_out.push_back(l_own);
    }
    return l_out;
}

bool IsOwnAddress(Ipv4 p_address) {
    if (IsLoopback(p_address)) return true;
    for (Ipv4 l_own : AnsweringAddresses())
        if (l_own == p_address) return true;
    return false;
}

Ipv4 SourceAddressFor(Ipv4 p_destination) {
    if (IsOwnAddress(p_destination)) return p_destination;
    const auto l_own = AnsweringAddresses();
    return l_own.empty() ? kLocalHost : l_own.front();
}

} // namespace win::net
