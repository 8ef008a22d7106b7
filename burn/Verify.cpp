#include "burn/Verify.h"

#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace utilities {

namespace {

// Large enough that a warm cache compares at memory speed, small enough to keep the window
// answering between blocks.
constexpr win::DWORD kBlockBytes = 1024 * 1024;

struct HandleCloser {
    void operator()(void* p_h) const {
        if (p_h && p_h != win::INVALID_HANDLE_VALUE) win::CloseHandle(p_h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle Adopt(win::HANDLE p_h) {
    return UniqueHandle(p_h == win::INVALID_HANDLE_VALUE ? nullptr : p_h);
}

UniqueHandle Open(const std::wstring& p_strPath, win::DWORD p_dwShare) {
    return Adopt(win::CreateFile(p_strPath.c_str(), win::GENERIC_READ, p_dwShare, nullptr,
                                 win::OPEN_EXISTING, win::FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Reads p_nWant bytes unless the file ends first; false on a read error.
bool ReadBlock(win::HANDLE p_h, char* p_pBuffer, win::DWORD p_nWant, win::DWORD& p_nRead) {
    return win::ReadFile(p_h, p_pBuffer, p_nWant, &p_nRead, nullptr) != win::FALSE;
}

using win::ULONGLONG;

// The comparison once both files are open, with their lengths.
bool SameContents(win::HANDLE p_hSource, ULONGLONG p_nSource, win::HANDLE p_hDisc,
                  ULONGLONG p_nDisc) {
    // A short file is compared like any other: a 0- or 1-byte disc file equals only its twin.
    if (p_nSource != p_nDisc) return false;

    // Kept per thread: a fresh, zeroed megabyte per file would cost more than comparing it.
    thread_local std::unique_ptr<char[]> t_pSource(new char[kBlockBytes]);
    thread_local std::unique_ptr<char[]> t_pDisc(new char[kBlockBytes]);
    // Both are read to the length they share, each block asked for whole, so that a file ends
    // without a read that finds nothing; one that comes back short has shrunk.
    for (ULONGLONG l_nLeft = p_nSource; l_nLeft > 0;) {
        const win::DWORD l_nWant =
            static_cast<win::DWORD>(std::min<ULONGLONG>(l_nLeft, kBlockBytes));
        win::DWORD l_nSource = 0, l_nDisc = 0;
        if (!ReadBlock(p_hSource, t_pSource.get(), l_nWant, l_nSource) ||
            !ReadBlock(p_hDisc, t_pDisc.get(), l_nWant, l_nDisc))
            return false;
        if (l_nSource != l_nWant || l_nDisc != l_nWant) return false;
        if (std::memcmp(t_pSource.get(), t_pDisc.get(), l_nWant) != 0) return false;
        l_nLeft -= l_nWant;
        PumpMessages();
    }
    return true;
}

} // namespace

bool Verify(const std::wstring& p_strSource, const std::wstring& p_strDiscFile) {
    UniqueHandle l_disc = Open(p_strDiscFile, win::FILE_SHARE_READ);
    if (!l_disc) return false;
    UniqueHandle l_source = Open(p_strSource, win::FILE_SHARE_READ);
    if (!l_source) {
        QV_LOG_NAMED_VALUE(0, L"LastError", win::GetLastError());
        return false;
    }
    win::LARGE_INTEGER l_discSize, l_sourceSize;
    if (!win::GetFileSizeEx(l_disc.get(), &l_discSize) ||
        !win::GetFileSizeEx(l_source.get(), &l_sourceSize))
        return false;
    return SameContents(l_source.get(), static_cast<ULONGLONG>(l_sourceSize.QuadPart), l_disc.get(),
                        static_cast<ULONGLONG>(l_discSize.QuadPart));
}

bool Verify(const win::fs::FolderReader& p_source, const std::wstring& p_strSourceName,
            const win::fs::FolderReader& p_disc, const std::wstring& p_strDiscName) {
    ULONGLONG l_nDisc = 0, l_nSource = 0;
    UniqueHandle l_disc = Adopt(p_disc.OpenFile(p_strDiscName, win::FILE_SHARE_READ,
                                                win::FILE_FLAG_SEQUENTIAL_SCAN, &l_nDisc));
    if (!l_disc) return false;
    UniqueHandle l_source = Adopt(p_source.OpenFile(p_strSourceName, win::FILE_SHARE_READ,
                                                    win::FILE_FLAG_SEQUENTIAL_SCAN, &l_nSource));
    if (!l_source) {
        QV_LOG_NAMED_VALUE(0, L"LastError", win::GetLastError());
        return false;
    }
    return SameContents(l_source.get(), l_nSource, l_disc.get(), l_nDisc);
}

} // namespace utilities
