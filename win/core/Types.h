/*
 * Names integers of fixed or pointer width as Win32 types and gives the handles, constants and
 * time structures that go with them. FILETIME carries one 64-bit count as two DWORD halves, which
 * FileTimeToU64 and U64ToFileTime join and split. It keeps no state.
 */
#pragma once
// The Win32 base types, sized as on Windows so that values round-trip through files and wires.

#include <cstdint>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are opaque pointers, as on Windows; the emulation hands out small numbers.
using HANDLE = void*;
// Declared but not defined here, so HWND and HINSTANCE are distinct pointer types that the
// compiler will not mix, while either still converts to HANDLE.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFF;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 2 give 0x100000002.
inline ULONGLONG FileTimeToU64(const FILETIME& p_ft) {
    return (static_cast<ULONGLONG>(p_ft.dwHighDateTime) << 32) | p_ft.dwLowDateTime;
}
inline FILETIME U64ToFileTime(ULONGLONG p_n) {
    FILETIME l_ft;
    l_ft.dwLowDateTime = static_cast<DWORD>(p_n);
    l_ft.dwHighDateTime = static_cast<DWORD>(p_n >> 32);
    return l_ft;
}

} // namespace win
