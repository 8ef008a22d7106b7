#pragma once
// Open files: CreateFile and the calls on its handle, with Windows' dispositions, sharing
// and error codes.

#include "win/core/Types.h"
#include "win/fs/FileTypes.h"

#include <string>
#include <sys/stat.h>

namespace win {

HANDLE CreateFile(const wchar_t* p_pszFileName, DWORD p_dwDesiredAccess, DWORD p_dwShareMode,
                  SECURITY_ATTRIBUTES* p_pSecurity, DWORD p_dwCreationDisposition,
                  DWORD p_dwFlagsAndAttributes, HANDLE p_hTemplateFile);
BOOL ReadFile(HANDLE p_hFile, void* p_pBuffer, DWORD p_nToRead, DWORD* p_pnRead,
              void* p_pOverlapped);
BOOL WriteFile(HANDLE p_hFile, const void* p_pBuffer, DWORD p_nToWrite, DWORD* p_pnWritten,
               void* p_pOverlapped);
BOOL FlushFileBuffers(HANDLE p_hFile);
BOOL SetEndOfFile(HANDLE p_hFile);
DWORD SetFilePointer(HANDLE p_hFile, LONG p_nDistance, LONG* p_pnDistanceHigh, DWORD p_dwMethod);
BOOL SetFilePointerEx(HANDLE p_hFile, LARGE_INTEGER p_distance, LARGE_INTEGER* p_pNewPos,
                      DWORD p_dwMethod);
DWORD GetFileSize(HANDLE p_hFile, DWORD* p_pnHigh);
BOOL GetFileSizeEx(HANDLE p_hFile, LARGE_INTEGER* p_pSize);
BOOL GetFileTime(HANDLE p_hFile, FILETIME* p_pCreation, FILETIME* p_pAccess, FILETIME* p_pWrite);
BOOL SetFileTime(HANDLE p_hFile, const FILETIME* p_pCreation, const FILETIME* p_pAccess,
                 const FILETIME* p_pWrite);

namespace fs {
// Whether an open handle of this process keeps the host file from being deleted or renamed
// (opened without FILE_SHARE_DELETE).
bool IsLockedAgainstDelete(const std::string& p_strHost);
// Whether an open handle of this process was opened without the given FILE_SHARE_* flag, so
// that another open asking for the matching access would meet a sharing violation.
bool IsLockedAgainst(const std::string& p_strHost, DWORD p_dwShareNeeded);
// The same for the file a stat record describes, for callers that hold it open already.
bool IsLockedAgainst(const struct stat& p_st, DWORD p_dwShareNeeded);
// The host path behind an open file handle; empty for another handle.
std::string HostPathOf(HANDLE p_hFile);
} // namespace fs

} // namespace win
