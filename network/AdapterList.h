#pragma once
// The IP Helper tables the adapter set reads: each fetched by a size query and then the call
// into a buffer of that size.

#include "win/core/Types.h"
#include "win/net/IpHelper.h"

#include <string>
#include <vector>

namespace cfg {

// The adapter list; its records start at p_buffer.data(). The call's code: ERROR_SUCCESS,
// ERROR_NOT_SUPPORTED where the list is missing, or what else GetAdaptersInfo answered.
win::DWORD FetchAdapterList(std::vector<win::BYTE>& p_buffer);
inline const win::IP_ADAPTER_INFO* FirstAdapter(const std::vector<win::BYTE>& p_buffer) {
    return p_buffer.empty() ? nullptr
                            : reinterpret_cast<const win::IP_ADAPTER_INFO*>(p_buffer.data());
}

// The interface table, sorted by index; the call's code.
win::DWORD FetchIfTable(std::vector<win::BYTE>& p_buffer);

// An ANSI text field of a record, up to its NUL or its end.
std::wstring AnsiField(const char* p_psz, size_t p_nSize);
template <size_t N> std::wstring AnsiField(const char (&p_field)[N]) {
    return AnsiField(p_field, N);
}

} // namespace cfg
