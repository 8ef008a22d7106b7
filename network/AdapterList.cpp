/*
 * Reads the IP Helper's adapter and interface tables into byte buffers owned by the caller, and
 * turns fixed-size ANSI fields into wide text. A fetch that fails leaves the buffer empty.
 */
#include "network/AdapterList.h"

#include "win/core/Errors.h"
#include "win/text/Encoding.h"

namespace cfg {

win::DWORD FetchAdapterList(std::vector<win::BYTE>& p_buffer) {
    p_buffer.clear();
    win::ULONG l_nSize = 0;
    win::DWORD l_dw = win::GetAdaptersInfo(nullptr, &l_nSize);
    // A size query that reports success has given no size to fetch with, so it becomes
    // ERROR_GEN_FAILURE; 0 is returned only with a filled buffer.
    if (l_dw != win::ERROR_BUFFER_OVERFLOW) return l_dw ? l_dw : win::ERROR_GEN_FAILURE;
    p_buffer.assign(l_nSize, 0);
    l_dw = win::GetAdaptersInfo(reinterpret_cast<win::IP_ADAPTER_INFO*>(p_buffer.data()), &l_nSize);
    // Cleared so that FirstAdapter gives null instead of a zeroed record.
    if (l_dw) p_buffer.clear();
    return l_dw;
}

win::DWORD FetchIfTable(std::vector<win::BYTE>& p_buffer) {
    p_buffer.clear();
    win::ULONG l_nSize = 0;
    win::DWORD l_dw = win::GetIfTable(nullptr, &l_nSize, win::TRUE);
    if (l_dw != win::ERROR_INSUFFICIENT_BUFFER) return l_dw ? l_dw : win::ERROR_GEN_FAILURE;
    p_buffer.assign(l_nSize, 0);
    l_dw =
        win::GetIfTable(reinterpret_cast<win::MIB_IFTABLE*>(p_buffer.data()), &l_nSize, win::TRUE);
    if (l_dw) p_buffer.clear();
    return l_dw;
}

// The size bound comes first, so a field filled to its end without a NUL is not read past.
std::wstring AnsiField(const char* p_psz, size_t p_nSize) {
    size_t l_n = 0;
    while (l_n < p_nSize && p_psz[l_n]) ++l_n;
    return win::text::AnsiToWide(std::string(p_psz, l_n));
}

} // namespace cfg
