#include "burn/Verify.h"

#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"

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

UniqueHandle Open(const std::wstring& p_strPath, win::DWORD p_dwShare) {
    win::HANDLE l_h = win::CreateFile(p_strPath.c_str(), win::GENERIC_READ, p_dwShare, nullptr,
                                      win::OPEN_EXISTING, win::FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return UniqueHandle(l_h == win::INVALID_HANDLE_VALUE ? nullptr : l_h);
}

// Fills the buffer unless the file ends first; false on a read error.
bool ReadBlock(win::HANDLE p_h, char* p_pBuffer, win::DWORD& p_nRead) {
    return win::ReadFile(p_h, p_pBuffer, kBlockBytes, &p_nRead, nullptr) != win::FALSE;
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
    // A short file is compared like any other: a 0- or 1-byte disc file equals only its twin.
    if (l_discSize.QuadPart != l_sourceSize.QuadPart) return false;

    // Kept per thread: a fresh, zeroed megabyte per file would cost more than comparing it.
    thread_local std::unique_ptr<char[]> t_pSource(new char[kBlockBytes]);
    thread_local std::unique_ptr<char[]> t_pDisc(new char[kBlockBytes]);
    for (;;) {
        win::DWORD l_nSource = 0, l_nDisc = 0;
        if (!ReadBlock(l_source.get(), t_pSource.get(), l_nSource) ||
            !ReadBlock(l_disc.get(), t_pDisc.get(), l_nDisc))
            return false;
        if (l_nSource != l_nDisc) return false;
        if (l_nSource == 0) return true;
        if (std::memcmp(t_pSource.get(), t_pDisc.get(), l_nSource) != 0) return false;
        PumpMessages();
    }
}

} // namespace utilities
