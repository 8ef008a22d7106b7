/*
 * Answers Win32 questions about path names and makes temporary file names. Parsing and mapping are
 * left to the path functions; the code here adds the special cases around them and reports the
 * outcome through the last error. The functions that return text of open length end in CopyOut,
 * which settles what the returned number means. GetTempFileName writes to a fixed-size buffer
 * instead, and when it has to find a free number it creates the file and remembers that number in
 * a static guarded by a mutex.
 */
#include "win/fs/Paths.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"
#include "win/machine/Environment.h"
#include "win/machine/PathMap.h"
#include "win/machine/System.h"
#include "win/time/Clock.h"

#include <cstdio>
#include <cwchar>
#include <mutex>

namespace win {

namespace {

// Success returns the length without the NUL, failure the size needed with it, so a result below
// the buffer size means the text was copied. "C:\" in a buffer of 4 returns 3; with a buffer of 3
// nothing is written and 4 comes back.
DWORD CopyOut(const std::wstring& p_str, DWORD p_nSize, wchar_t* p_pBuffer) {
    if (!p_pBuffer || p_nSize < p_str.size() + 1) return static_cast<DWORD>(p_str.size() + 1);
    std::wmemcpy(p_pBuffer, p_str.c_str(), p_str.size() + 1);
    return static_cast<DWORD>(p_str.size());
}

} // namespace

DWORD GetFullPathName(const wchar_t* p_pszFileName, DWORD p_nBufferLength, wchar_t* p_pBuffer,
                      wchar_t** p_ppFilePart) {
    if (!p_pszFileName) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    std::wstring l_strIn = p_pszFileName;
    const bool l_bTrailingSeparator =
        !l_strIn.empty() && (l_strIn.back() == L'\\' || l_strIn.back() == L'/');
    std::wstring l_str;
    path::FullPath l_full;
    DWORD l_dw = path::Normalize(l_strIn, l_full, true);
    const std::vector<std::wstring> l_parts = path::SplitElements(l_strIn);
    if (l_dw == ERROR_BAD_NETPATH && l_strIn.size() >= 2 && l_parts.size() < 2) {
        // A server without a share is still a full path: "//server/" is "\\server\".
        l_str = L"\\\\" + (l_parts.empty() ? L"" : l_parts[0]);
        if (l_bTrailingSeparator && !l_parts.empty()) l_str += L'\\';
    } else if (l_dw) {
        return Fail(l_dw, DWORD(0));
    } else if (!l_full.IsRoot() && path::IsReservedDeviceName(l_full.elements.back())) {
        // A device name as last element names the device, in every folder.
        std::wstring l_strName =
            l_full.elements.back().substr(0, l_full.elements.back().find(L'.'));
        while (!l_strName.empty() && l_strName.back() == L' ') l_strName.pop_back();
        l_str = L"\\\\.\\" + l_strName;
    } else {
        // The separator is noted from the input text and put back after ToString. A last element
        // such as "file. ." loses its dots and blanks and becomes "file".
        bool l_bKeepSeparator = l_bTrailingSeparator;
        if (!l_full.elements.empty()) {
            std::wstring& l_last = l_full.elements.back();
            while (!l_last.empty() && (l_last.back() == L'.' || l_last.back() == L' '))
                l_last.pop_back();
            // A last element of dots or blanks goes, its separator stays: "C:\dir\..." is
            // "C:\dir\".
            if (l_last.empty()) {
                l_full.elements.pop_back();
                l_bKeepSeparator = true;
            }
        }
        l_str = l_full.ToString();
        if (!l_full.IsRoot() && l_bKeepSeparator) l_str += L'\\';
    }
    DWORD l_n = CopyOut(l_str, p_nBufferLength, p_pBuffer);
    // CopyOut returns exactly the length only when it copied, so the file part is never pointed
    // into an unfilled buffer. A path ending in a backslash has no file part and gives null.
    if (l_n == l_str.size() && p_ppFilePart) {
        size_t l_nSlash = l_str.find_last_of(L'\\');
        *p_ppFilePart = (l_nSlash + 1 < l_str.size()) ? p_pBuffer + l_nSlash + 1 : nullptr;
    }
    // A buffer that is too small is no error here; the returned size alone tells the caller.
    SetLastError(ERROR_SUCCESS);
    return l_n;
}

DWORD GetCurrentDirectory(DWORD p_nBufferLength, wchar_t* p_pBuffer) {
    SetLastError(ERROR_SUCCESS);
    return CopyOut(path::CurrentDirectory(), p_nBufferLength, p_pBuffer);
}

BOOL SetCurrentDirectory(const wchar_t* p_pszPathName) {
    if (!p_pszPathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD l_dw = path::SetCurrentDirectoryPath(p_pszPathName);
    if (l_dw) return Fail(l_dw, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetTempPath(DWORD p_nBufferLength, wchar_t* p_pBuffer) {
    std::wstring l_str;
    for (const wchar_t* l_psz : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        auto l_value = env::Get(l_psz);
        // A variable that is set but empty counts as missing, and the next one is tried.
        if (l_value && !l_value->empty()) {
            l_str = *l_value;
            break;
        }
    }
    if (l_str.empty()) l_str = sys::WindowsDirectory();
    path::FullPath l_full;
    // A value that cannot be normalized is used as it stands. Whether the folder exists is not
    // checked.
    if (path::Normalize(l_str, l_full) == ERROR_SUCCESS) l_str = l_full.ToString();
    if (l_str.back() != L'\\') l_str += L'\\';
    SetLastError(ERROR_SUCCESS);
    return CopyOut(l_str, p_nBufferLength, p_pBuffer);
}

UINT GetTempFileName(const wchar_t* p_pszPathName, const wchar_t* p_pszPrefix, UINT p_uUnique,
                     wchar_t* p_pTempFileName) {
    if (!p_pszPathName || !p_pTempFileName) return Fail(ERROR_INVALID_PARAMETER, UINT(0));
    path::Mapped l_dir;
    DWORD l_dw = path::Map(p_pszPathName, l_dir);
    // A missing folder is reported as ERROR_DIRECTORY; other mapping errors pass through
    // unchanged.
    if (l_dw) return Fail(l_dw == ERROR_PATH_NOT_FOUND ? ERROR_DIRECTORY : l_dw, UINT(0));
    if (!l_dir.bExists || !l_dir.bIsDirectory) return Fail(ERROR_DIRECTORY, UINT(0));
    std::wstring l_strBase = l_dir.full.ToString();
    if (l_strBase.back() != L'\\') l_strBase += L'\\';
    std::wstring l_strPrefix = p_pszPrefix ? std::wstring(p_pszPrefix).substr(0, 3) : L"";

    // Only the low 16 bits enter the name, so it has at most four hex digits: in "C:\T\", prefix
    // "abcd" and number 0x12AB3 give "C:\T\abc2AB3.TMP".
    auto l_name = [&](UINT p_u) {
        wchar_t l_szHex[8];
        std::swprintf(l_szHex, 8, L"%X", p_u & 0xFFFF);
        return l_strBase + l_strPrefix + l_szHex + L".TMP";
    };
    // The caller's buffer holds MAX_PATH characters; too long a name fails before any file is
    // made, so no stray file is left behind.
    if (l_name(0xFFFF).size() >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW, UINT(0));
    std::wstring l_strName;
    UINT l_uUsed = p_uUnique;
    // A number chosen by the caller is only formatted: no file is made and nothing checks whether
    // the name is free.
    if (p_uUnique != 0) {
        l_strName = l_name(p_uUnique);
    } else {
        // Windows starts at a tick-based number and counts up until CreateFile(CREATE_NEW) works.
        static std::mutex s_mutex;
        static UINT s_uLast = 0;
        // Held for the whole search, so threads do not race for the same number. Against other
        // processes CREATE_NEW decides, as it fails when the name exists.
        std::lock_guard<std::mutex> l_lock(s_mutex);
        // The first search starts from the tick count, later ones just after the last number used.
        // After 0xFFFF the count wraps to 0, which is skipped because a return value of 0 means
        // failure.
        UINT l_u = (s_uLast == 0 ? static_cast<UINT>(GetTickCount()) : s_uLast + 1) & 0xFFFF;
        for (int l_nTry = 0; l_nTry < 0x10000; ++l_nTry, l_u = (l_u + 1) & 0xFFFF) {
            if (l_u == 0) continue;
            std::wstring l_strTry = l_name(l_u);
            HANDLE l_h = CreateFile(l_strTry.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
            if (l_h != INVALID_HANDLE_VALUE) {
                // The empty file stays behind and keeps the name taken for the caller.
                CloseHandle(l_h);
                l_strName = l_strTry;
                l_uUsed = l_u;
                s_uLast = l_u;
                break;
            }
            DWORD l_dwErr = GetLastError();
            // Access denied means a folder or a locked file of that name only when something
            // of that name is there; otherwise the folder takes no files (a read-only drive),
            // and no other name would fare better.
            if (l_dwErr == ERROR_ACCESS_DENIED) {
                path::Mapped l_try;
                if (path::Map(l_strTry, l_try) || !l_try.bExists)
                    return Fail(ERROR_ACCESS_DENIED, UINT(0));
            } else if (l_dwErr != ERROR_FILE_EXISTS && l_dwErr != ERROR_ALREADY_EXISTS) {
                return Fail(l_dwErr, UINT(0));
            }
        }
        if (l_strName.empty()) return Fail(ERROR_FILE_EXISTS, UINT(0));
    }
    if (l_strName.size() >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW, UINT(0));
    std::wmemcpy(p_pTempFileName, l_strName.c_str(), l_strName.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return l_uUsed;
}

} // namespace win
