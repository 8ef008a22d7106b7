/*
 * Result codes are signed 32-bit values whose top bit marks a failure, so the sign alone tells
 * success from failure.
 */
#pragma once
// The result and boolean types of COM-style interfaces, with Windows' values.

#include "win/core/Types.h"

#include <cstdint>

namespace win {

using HRESULT = std::int32_t;
using VARIANT_BOOL = std::int16_t;

// All bits set, not 1: compare with VARIANT_FALSE rather than with TRUE.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr HRESULT MakeHResult(std::uint32_t p_n) {
    return static_cast<HRESULT>(p_n);
}

constexpr HRESULT S_OK = 0;
// A success code too: SUCCEEDED accepts it, so a caller that needs the full result must compare
// with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);

constexpr bool SUCCEEDED(HRESULT p_hr) {
    return p_hr >= 0;
}
constexpr bool FAILED(HRESULT p_hr) {
    return p_hr < 0;
}

// A Win32 code as an HRESULT (facility 7), as HRESULT_FROM_WIN32 forms it.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD p_dwError) {
    // Code 5 becomes 0x80070005, which is E_ACCESSDENIED. Zero is kept apart because the failure
    // bit would turn success into an error.
    return p_dwError == 0 ? S_OK
                          : MakeHResult((p_dwError & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

} // namespace win
