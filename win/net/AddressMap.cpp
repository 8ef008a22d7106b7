#include "win/net/AddressMap.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/text/Encoding.h"

namespace win::net {

namespace {

// "a.b.c.d:port" into its parts; the port must be 1 to 65535.
bool ParseAddressPort(const std::wstring& p_str, unsigned char p_octets[4],
                      unsigned short& p_nPort) {
    size_t l_nColon = p_str.rfind(L':');
    if (l_nColon == std::wstring::npos || l_nColon + 1 >= p_str.size()) return false;
    if (!ParseIpv4(p_str.substr(0, l_nColon), p_octets)) return false;
    unsigned long l_n = 0;
    for (size_t l_i = l_nColon + 1; l_i < p_str.size(); ++l_i) {
        wchar_t l_ch = p_str[l_i];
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

bool SameAddress(const unsigned char p_a[4], const unsigned char p_b[4]) {
    return p_a[0] == p_b[0] && p_a[1] == p_b[1] && p_a[2] == p_b[2] && p_a[3] == p_b[3];
}

} // namespace

bool ParseIpv4(const std::wstring& p_strAddress, unsigned char p_octets[4]) {
    int l_nPart = 0;
    unsigned l_nValue = 0;
    int l_nDigits = 0;
    for (size_t l_i = 0; l_i <= p_strAddress.size(); ++l_i) {
        wchar_t l_ch = l_i < p_strAddress.size() ? p_strAddress[l_i] : L'.';
        if (l_ch >= L'0' && l_ch <= L'9') {
            if (++l_nDigits > 3) return false;
            l_nValue = l_nValue * 10 + static_cast<unsigned>(l_ch - L'0');
            continue;
        }
        if (l_ch != L'.' || l_nDigits == 0 || l_nValue > 255 || l_nPart > 3) return false;
        p_octets[l_nPart++] = static_cast<unsigned char>(l_nValue);
        l_nValue = 0;
        l_nDigits = 0;
    }
    return l_nPart == 4;
}

DWORD ResolveEndpoint(const std::wstring& p_strAddress, unsigned short p_nPort, Endpoint& p_out) {
    p_out = Endpoint();
    unsigned char l_wanted[4];
    if (!ParseIpv4(Trim(p_strAddress), l_wanted)) return WSAEINVAL;
    if (!machine::IsAttached()) return WSAEHOSTUNREACH;
    for (const auto& l_entry : machine::Ini().Keys(L"Network")) {
        unsigned char l_key[4], l_value[4];
        unsigned short l_nKeyPort = 0, l_nValuePort = 0;
        if (!ParseAddressPort(Trim(l_entry.first), l_key, l_nKeyPort)) continue;
        if (!SameAddress(l_key, l_wanted) || l_nKeyPort != p_nPort) continue;
        if (!ParseAddressPort(Trim(l_entry.second), l_value, l_nValuePort)) continue;
        if (l_value[0] != 127) continue; // only loopback peers are ever reached
        p_out.strAddress = std::to_string(l_value[0]) + "." + std::to_string(l_value[1]) + "." +
                           std::to_string(l_value[2]) + "." + std::to_string(l_value[3]);
        p_out.nPort = l_nValuePort;
        return ERROR_SUCCESS;
    }
    return WSAEHOSTUNREACH;
}

bool IsAddressMapped(const std::wstring& p_strAddress) {
    unsigned char l_wanted[4];
    if (!ParseIpv4(Trim(p_strAddress), l_wanted) || !machine::IsAttached()) return false;
    for (const auto& l_entry : machine::Ini().Keys(L"Network")) {
        unsigned char l_key[4];
        unsigned short l_nPort = 0;
        if (!ParseAddressPort(Trim(l_entry.first), l_key, l_nPort) || !SameAddress(l_key, l_wanted))
            continue;
        Endpoint l_ep;
        if (ResolveEndpoint(p_strAddress, l_nPort, l_ep) == ERROR_SUCCESS) return true;
    }
    return false;
}

} // namespace win::net
