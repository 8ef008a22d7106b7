#pragma once
// The local and process heaps: the blocks Windows hands out from calls that allocate for the
// caller (ConvertSidToStringSid, GetNamedSecurityInfo, ...) and that the caller frees.

#include "win/core/Types.h"

#include <cstddef>

namespace win {

using HLOCAL = void*;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// Only fixed blocks: the result is the memory itself. Null with ERROR_NOT_ENOUGH_MEMORY.
HLOCAL LocalAlloc(UINT p_uFlags, std::size_t p_nBytes);
// Null on success, as Windows answers; a null block is accepted.
HLOCAL LocalFree(HLOCAL p_hMem);

HANDLE GetProcessHeap();
// Only the process heap (ERROR_INVALID_HANDLE for another).
void* HeapAlloc(HANDLE p_hHeap, DWORD p_dwFlags, std::size_t p_nBytes);
BOOL HeapFree(HANDLE p_hHeap, DWORD p_dwFlags, void* p_pMem);

} // namespace win
