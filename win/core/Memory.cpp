#include "win/core/Memory.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"

#include <cstdlib>

namespace win {

namespace {

// A value no handle table entry takes (those are multiples of 4 from 0x100).
HANDLE const kProcessHeap = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ff1));

void* Allocate(std::size_t p_nBytes, bool p_bZero) {
    // A block of 0 bytes is still a block the caller frees.
    void* l_p =
        p_bZero ? std::calloc(1, p_nBytes ? p_nBytes : 1) : std::malloc(p_nBytes ? p_nBytes : 1);
    if (!l_p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return l_p;
}

} // namespace

HLOCAL LocalAlloc(UINT p_uFlags, std::size_t p_nBytes) {
    return Allocate(p_nBytes, p_uFlags & LMEM_ZEROINIT);
}

HLOCAL LocalFree(HLOCAL p_hMem) {
    std::free(p_hMem);
    return nullptr;
}

HANDLE GetProcessHeap() {
    return kProcessHeap;
}

void* HeapAlloc(HANDLE p_hHeap, DWORD p_dwFlags, std::size_t p_nBytes) {
    if (p_hHeap != kProcessHeap) return Fail(ERROR_INVALID_HANDLE, static_cast<void*>(nullptr));
    return Allocate(p_nBytes, p_dwFlags & HEAP_ZERO_MEMORY);
}

BOOL HeapFree(HANDLE p_hHeap, DWORD, void* p_pMem) {
    if (p_hHeap != kProcessHeap) return Fail(ERROR_INVALID_HANDLE, FALSE);
    std::free(p_pMem);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
