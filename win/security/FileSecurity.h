#pragma once
// Security descriptors of files, folders, drive roots (and, through the named calls, registry
// keys). A file's descriptor is kept in the security store by its full path: MoveFile carries
// it (a folder's whole tree), deleting the file or folder drops it. Descriptors are stored as
// given; they are not enforced on opening and not propagated to the entries below a folder.
// A path never given one answers an empty descriptor (no owner, group or lists), as a key does.

#include "win/security/SecurityTypes.h"

#include <string>

namespace win {

enum SE_OBJECT_TYPE {
    SE_UNKNOWN_OBJECT_TYPE = 0,
    SE_FILE_OBJECT,
    SE_SERVICE,
    SE_PRINTER,
    SE_REGISTRY_KEY,
    SE_LMSHARE,
};

constexpr SECURITY_INFORMATION PROTECTED_DACL_SECURITY_INFORMATION = 0x80000000;
constexpr SECURITY_INFORMATION PROTECTED_SACL_SECURITY_INFORMATION = 0x40000000;
constexpr SECURITY_INFORMATION UNPROTECTED_DACL_SECURITY_INFORMATION = 0x20000000;
constexpr SECURITY_INFORMATION UNPROTECTED_SACL_SECURITY_INFORMATION = 0x10000000;

// The parts p_si names, taken from a descriptor of either form; the others stay. A SACL needs
// SeSecurityPrivilege enabled (ERROR_PRIVILEGE_NOT_HELD). A missing path: ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND.
BOOL SetFileSecurity(const wchar_t* p_pszFileName, SECURITY_INFORMATION p_si,
                     PSECURITY_DESCRIPTOR p_pDescriptor);
// The self-relative descriptor of the parts asked for; a short buffer gives
// ERROR_INSUFFICIENT_BUFFER and the size in *p_pnLengthNeeded.
BOOL GetFileSecurity(const wchar_t* p_pszFileName, SECURITY_INFORMATION p_si,
                     PSECURITY_DESCRIPTOR p_pDescriptor, DWORD p_nLength, DWORD* p_pnLengthNeeded);

// Files (a path) and registry keys ("MACHINE\SOFTWARE\...", "CURRENT_USER\...", "USERS\...",
// "CLASSES_ROOT\...", "CONFIG\..."). They return the Win32 code.
DWORD SetNamedSecurityInfo(const wchar_t* p_pszObjectName, SE_OBJECT_TYPE p_type,
                           SECURITY_INFORMATION p_si, PSID p_pOwner, PSID p_pGroup, PACL p_pDacl,
                           PACL p_pSacl);
// The descriptor in a block freed with LocalFree; the part pointers point into it.
DWORD GetNamedSecurityInfo(const wchar_t* p_pszObjectName, SE_OBJECT_TYPE p_type,
                           SECURITY_INFORMATION p_si, PSID* p_ppOwner, PSID* p_ppGroup,
                           PACL* p_ppDacl, PACL* p_ppSacl, PSECURITY_DESCRIPTOR* p_ppDescriptor);

namespace security {
// For the file calls: a file or folder (with everything below it) is gone, or moved.
void ForgetPathSecurity(const std::wstring& p_strFullPath);
void MovePathSecurity(const std::wstring& p_strFrom, const std::wstring& p_strTo);
} // namespace security

} // namespace win
