// Host names and address texts of Winsock: gethostbyname and inet_addr.

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"
#include "win/machine/System.h"
#include "win/net/AddressMap.h"
#include "win/net/NetworkState.h"
#include "win/net/SocketObject.h"
#include "win/net/Winsock.h"
#include "win/text/Encoding.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace win {

namespace {

// Longest name a DNS query carries.
constexpr size_t kMaxHostName = 255;

// The entry gethostbyname hands out stays the calling thread's until its next call.
struct HostEntry {
    // The pointers in entry lead into the other members, so these must stay unchanged for as long
    // as the caller may read the entry.
    hostent entry{};
    std::string strName;
    std::vector<std::array<char, 4>> addresses;
    std::vector<char*> addressList;
    // A list that holds only its end mark, so no aliases are reported.
    char* aliases[1] = {nullptr};
};
thread_local HostEntry t_host;

// Reads one number from [p_pBegin, p_pEnd): 0x or 0X means hex, any other leading 0 octal, the
// rest is decimal. So "010" gives 8, "0x10" gives 16, and "08" fails because 8 is no octal digit.
// Empty text and a bare "0x" fail too.
bool ParsePart(const char* p_pBegin, const char* p_pEnd, unsigned long long& p_nValue) {
    if (p_pBegin == p_pEnd) return false;
    int l_nBase = 10;
    if (p_pEnd - p_pBegin > 1 && p_pBegin[0] == '0' && (p_pBegin[1] == 'x' || p_pBegin[1] == 'X')) {
        l_nBase = 16;
        p_pBegin += 2;
        if (p_pBegin == p_pEnd) return false;
    } else if (p_pBegin[0] == '0') {
        l_nBase = 8;
    }
    p_nValue = 0;
    for (const char* l_p = p_pBegin; l_p < p_pEnd; ++l_p) {
        int l_nDigit = -1;
        if (*l_p >= '0' && *l_p <= '9') l_nDigit = *l_p - '0';
        if (*l_p >= 'a' && *l_p <= 'f') l_nDigit = *l_p - 'a' + 10;
        if (*l_p >= 'A' && *l_p <= 'F') l_nDigit = *l_p - 'A' + 10;
        if (l_nDigit < 0 || l_nDigit >= l_nBase) return false;
        p_nValue = p_nValue * static_cast<unsigned long long>(l_nBase) +
                   static_cast<unsigned long long>(l_nDigit);
        // Checked after each digit: the value had at most 32 bits before it, so the 64-bit sum
        // cannot overflow however long the text is.
        if (p_nValue > 0xFFFFFFFFull) return false;
    }
    return true;
}

// inet_addr's forms: a.b.c.d, a.b.c (c 16 bits), a.b (b 24 bits), a (32 bits).
bool ParseInetText(const char* p_psz, net::Ipv4& p_address) {
    if (!p_psz || !*p_psz) return false;
    std::vector<unsigned long long> l_parts;
    const char* l_pStart = p_psz;
    // The end of the text closes a part just as a dot does, so "1.2." fails on its empty last
    // part. A fifth part is refused as well.
    for (const char* l_p = p_psz;; ++l_p) {
        if (*l_p != '.' && *l_p != 0) continue;
        unsigned long long l_n = 0;
        if (!ParsePart(l_pStart, l_p, l_n) || l_parts.size() == 4) return false;
        l_parts.push_back(l_n);
        if (!*l_p) break;
        l_pStart = l_p + 1;
    }
    const size_t l_nCount = l_parts.size();
    for (size_t l_i = 0; l_i + 1 < l_nCount; ++l_i)
        if (l_parts[l_i] > 0xFF) return false;
    // The last part fills every byte the earlier ones leave over: with three parts it may reach
    // 0xFFFF. "10.1.2" becomes 10 << 24 | 1 << 16 | 2, which is 0x0A010002.
    const unsigned long long l_nLastMax = 0xFFFFFFFFull >> (8 * (l_nCount - 1));
    if (l_parts.back() > l_nLastMax) return false;
    unsigned long long l_nValue = l_parts.back();
    for (size_t l_i = 0; l_i + 1 < l_nCount; ++l_i) l_nValue |= l_parts[l_i] << (24 - 8 * l_i);
    p_address = static_cast<net::Ipv4>(l_nValue);
    return true;
}

// Fills the calling thread's entry from addresses in host order and clears the last error.
hostent* Answer(const std::string& p_strName, const std::vector<net::Ipv4>& p_addresses) {
    HostEntry& l_h = t_host;
    l_h.strName = p_strName;
    l_h.addresses.clear();
    for (net::Ipv4 l_a : p_addresses) {
        ULONG l_nNet = htonl(l_a);
        std::array<char, 4> l_bytes;
        std::memcpy(l_bytes.data(), &l_nNet, 4);
        l_h.addresses.push_back(l_bytes);
    }
    l_h.addressList.clear();
    // Pointers are taken only when all addresses are stored, because a growing vector may move its
    // elements.
    for (auto& l_a : l_h.addresses) l_h.addressList.push_back(l_a.data());
    l_h.addressList.push_back(nullptr);
    l_h.entry.h_name = &l_h.strName[0];
    l_h.entry.h_aliases = l_h.aliases;
    l_h.entry.h_addrtype = AF_INET;
    l_h.entry.h_length = 4;
    l_h.entry.h_addr_list = l_h.addressList.data();
    SetLastError(ERROR_SUCCESS);
    return &l_h.entry;
}

// Falls back to loopback, so that the computer's own name still has an address when
// AnsweringAddresses gives none.
std::vector<net::Ipv4> OwnAddresses() {
    std::vector<net::Ipv4> l_out = net::AnsweringAddresses();
    if (l_out.empty()) l_out.push_back(0x7F000001);
    return l_out;
}

} // namespace

ULONG inet_addr(const char* p_pszText) {
    net::Ipv4 l_address = 0;
    return ParseInetText(p_pszText, l_address) ? htonl(l_address) : INADDR_NONE;
}

// The sources are tried in a fixed order: address text, [Hosts], the computer's name, localhost. A
// [Hosts] line can therefore override the last two, but not an address text.
hostent* gethostbyname(const char* p_pszName) {
    if (!net::CheckStarted()) return nullptr;
    std::string l_strName = p_pszName ? p_pszName : "";
    if (l_strName.size() > kMaxHostName) return Fail(WSAHOST_NOT_FOUND, nullptr);
    const std::wstring l_strWide = text::AnsiToWide(l_strName);
    const std::wstring l_strComputer = sys::ComputerName();
    // A null name and an empty one both mean this computer, and the answer carries its name.
    if (l_strName.empty()) return Answer(text::WideToAnsi(l_strComputer), OwnAddresses());

    net::Ipv4 l_address = 0;
    if (ParseInetText(l_strName.c_str(), l_address)) return Answer(l_strName, {l_address});
    // A line whose value is no address is passed over and the search goes on. The answer keeps the
    // caller's spelling of the name.
    if (machine::IsAttached())
        for (const auto& l_kv : machine::Ini().Keys(L"Hosts"))
            if (text::EqualNoCase(l_kv.first, l_strWide) && net::ParseIpv4(l_kv.second, l_address))
                return Answer(l_strName, {l_address});
    if (text::EqualNoCase(l_strWide, l_strComputer)) return Answer(l_strName, OwnAddresses());
    if (text::EqualNoCase(l_strWide, L"localhost")) return Answer(l_strName, {0x7F000001});
    return Fail(WSAHOST_NOT_FOUND, nullptr);
}

} // namespace win
