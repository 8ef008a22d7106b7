#pragma once
// FormatMessage for system messages: the text Windows gives for a Win32 error code, ended by
// CR LF as Windows ends it. Codes without a text fail with ERROR_MR_MID_NOT_FOUND.

#include "win/core/Types.h"

#include <cstdarg>

namespace win {

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

inline DWORD MAKELANGID(WORD p_wPrimary, WORD p_wSub) {
    return static_cast<DWORD>((p_wSub << 10) | p_wPrimary);
}
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;

// Only FORMAT_MESSAGE_FROM_SYSTEM, into the caller's buffer (no allocation, no inserts).
// The characters copied without the NUL; 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit.
DWORD FormatMessage(DWORD p_dwFlags, const void* p_pSource, DWORD p_dwMessageId,
                    DWORD p_dwLanguageId, wchar_t* p_pBuffer, DWORD p_nSize, va_list* p_pArguments);

} // namespace win
