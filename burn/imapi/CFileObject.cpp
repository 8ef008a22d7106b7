#include "burn/imapi/CFileObject.h"

#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"

namespace burn {

win::ULONGLONG CFileObject::GetSizeOnDisc() const {
    win::WIN32_FILE_ATTRIBUTE_DATA l_data;
    if (!win::GetFileAttributesEx(GetPath().c_str(), win::GetFileExInfoStandard, &l_data)) return 0;
    const win::ULONGLONG l_nLength =
        (static_cast<win::ULONGLONG>(l_data.nFileSizeHigh) << 32) | l_data.nFileSizeLow;
    if (l_nLength == 0) return 0;
    return (l_nLength / 2048 + 1) * 2048;
}

std::shared_ptr<win::IStream> CFileObject::GetStream() {
    if (!m_pStream) {
        // Not STGM_DELETEONRELEASE: it would delete the staging file, and keep the comparison
        // from opening it while the stream lives.
        m_hrStream = win::SHCreateStreamOnFileEx(
            GetPath().c_str(), win::STGM_READ | win::STGM_SHARE_DENY_NONE,
            win::FILE_ATTRIBUTE_NORMAL, win::FALSE, nullptr, &m_pStream);
    }
    return m_pStream;
}

} // namespace burn
