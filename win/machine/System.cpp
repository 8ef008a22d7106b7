/*
 * Answers questions about the program and its PC from the machine's settings, each with a built-in
 * default, and keeps no state here. The sys functions fetch the text; the Windows-style calls copy
 * it into the caller's buffer. The calls differ in how they report a length and a short buffer, so
 * each goes through the helper that has its convention, or does its own copy.
 */
#include "win/machine/System.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"

#include <algorithm>
#include <cwchar>

namespace win {

namespace sys {
std::wstring ProgramPath() {
    return machine::Setting(L"ProgramPath", L"C:\\Quovane\\Quovane.exe");
}
std::wstring WindowsDirectory() {
    return machine::Setting(L"WindowsDirectory", L"C:\\Windows");
}
std::wstring UserName() {
    return machine::Setting(L"UserName", L"Administrator");
}
} // namespace sys

namespace {

// The UINT-returning calls of Windows: the length copied, or the size needed with the NUL.
UINT CopyOrNeeded(const std::wstring& p_str, wchar_t* p_pBuffer, UINT p_nSize) {
    // The size needed counts the NUL, the length copied does not. For "C:\Windows" a buffer of 10
    // stays untouched and 11 comes back; a buffer of 11 is filled and 10 comes back.
    if (!p_pBuffer || p_nSize < p_str.size() + 1) return static_cast<UINT>(p_str.size() + 1);
    std::wmemcpy(p_pBuffer, p_str.c_str(), p_str.size() + 1);
    return static_cast<UINT>(p_str.size());
}

// p_bCountNul picks both the error for a short buffer and whether the size after success counts
// the NUL: "Administrator" leaves 14 with it, 13 without. The size needed on failure counts the
// NUL either way.
BOOL CopyWithSize(const std::wstring& p_str, wchar_t* p_pBuffer, DWORD* p_pnSize,
                  bool p_bCountNul) {
    if (!p_pnSize) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!p_pBuffer || *p_pnSize < p_str.size() + 1) {
        *p_pnSize = static_cast<DWORD>(p_str.size() + 1);
        return Fail(p_bCountNul ? ERROR_INSUFFICIENT_BUFFER : ERROR_BUFFER_OVERFLOW, FALSE);
    }
    std::wmemcpy(p_pBuffer, p_str.c_str(), p_str.size() + 1);
    *p_pnSize = static_cast<DWORD>(p_str.size() + (p_bCountNul ? 1 : 0));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

DWORD GetModuleFileName(HMODULE p_hModule, wchar_t* p_pBuffer, DWORD p_nSize) {
    if (p_hModule) return Fail(ERROR_MOD_NOT_FOUND, DWORD(0));
    if (!machine::IsAttached()) return Fail(ERROR_NOT_READY, DWORD(0));
    std::wstring l_str = sys::ProgramPath();
    if (!p_pBuffer || p_nSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD(0));
    // With room for 4 characters the buffer gets "C:\" and the NUL, and 4 comes back. The zero
    // check above keeps p_nSize - 1 from wrapping.
    if (l_str.size() + 1 > p_nSize) {
        std::wmemcpy(p_pBuffer, l_str.c_str(), p_nSize - 1);
        p_pBuffer[p_nSize - 1] = L'\0';
        return Fail(ERROR_INSUFFICIENT_BUFFER, p_nSize);
    }
    std::wmemcpy(p_pBuffer, l_str.c_str(), l_str.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(l_str.size());
}

UINT GetWindowsDirectory(wchar_t* p_pBuffer, UINT p_nSize) {
    return CopyOrNeeded(sys::WindowsDirectory(), p_pBuffer, p_nSize);
}

UINT GetSystemDirectory(wchar_t* p_pBuffer, UINT p_nSize) {
    return CopyOrNeeded(sys::WindowsDirectory() + L"\\system32", p_pBuffer, p_nSize);
}

BOOL GetComputerName(wchar_t* p_pBuffer, DWORD* p_pnSize) {
    return CopyWithSize(sys::ComputerName(), p_pBuffer, p_pnSize, false);
}

BOOL GetUserName(wchar_t* p_pBuffer, DWORD* p_pnSize) {
    return CopyWithSize(sys::UserName(), p_pBuffer, p_pnSize, true);
}

BOOL GetVersionEx(OSVERSIONINFOW* p_pInfo) {
    if (!p_pInfo || p_pInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // Parts the setting does not give keep these values: "6.1" yields 6, 1, 2600.
    DWORD l_parts[3] = {5, 1, 2600};
    const std::wstring l_strVersion = machine::Setting(L"WindowsVersion", L"5.1.2600");
    std::swscanf(l_strVersion.c_str(), L"%u.%u.%u", &l_parts[0], &l_parts[1], &l_parts[2]);
    p_pInfo->dwMajorVersion = l_parts[0];
    p_pInfo->dwMinorVersion = l_parts[1];
    p_pInfo->dwBuildNumber = l_parts[2];
    p_pInfo->dwPlatformId = static_cast<DWORD>(std::wcstoul(
        machine::Setting(L"PlatformId", std::to_wstring(VER_PLATFORM_WIN32_NT)).c_str(), nullptr,
        10));
    const std::wstring l_strCsd = machine::Setting(L"CSDVersion", L"Service Pack 3");
    // At most 127 characters, so the NUL still fits into the 128 of szCSDVersion.
    const size_t l_nChars = std::min<size_t>(l_strCsd.size(), 127);
    std::wmemcpy(p_pInfo->szCSDVersion, l_strCsd.c_str(), l_nChars);
    p_pInfo->szCSDVersion[l_nChars] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
