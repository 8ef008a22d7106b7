/*
 * Turns the adapter sections of machine.ini into a sorted list, builds the registry paths where
 * each adapter's settings live, and reads back from the registry what a boot would bind.
 * MachineAdapters supplies the names and leases; ReadBootSettings takes one of its entries and
 * opens the interface key made from its name. Text that does not parse is dropped or replaced by a
 * default instead of being reported, so callers see only usable addresses. Nothing is cached here:
 * each call asks machine.ini or the registry again.
 */
#include "win/net/Adapters.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/net/AddressMap.h"
#include "win/registry/Registry.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace win::net {

namespace {

// The trailing blank belongs to the prefix, so what follows it in "Adapter 1" is just "1", as
// ReadNumber needs it.
constexpr const wchar_t* kSectionPrefix = L"Adapter ";
constexpr const wchar_t* kDefaultMask = L"255.255.255.0";

bool ReadNumber(const std::wstring& p_str, DWORD& p_n) {
    // wcstoull would take a sign and wrap "-1" to a huge value, so a leading sign is refused
    // first. Base 0 reads "0x10" as 16 and "010" as 8.
    if (p_str.empty() || p_str[0] == L'-' || p_str[0] == L'+') return false;
    wchar_t* l_pEnd = nullptr;
    const unsigned long long l_n = std::wcstoull(p_str.c_str(), &l_pEnd, 0);
    // Text left after the digits fails. A number too long for 64 bits comes back as the largest
    // value, so the range check catches it too. p_n is written only on success, which lets callers
    // keep a default.
    if (*l_pEnd || l_n > 0xFFFFFFFFull) return false;
    p_n = static_cast<DWORD>(l_n);
    return true;
}

std::vector<std::wstring> SplitList(const std::wstring& p_str) {
    std::vector<std::wstring> l_out;
    std::wstring l_item;
    for (wchar_t l_c : p_str + L" ") {
        if (l_c == L' ' || l_c == L',' || l_c == L'\t') {
            if (!l_item.empty()) l_out.push_back(l_item);
            l_item.clear();
        } else {
            l_item += l_c;
        }
    }
    return l_out;
}

// A value in double quotes keeps its blanks.
std::wstring Unquote(const std::wstring& p_str) {
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (p_str.size() >= 2 && p_str.front() == L'"' && p_str.back() == L'"')
        return p_str.substr(1, p_str.size() - 2);
    return p_str;
}

// The strings of a REG_MULTI_SZ, or of a REG_SZ as one; nothing for any other type.
std::vector<std::wstring> ReadStrings(HKEY p_hKey, const wchar_t* p_pszName) {
    std::vector<std::wstring> l_out;
    DWORD l_dwType = 0, l_cb = 0;
    // The first query has no buffer and fetches only the type and the size in bytes.
    if (RegQueryValueEx(p_hKey, p_pszName, nullptr, &l_dwType, nullptr, &l_cb) != ERROR_SUCCESS)
        return l_out;
    if (l_dwType != REG_MULTI_SZ && l_dwType != REG_SZ) return l_out;
    // One character more than the data keeps l_data[0] valid for an empty value and leaves a NUL
    // after data stored without one.
    std::wstring l_data(l_cb / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueEx(p_hKey, p_pszName, nullptr, &l_dwType, reinterpret_cast<BYTE*>(&l_data[0]),
                        &l_cb) != ERROR_SUCCESS)
        return l_out;
    l_data.resize(l_cb / sizeof(wchar_t));
    size_t l_at = 0;
    // An empty string ends the list, as in the double NUL of a REG_MULTI_SZ: "a", NUL, "b", NUL,
    // NUL gives "a" and "b". A missing final NUL is covered by taking the end of the data instead.
    while (l_at < l_data.size() && l_data[l_at] != L'\0') {
        const size_t l_end = std::min(l_data.find(L'\0', l_at), l_data.size());
        l_out.push_back(l_data.substr(l_at, l_end - l_at));
        if (l_dwType == REG_SZ) break;
        l_at = l_end + 1;
    }
    return l_out;
}

// A missing value, one of another type and a zero all read as off.
bool ReadFlag(HKEY p_hKey, const wchar_t* p_pszName) {
    DWORD l_dwType = 0, l_dw = 0, l_cb = sizeof l_dw;
    return RegQueryValueEx(p_hKey, p_pszName, nullptr, &l_dwType, reinterpret_cast<BYTE*>(&l_dw),
                           &l_cb) == ERROR_SUCCESS &&
           l_dwType == REG_DWORD && l_dw != 0;
}

// The address in its plain dotted form, or empty for one Windows would not bind.
std::wstring Bindable(const std::wstring& p_strAddress) {
    Ipv4 l_address = 0;
    if (!ParseIpv4(p_strAddress, l_address) || l_address == 0) return std::wstring();
    return FormatIpv4(l_address);
}

} // namespace

std::vector<MachineAdapter> MachineAdapters() {
    std::vector<MachineAdapter> l_out;
    if (!machine::IsAttached()) return l_out;
    const MachineIni& l_ini = machine::Ini();
    const size_t l_nPrefix = std::wcslen(kSectionPrefix);
    for (const std::wstring& l_strSection : l_ini.SectionNames()) {
        MachineAdapter l_a;
        // The order matters: the length check comes before the cut, and ReadNumber fills nNumber
        // here as a side effect. Number 0 is refused.
        if (l_strSection.size() <= l_nPrefix ||
            !text::EqualNoCase(l_strSection.substr(0, l_nPrefix), kSectionPrefix) ||
            !ReadNumber(l_strSection.substr(l_nPrefix), l_a.nNumber) || l_a.nNumber == 0)
            continue;
        auto l_get = [&](const wchar_t* p_pszKey) {
            return l_ini.Get(l_strSection, p_pszKey, L"");
        };
        l_a.strName = l_get(L"Name");
        // A service name is one key name.
        if (l_a.strName.empty() || l_a.strName.size() > 255 ||
            l_a.strName.find(L'\\') != std::wstring::npos)
            continue;
        l_a.strDescription = l_get(L"Description");
        // A locally administered address of its own when machine.ini gives none that reads.
        l_a.mac[0] = 0x02;
        // The number's low 16 bits make the address differ between adapters: 258 gives
        // 02-00-00-00-01-02.
        l_a.mac[4] = static_cast<BYTE>(l_a.nNumber >> 8);
        l_a.mac[5] = static_cast<BYTE>(l_a.nNumber);
        // ParseMac writes only when the whole text reads, so the address made above stands
        // otherwise.
        ParseMac(l_get(L"MAC"), l_a.mac);
        if (!ReadNumber(l_get(L"Index"), l_a.nIndex)) l_a.nIndex = l_a.nNumber + 1;
        if (!ReadNumber(l_get(L"Type"), l_a.nType)) l_a.nType = 6;
        l_a.bDhcp = l_get(L"Dhcp") == L"1";
        l_a.strDhcpAddress = l_get(L"DhcpAddress");
        l_a.strIfSuffix = Unquote(l_get(L"IfSuffix"));
        l_a.strAddress = l_get(L"Address");
        l_a.strMask = l_get(L"Mask");
        // The default mask goes only with an address; without one the mask stays empty.
        if (l_a.strMask.empty() && !l_a.strAddress.empty()) l_a.strMask = kDefaultMask;
        l_a.gateways = SplitList(l_get(L"Gateway"));
        l_a.strConnection = l_get(L"Connection");
        l_out.push_back(l_a);
    }
    // Sorting by value puts 10 after 2, which sorting the section names as text would not.
    // Sections with the same number keep the order in which they were read.
    std::stable_sort(l_out.begin(), l_out.end(),
                     [](const MachineAdapter& p_a, const MachineAdapter& p_b) {
                         return p_a.nNumber < p_b.nNumber;
                     });
    return l_out;
}

bool IsAdapterListUnsupported() {
    return machine::IsAttached() &&
           text::EqualNoCase(machine::Ini().Get(L"Network", L"AdaptersInfo", L""), L"unsupported");
}

// Works on a local copy so that a text failing halfway leaves p_mac as it was. Each byte needs
// exactly two digits, and the separators may be mixed.
bool ParseMac(const std::wstring& p_str, BYTE p_mac[6]) {
    BYTE l_mac[6] = {};
    size_t l_at = 0;
    for (int l_i = 0; l_i < 6; ++l_i) {
        if (l_i > 0) {
            if (l_at >= p_str.size() || (p_str[l_at] != L'-' && p_str[l_at] != L':')) return false;
            ++l_at;
        }
        if (l_at + 2 > p_str.size() || !std::iswxdigit(p_str[l_at]) ||
            !std::iswxdigit(p_str[l_at + 1]))
            return false;
        l_mac[l_i] = static_cast<BYTE>(std::wcstoul(p_str.substr(l_at, 2).c_str(), nullptr, 16));
        l_at += 2;
    }
    // Text after the sixth byte makes the whole address invalid.
    if (l_at != p_str.size()) return false;
    std::copy(l_mac, l_mac + 6, p_mac);
    return true;
}

std::wstring FormatMac(const BYTE p_mac[6]) {
    // Six pairs of digits and five separators make 17 characters, and the NUL makes 18.
    wchar_t l_sz[18];
    std::swprintf(l_sz, 18, L"%02X-%02X-%02X-%02X-%02X-%02X", p_mac[0], p_mac[1], p_mac[2],
                  p_mac[3], p_mac[4], p_mac[5]);
    return l_sz;
}

std::wstring AdapterServiceKey(const std::wstring& p_strService) {
    return L"SYSTEM\\CurrentControlSet\\Services\\" + p_strService;
}

std::wstring AdapterTcpipKey(const std::wstring& p_strService) {
    return AdapterServiceKey(p_strService) + L"\\Parameters\\Tcpip";
}

std::wstring InterfaceKey(const std::wstring& p_strService) {
    return L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + p_strService;
}

std::wstring ConnectionKey(const std::wstring& p_strService) {
    return L"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}"
           L"\\" +
           p_strService + L"\\Connection";
}

std::wstring NetworkCardKey(DWORD p_nCard) {
    return L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\" +
           std::to_wstring(p_nCard);
}

// An interface key that does not open gives the empty settings: DHCP off, no addresses, no
// gateways.
BootSettings ReadBootSettings(const MachineAdapter& p_adapter) {
    BootSettings l_boot;
    HKEY l_hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, InterfaceKey(p_adapter.strName).c_str(), 0, KEY_READ,
                     &l_hKey) != ERROR_SUCCESS)
        return l_boot;
    l_boot.bDhcp = ReadFlag(l_hKey, L"EnableDHCP");
    if (l_boot.bDhcp) {
        // With DHCP on, static addresses in the registry are not looked at. The lease comes from
        // machine.ini, and one that cannot be bound leaves the adapter without an address.
        const std::wstring l_strLease = Bindable(p_adapter.strDhcpAddress);
        if (!l_strLease.empty()) l_boot.addresses.emplace_back(l_strLease, kDefaultMask);
    } else {
        const auto l_addresses = ReadStrings(l_hKey, L"IPAddress");
        const auto l_masks = ReadStrings(l_hKey, L"SubnetMask");
        // Address and mask pair up by position, and the shorter list ends the loop. A bad entry
        // drops only its own pair; the later ones keep their partners.
        for (size_t l_i = 0; l_i < l_addresses.size() && l_i < l_masks.size(); ++l_i) {
            const std::wstring l_strAddress = Bindable(l_addresses[l_i]);
            Ipv4 l_mask = 0;
            if (!l_strAddress.empty() && ParseIpv4(l_masks[l_i], l_mask))
                l_boot.addresses.emplace_back(l_strAddress, FormatIpv4(l_mask));
        }
        for (const auto& l_strGateway : ReadStrings(l_hKey, L"DefaultGateway")) {
            const std::wstring l_str = Bindable(l_strGateway);
            if (!l_str.empty()) l_boot.gateways.push_back(l_str);
        }
    }
    RegCloseKey(l_hKey);
    return l_boot;
}

} // namespace win::net
