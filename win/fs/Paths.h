#pragma once
// Path names: full paths, the current folder, the temporary folder and temporary files.

#include "win/core/Types.h"

namespace win {

// Forms the full path without touching the disk. Returns the length copied, or the size needed
// (with the NUL) when the buffer is too small; p_ppFilePart points at the last element.
DWORD GetFullPathName(const wchar_t* p_pszFileName, DWORD p_nBufferLength, wchar_t* p_pBuffer,
                      wchar_t** p_ppFilePart);
DWORD GetCurrentDirectory(DWORD p_nBufferLength, wchar_t* p_pBuffer);
BOOL SetCurrentDirectory(const wchar_t* p_pszPathName);
// TMP, then TEMP, then USERPROFILE, then the Windows folder; always with a trailing "\".
DWORD GetTempPath(DWORD p_nBufferLength, wchar_t* p_pBuffer);
// "<path>\<up to 3 prefix characters><hex>.TMP". With p_uUnique 0 a free name is found and the
// file created; ERROR_DIRECTORY when the folder does not exist. p_pTempFileName holds MAX_PATH.
UINT GetTempFileName(const wchar_t* p_pszPathName, const wchar_t* p_pszPrefix, UINT p_uUnique,
                     wchar_t* p_pTempFileName);

} // namespace win
