#pragma once
// The shares this computer offers, each with its path, remark, maximum of connections and
// security descriptor. They are kept, listed and removed as Windows does; the emulated
// network does not serve them (\\THIS-PC\share is not a place of the path map).

#include "win/security/NetTypes.h"

namespace win {

// Levels 2 and 502 (ERROR_INVALID_LEVEL else), type STYPE_DISKTREE, an existing folder of a
// drive (NERR_UnknownDevDir), a new name (NERR_DuplicateShare), a valid descriptor at level
// 502; ERROR_INVALID_PARAMETER with the field in *p_pdwParmErr. Needs an administrator.
NET_API_STATUS NetShareAdd(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE* p_pBuffer,
                           DWORD* p_pdwParmErr);
// NERR_NetNameNotFound. Needs an administrator.
NET_API_STATUS NetShareDel(const wchar_t* p_pszServer, const wchar_t* p_pszNetName,
                           DWORD p_dwReserved);
// Levels 0, 1, 2 and 502 (with the descriptor, self-relative, inside the block).
NET_API_STATUS NetShareGetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszNetName,
                               DWORD p_dwLevel, BYTE** p_ppBuffer);
// The same levels, in name order, in one batch.
NET_API_STATUS NetShareEnum(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE** p_ppBuffer,
                            DWORD p_dwPrefMaxLen, DWORD* p_pdwEntriesRead, DWORD* p_pdwTotalEntries,
                            DWORD* p_pdwResumeHandle);

} // namespace win
