/*
 * Builds the list of devices from machine.ini and works out where each one is now and whether the
 * PC can reach it. ConfiguredDevices reads the sections, MachineDevices lays the stored leases
 * over them, and the scan, query and map-target functions start from that merged list.
 * LeaseDeviceAddresses is the writing side: it reads the DHCP server's file and replaces the
 * leases table that the later calls read. No list is kept between calls; each one builds it anew.
 */
#include "win/net/Devices.h"

#include "win/core/Errors.h"
#include "win/ini/PrivateProfile.h"
#include "win/machine/Environment.h"
#include "win/machine/Machine.h"
#include "win/net/Adapters.h"
#include "win/net/NetworkStore.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <algorithm>
#include <cwchar>
#include <map>

namespace win::net {

namespace {

constexpr const wchar_t* kDevicePrefix = L"Device ";
constexpr const wchar_t* kFunctionalityPrefix = L"Functionality ";
constexpr const wchar_t* kProfileKeyPrefix = L"Profile.";
constexpr const wchar_t* kDefaultDhcpFile = L"c:\\Program Files\\DHCP\\DhcpSrv.ini";
constexpr DWORD kDefaultScanMs = 2000;

// The length test comes first, so a string shorter than the prefix fails; case does not count, and
// "device 1" passes for "Device 1".
bool HasPrefix(const std::wstring& p_str, const wchar_t* p_pszPrefix) {
    const size_t l_n = std::wcslen(p_pszPrefix);
    return p_str.size() >= l_n && text::EqualNoCase(p_str.substr(0, l_n), p_pszPrefix);
}

// Serves both [Device n] and [Functionality name] sections, which share these keys. A missing key
// leaves an empty string.
DeviceRole ReadRole(const std::wstring& p_strSection) {
    const MachineIni& l_ini = machine::Ini();
    DeviceRole l_role;
    l_role.strFunctionality = l_ini.Get(p_strSection, L"Functionality", L"");
    l_role.strProfile = l_ini.Get(p_strSection, L"Profile", L"");
    l_role.strRegularAddress = l_ini.Get(p_strSection, L"RegularAddress", L"");
    const size_t l_nPrefix = std::wcslen(kProfileKeyPrefix);
    // "Profile.PATH_FTP" is stored as "PATH_FTP". The plain "Profile" key lacks the dot and does
    // not match, and a bare "Profile." is dropped by the size test.
    for (const auto& l_kv : l_ini.Keys(p_strSection))
        if (l_kv.first.size() > l_nPrefix && HasPrefix(l_kv.first, kProfileKeyPrefix))
            l_role.profileKeys.emplace_back(l_kv.first.substr(l_nPrefix), l_kv.second);
    return l_role;
}

// The devices as machine.ini describes them, before any lease.
std::vector<Device> ConfiguredDevices() {
    std::vector<Device> l_out;
    if (!machine::IsAttached()) return l_out;
    const MachineIni& l_ini = machine::Ini();
    for (const std::wstring& l_strSection : l_ini.SectionNames()) {
        Device l_d;
        // The prefix test must stay first: substr throws when its start lies beyond the end of a
        // shorter section name.
        if (!HasPrefix(l_strSection, kDevicePrefix) ||
            !text::ReadPositiveNumber(l_strSection.substr(std::wcslen(kDevicePrefix)), 9,
                                      l_d.nNumber) ||
            !ParseMac(l_ini.Get(l_strSection, L"MAC", L""), l_d.mac))
            continue;
        // This normalized text is the key to both the leases table and the DHCP file's sections,
        // so machine.ini's own spelling must not be used there.
        l_d.strMac = FormatMac(l_d.mac);
        l_d.strManufacturer = l_ini.Get(l_strSection, L"Manufacturer", L"");
        const std::wstring l_strAddress = l_ini.Get(l_strSection, L"Address", L"");
        // An absent address keeps the device with ownAddress 0; one that is present but does not
        // parse drops the whole device.
        if (!l_strAddress.empty() && !ParseIpv4(l_strAddress, l_d.ownAddress)) continue;
        const std::wstring l_strMask = l_ini.Get(l_strSection, L"Mask", L"");
        if (!l_strMask.empty() && !ParseIpv4(l_strMask, l_d.mask)) continue;
        l_d.address = l_d.ownAddress;
        l_d.role = ReadRole(l_strSection);
        l_out.push_back(l_d);
    }
    // LeaseDeviceAddresses depends on this order, since the lower number wins a disputed address.
    // Sections with the same number keep the order they were read in.
    std::stable_sort(l_out.begin(), l_out.end(), [](const Device& p_a, const Device& p_b) {
        return p_a.nNumber < p_b.nNumber;
    });
    return l_out;
}

// The leases of the last boot, by MAC text.
std::map<std::wstring, Ipv4> Leases() {
    // When the store does not open, the map stays empty and the devices count as being at their
    // own addresses.
    std::map<std::wstring, Ipv4> l_out;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_out;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    auto l_stmt = l_pStore->Prepare("SELECT mac, address FROM leases");
    while (l_stmt.Step()) {
        Ipv4 l_address = 0;
        if (ParseIpv4(l_stmt.Text(1), l_address)) l_out[l_stmt.Text(0)] = l_address;
    }
    return l_out;
}

bool InSubnet(Ipv4 p_address, const Device& p_device) {
    return (p_address & p_device.mask) == (p_device.address & p_device.mask);
}

} // namespace

std::vector<Device> MachineDevices() {
    std::vector<Device> l_devices = ConfiguredDevices();
    if (l_devices.empty()) return l_devices;
    const auto l_leases = Leases();
    for (Device& l_d : l_devices) {
        auto l_it = l_leases.find(l_d.strMac);
        if (l_it == l_leases.end()) continue;
        // Only the address changes; ownAddress stays, because MapTargetOf needs it to find the
        // device's entries.
        l_d.address = l_it->second;
        l_d.bLeased = true;
    }
    return l_devices;
}

std::optional<DeviceRole> FunctionalityRole(const std::wstring& p_strName) {
    if (!machine::IsAttached() || p_strName.empty()) return std::nullopt;
    const std::wstring l_strSection = kFunctionalityPrefix + p_strName;
    if (!machine::Ini().HasSection(l_strSection)) return std::nullopt;
    DeviceRole l_role = ReadRole(l_strSection);
    // The name asked for replaces a Functionality key the section may hold itself.
    l_role.strFunctionality = p_strName;
    return l_role;
}

bool IsDeviceReachable(const Device& p_device) {
    if (p_device.address == 0) return false;
    for (Ipv4 l_own : AnsweringAddresses())
        if (InSubnet(l_own, p_device)) return true;
    return false;
}

std::vector<Device> DiscoverDevices() {
    std::vector<Device> l_out;
    for (Device& l_d : MachineDevices())
        if (IsDeviceReachable(l_d)) l_out.push_back(std::move(l_d));
    return l_out;
}

std::optional<Device> QueryDevice(Ipv4 p_address) {
    if (p_address == 0) return std::nullopt;
    for (Device& l_d : MachineDevices())
        if (l_d.address == p_address) {
            // The first device at the address decides; later ones with the same address are not
            // tried.
            if (!IsDeviceReachable(l_d)) return std::nullopt;
            return std::move(l_d);
        }
    return std::nullopt;
}

std::optional<DWORD> DeviceScanMs() {
    if (!machine::IsAttached()) return kDefaultScanMs;
    const std::wstring l_str = machine::Ini().Get(L"Network", L"DeviceScanMs", L"");
    if (text::EqualNoCase(l_str, L"never")) return std::nullopt;
    // Nine digits at most keep the value within a DWORD. "-5" or "1.5" gives the default, while
    // "0" is accepted as 0.
    if (l_str.empty() || l_str.size() > 9 || l_str.find_first_not_of(L"0123456789") != l_str.npos)
        return kDefaultScanMs;
    return static_cast<DWORD>(std::wcstoul(l_str.c_str(), nullptr, 10));
}

std::wstring DhcpServerFilePath() {
    auto l_value = env::Get(L"DHCPSVR_INI");
    return l_value ? *l_value : std::wstring(kDefaultDhcpFile);
}

std::wstring DhcpFileAddress(const std::wstring& p_strMac) {
    wchar_t l_sz[64] = {};
    const std::wstring l_strPath = DhcpServerFilePath();
    // The return value is the length without the terminator, so the 64-character buffer yields at
    // most 63 characters.
    const DWORD l_n =
        GetPrivateProfileString(p_strMac.c_str(), L"IPADDR", L"", l_sz, 64, l_strPath.c_str());
    return std::wstring(l_sz, l_n);
}

// Works from ConfiguredDevices, not MachineDevices, so the previous leases have no influence on
// the new ones.
DWORD LeaseDeviceAddresses() {
    const std::vector<Device> l_devices = ConfiguredDevices();
    std::vector<std::pair<std::wstring, Ipv4>> l_leases;
    for (const Device& l_d : l_devices) {
        Ipv4 l_address = 0;
        if (!ParseIpv4(DhcpFileAddress(l_d.strMac), l_address) || l_address == 0) continue;
        // The server gives an address once; a second MAC with it is left without a lease.
        const bool l_bTaken = std::any_of(
            l_leases.begin(), l_leases.end(), [&](const std::pair<std::wstring, Ipv4>& p_l) {
                // The MAC is compared too, so two sections with one MAC give a single row.
                return p_l.second == l_address || p_l.first == l_d.strMac;
            });
        if (!l_bTaken) l_leases.emplace_back(l_d.strMac, l_address);
    }
    // The list is complete before the store is opened for writing. The old rows go first, so a
    // device that gets no lease this time does not keep its former one; the first failing
    // statement ends the work with its code.
    return NetworkStore::Write([&](NetworkStore& p_store) {
        if (DWORD l_dw = p_store.Prepare("DELETE FROM leases").Run()) return l_dw;
        for (const auto& l_lease : l_leases) {
            auto l_stmt = p_store.Prepare("INSERT INTO leases(mac, address) VALUES(?, ?)");
            l_stmt.Bind(1, l_lease.first).Bind(2, FormatIpv4(l_lease.second));
            if (DWORD l_dw = l_stmt.Run()) return l_dw;
        }
        // The cast keeps every return of the lambda a DWORD, as its deduced return type requires.
        return DWORD(ERROR_SUCCESS);
    });
}

// Looks for a device now at the destination first, and only then for one that has left it. A
// destination no device has to do with comes back as its own key, reachable.
MapTarget MapTargetOf(Ipv4 p_destination) {
    MapTarget l_target;
    l_target.key = p_destination;
    const std::vector<Device> l_devices = MachineDevices();
    if (l_devices.empty()) return l_target;
    for (const Device& l_d : l_devices) {
        if (l_d.address != p_destination) continue;
        // The PC wins when it holds the same address as a device: the target stays a plain one.
        if (IsOwnAddress(p_destination)) return l_target;
        l_target.bDevice = true;
        if (l_d.ownAddress) l_target.key = l_d.ownAddress;
        l_target.bReachable = IsDeviceReachable(l_d);
        return l_target;
    }
    for (const Device& l_d : l_devices)
        if (l_d.ownAddress == p_destination) {
            // If the PC has since taken the vacated address, the PC answers there and the address
            // does not count as moved away.
            l_target.bMovedAway = !IsOwnAddress(p_destination);
            break;
        }
    return l_target;
}

} // namespace win::net
