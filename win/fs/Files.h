#pragma once
// Open files: CreateFile and the calls on its handle, with Windows' dispositions, sharing
// and error codes.

#include "win/core/Types.h"
#include "win/fs/DriveRoom.h"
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

// A folder of the machine looked up once, in which files are then opened for reading by name
// without looking the folder's path up again, as Windows opens a file relative to a directory
// handle: for a caller that reads many files of one folder. An open answers as CreateFile of
// the folder's path and the name with OPEN_EXISTING would (sharing, codes); a name that the
// folder does not hold exactly as given, a host link and a share that asks for a logon take
// CreateFile's own way. The folder stays the one found while the reader lives.
class FolderReader {
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Finds the folder; a Win32 code (the reader then opens every file through CreateFile).
    DWORD Open(const std::wstring& p_strFolder);
    void Close();
    // The folder as given to Open, without a trailing separator; empty while none is open.
    const std::wstring& Folder() const { return m_strFolder; }
    // CreateFile(folder\name, GENERIC_READ, p_dwShare, nullptr, OPEN_EXISTING, p_dwFlags);
    // p_pnSize, when given, receives the file's length as it was opened (GetFileSizeEx).
    HANDLE OpenFile(const std::wstring& p_strName, DWORD p_dwShare, DWORD p_dwFlags,
                    ULONGLONG* p_pnSize = nullptr) const;

private:
    std::wstring m_strFolder;
    std::string m_strHost;
    int m_fd = -1;
    DriveRoom m_room;
};
} // namespace fs

} // namespace win
