#pragma once
// IsTextUnicode: whether a buffer looks like UTF-16 LE text, by its byte-order mark or, without
// one, by its bytes (most characters with a zero high byte and a non-zero low byte, as ASCII
// text in UTF-16 has them).

#include "win/core/Types.h"

namespace win {

constexpr INT IS_TEXT_UNICODE_SIGNATURE = 0x0008;
constexpr INT IS_TEXT_UNICODE_REVERSE_SIGNATURE = 0x0080;
constexpr INT IS_TEXT_UNICODE_STATISTICS = 0x0002;
constexpr INT IS_TEXT_UNICODE_ODD_LENGTH = 0x0200;

// p_pnResult, when given, receives the tests that matched.
BOOL IsTextUnicode(const void* p_pBuffer, int p_nSize, INT* p_pnResult);

} // namespace win
