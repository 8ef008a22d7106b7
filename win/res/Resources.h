#pragma once
// The program's string table and the version records of files.
//
// Version records: the program's own is compiled in. Another file carries its record in its
// contents, the way a Windows file carries a version resource: a line
//   VS_VERSION_INFO: FileVersion=6.1.7601.17514; ProductVersion=6.1; ProductName=Touch
// anywhere in its first 16 MB. The record travels with the file when it is copied.

#include "win/core/Types.h"

#include <map>
#include <string>

namespace win {

struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0xFEEF04BD;
    DWORD dwStrucVersion = 0x00010000;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0x3F;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0x40004;
    DWORD dwFileType = 1;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};

// LoadString: the length copied (cut to the buffer less one), 0 when the id is unknown.
int LoadString(HINSTANCE p_hInstance, UINT p_uId, wchar_t* p_pBuffer, int p_nBufferMax);
// Installs the program's string table.
void SetStringTable(std::map<UINT, std::wstring> p_table);

// The size of the file's version record; 0 (ERROR_RESOURCE_TYPE_NOT_FOUND) when it has none.
DWORD GetFileVersionInfoSize(const wchar_t* p_pszFileName, DWORD* p_pdwHandle);
BOOL GetFileVersionInfo(const wchar_t* p_pszFileName, DWORD p_dwHandle, DWORD p_dwLen,
                        void* p_pData);
// Sub-blocks: "\" (VS_FIXEDFILEINFO), "\VarFileInfo\Translation" (language 0x0409, code page
// 0x04B0), "\StringFileInfo\040904b0\<name>" (a wide string; p_puLen counts its characters).
BOOL VerQueryValue(const void* p_pBlock, const wchar_t* p_pszSubBlock, void** p_ppBuffer,
                   UINT* p_puLen);

namespace res {
// The program's own record (FileVersion and ProductVersion from the build); a test may replace it.
std::map<std::wstring, std::wstring> ProgramVersionRecord();
void SetProgramVersionRecord(std::map<std::wstring, std::wstring> p_record);
// Parses "a.b.c.d" or "a, b, c, d" into the two DWORDs of VS_FIXEDFILEINFO.
bool ParseFourPartVersion(const std::wstring& p_str, DWORD& p_dwMS, DWORD& p_dwLS);
} // namespace res

} // namespace win
