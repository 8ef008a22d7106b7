#pragma once
// Drives and volumes as machine.ini describes them.

#include "win/core/Types.h"
#include "win/machine/Machine.h"

namespace win {

DWORD GetLogicalDrives(); // bit 0 is A:
// "C:\<NUL>D:\<NUL><NUL>" in A to Z order; the length without the last NUL, or the size needed.
DWORD GetLogicalDriveStrings(DWORD p_nBufferLength, wchar_t* p_pBuffer);
// DRIVE_NO_ROOT_DIR for a drive machine.ini does not list and for a path that is not a root.
UINT GetDriveType(const wchar_t* p_pszRootPathName);
BOOL GetVolumeInformation(const wchar_t* p_pszRootPathName, wchar_t* p_pVolumeName,
                          DWORD p_nVolumeNameSize, DWORD* p_pSerial, DWORD* p_pMaxComponentLength,
                          DWORD* p_pFileSystemFlags, wchar_t* p_pFileSystemName,
                          DWORD p_nFileSystemNameSize);
// 512-byte sectors, 8 to a cluster; cluster counts are capped at 0xFFFFFFFF as on Windows.
// The root may be a drive or share root, or a folder path ending in "\".
BOOL GetDiskFreeSpace(const wchar_t* p_pszRootPathName, DWORD* p_pSectorsPerCluster,
                      DWORD* p_pBytesPerSector, DWORD* p_pFreeClusters, DWORD* p_pTotalClusters);
BOOL GetDiskFreeSpaceEx(const wchar_t* p_pszDirectoryName, ULARGE_INTEGER* p_pFreeToCaller,
                        ULARGE_INTEGER* p_pTotal, ULARGE_INTEGER* p_pTotalFree);

} // namespace win
