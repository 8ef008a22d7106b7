/*
 * Reads, decodes, writes and deletes whole files through the win layer, and fetches version
 * strings from a file's resources. ReadTextFile runs ReadFileBytes and then DecodeTextBytes.
 * WriteFileReplacing takes raw bytes, completes a temporary file beside the target and renames it
 * over the target. The two delete functions share ClearReadOnly. No state is kept between calls.
 */
#include "foundation/util/FileUtil.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/util/Paths.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Files.h"
#include "win/fs/Paths.h"
#include "win/machine/System.h"
#include "win/res/Resources.h"
#include "win/text/Encoding.h"
#include "win/text/TextTest.h"

#include <vector>

std::wstring GetFileVersionString(const std::wstring& p_strFile,
                                  const std::wstring& p_strSubBlock) {
    win::DWORD l_dwHandle = 0;
    win::DWORD l_nSize = win::GetFileVersionInfoSize(p_strFile.c_str(), &l_dwHandle);
    if (l_nSize == 0) return std::wstring();
    std::vector<unsigned char> l_block(l_nSize);
    if (!win::GetFileVersionInfo(p_strFile.c_str(), l_dwHandle, l_nSize, l_block.data()))
        return std::wstring();
    void* l_pValue = nullptr;
    win::UINT l_nLength = 0;
    if (!win::VerQueryValue(l_block.data(), p_strSubBlock.c_str(), &l_pValue, &l_nLength) ||
        !l_pValue)
        return std::wstring();
    const wchar_t* l_psz = static_cast<const wchar_t*>(l_pValue);
    // VerQueryValue gives the length of a string value in characters, the terminator included, so
    // the text is cut at the first NUL. The sub-block must therefore name a string value, not the
    // binary fixed block.
    std::wstring l_str(l_psz, l_nLength);
    size_t l_nNul = l_str.find(L'\0');
    if (l_nNul != std::wstring::npos) l_str.erase(l_nNul);
    return l_str;
}

std::wstring GetModuleVersionValue(const std::wstring& p_strSubBlock) {
    return GetFileVersionString(win::sys::ProgramPath(), p_strSubBlock);
}

// On any error p_bytes comes back empty, so a caller never sees part of a file. Sharing for
// writing lets it open a file that another program has open for writing.
win::DWORD ReadFileBytes(const std::wstring& p_strPath, std::string& p_bytes) {
    p_bytes.clear();
    win::HANDLE l_hFile = win::CreateFile(p_strPath.c_str(), win::GENERIC_READ,
                                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                          win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (l_hFile == win::INVALID_HANDLE_VALUE) return win::GetLastError();
    win::DWORD l_dwError = win::ERROR_SUCCESS;
    win::LARGE_INTEGER l_size;
    // The size is checked before the buffer is made, so a huge file costs no memory.
    if (!win::GetFileSizeEx(l_hFile, &l_size))
        l_dwError = win::GetLastError();
    else if (static_cast<unsigned long long>(l_size.QuadPart) > kMaxTextFileBytes)
        l_dwError = win::ERROR_FILE_TOO_LARGE;
    if (!l_dwError) {
        p_bytes.resize(static_cast<size_t>(l_size.QuadPart));
        size_t l_nDone = 0;
        // ReadFile may return fewer bytes than asked for, so it is repeated from l_nDone. Data
        // appended after the size was taken is not read.
        while (l_nDone < p_bytes.size()) {
            win::DWORD l_nRead = 0;
            if (!win::ReadFile(l_hFile, &p_bytes[l_nDone],
                               static_cast<win::DWORD>(p_bytes.size() - l_nDone), &l_nRead,
                               nullptr)) {
                l_dwError = win::GetLastError();
                break;
            }
            if (l_nRead == 0) break; // the file shrank while it was read
            l_nDone += l_nRead;
        }
        p_bytes.resize(l_nDone);
    }
    win::CloseHandle(l_hFile);
    if (l_dwError) p_bytes.clear();
    return l_dwError;
}

// Only a file that is too big is reported. After any other read error the bytes are empty and so
// is the text, which a caller cannot tell from an empty file.
std::wstring ReadTextFile(const std::wstring& p_strPath) {
    std::string l_strBytes;
    if (ReadFileBytes(p_strPath, l_strBytes) == win::ERROR_FILE_TOO_LARGE) {
        QVErrorInternal(L"Text file too big to read: " + p_strPath, 0);
        return std::wstring();
    }
    return DecodeTextBytes(l_strBytes);
}

std::wstring DecodeTextBytes(const std::string& p_strBytes) {
    std::wstring l_str;
    // The test judges the content, so UTF-16 text can be recognised without a byte order mark; the
    // null argument asks for all of its checks.
    if (win::IsTextUnicode(p_strBytes.data(), static_cast<int>(p_strBytes.size()), nullptr)) {
        std::string l_strUtf16 = p_strBytes;
        // The mark FF FE would otherwise become the first character of the text.
        if (l_strUtf16.size() >= 2 && static_cast<unsigned char>(l_strUtf16[0]) == 0xFF &&
            static_cast<unsigned char>(l_strUtf16[1]) == 0xFE)
            l_strUtf16.erase(0, 2);
        l_str = win::text::Utf16LeToWide(l_strUtf16);
    } else {
        l_str = win::text::AnsiToWide(p_strBytes);
    }
    size_t l_nNul = l_str.find(L'\0');
    if (l_nNul != std::wstring::npos) l_str.erase(l_nNul);
    return l_str;
}

namespace {

void ClearReadOnly(const std::wstring& p_strPath) {
    win::DWORD l_dw = win::GetFileAttributes(p_strPath.c_str());
    if (l_dw == win::INVALID_FILE_ATTRIBUTES || !(l_dw & win::FILE_ATTRIBUTE_READONLY)) return;
    l_dw &= ~win::FILE_ATTRIBUTE_READONLY;
    // Zero is not a valid set of attributes: a file that had only the read-only flag gets
    // FILE_ATTRIBUTE_NORMAL, the value that stands for none.
    win::SetFileAttributes(p_strPath.c_str(), l_dw ? l_dw : win::FILE_ATTRIBUTE_NORMAL);
}

} // namespace

// The plain delete comes first, so attributes are touched only when it fails. A file that does not
// exist gives false.
bool ForceDeleteFile(const std::wstring& p_strPath) {
    if (win::DeleteFile(p_strPath.c_str())) return true;
    if (!PathExists(p_strPath)) return false;
    ClearReadOnly(p_strPath);
    return win::DeleteFile(p_strPath.c_str()) != win::FALSE;
}

// Gives no result: a file that cannot be deleted stays, without its read-only flag if that could
// be cleared.
void DeleteFileIfExists(const std::wstring& p_strPath) {
    if (!PathExists(p_strPath)) return;
    ClearReadOnly(p_strPath);
    win::DeleteFile(p_strPath.c_str());
}

win::DWORD WriteFileReplacing(const std::wstring& p_strPath, const std::string& p_strBytes) {
    wchar_t l_szFull[win::MAX_PATH];
    wchar_t* l_pszName = nullptr;
    win::DWORD l_n = win::GetFullPathName(p_strPath.c_str(), win::MAX_PATH, l_szFull, &l_pszName);
    if (l_n == 0) return win::GetLastError();
    // When the buffer is too small, GetFullPathName returns the size it needs, so a result of
    // MAX_PATH or more means l_szFull was not filled. l_pszName is null when the path ends in a
    // separator and names no file.
    if (l_n >= win::MAX_PATH || !l_pszName) return win::ERROR_FILENAME_EXCED_RANGE;
    const std::wstring l_strTarget(l_szFull);
    // l_pszName points into l_szFull, so for "C:\a\b.txt" this takes the part before "b.txt",
    // "C:\a\".
    const std::wstring l_strFolder(l_szFull, l_pszName);
    wchar_t l_szTemp[win::MAX_PATH];
    // The temporary file lies in the target's folder because the rename below, without
    // MOVEFILE_COPY_ALLOWED, works only within one volume. With 0 as the number, the call also
    // creates the file.
    if (!win::GetTempFileName(l_strFolder.c_str(), L"qv", 0, l_szTemp)) return win::GetLastError();

    // The error code is an argument, so it is fetched before DeleteFile can change the last error.
    auto l_fail = [&](win::DWORD p_dwError) {
        win::DeleteFile(l_szTemp);
        return p_dwError;
    };
    win::HANDLE l_h = win::CreateFile(l_szTemp, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                      win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (l_h == win::INVALID_HANDLE_VALUE) return l_fail(win::GetLastError());
    win::DWORD l_nWritten = 0;
    bool l_bWritten =
        win::WriteFile(l_h, p_strBytes.data(), static_cast<win::DWORD>(p_strBytes.size()),
                       &l_nWritten, nullptr) &&
        l_nWritten == p_strBytes.size() && win::FlushFileBuffers(l_h);
    win::DWORD l_dwError = l_bWritten ? win::ERROR_SUCCESS : win::GetLastError();
    // WriteFile can succeed with fewer bytes than asked and leave no error; that must not count as
    // success.
    if (!l_bWritten && l_dwError == win::ERROR_SUCCESS) l_dwError = win::ERROR_DISK_FULL;
    // The handle shares nothing, so it has to be closed before the rename. A close error counts
    // only if the write had succeeded; otherwise the earlier error is kept.
    if (!win::CloseHandle(l_h) && l_bWritten) l_dwError = win::GetLastError();
    if (l_dwError) return l_fail(l_dwError);
    // The data is on disk before the rename, so the file is either the old or the new one.
    if (!win::MoveFileEx(l_szTemp, l_strTarget.c_str(), win::MOVEFILE_REPLACE_EXISTING))
        return l_fail(win::GetLastError());
    return win::ERROR_SUCCESS;
}
