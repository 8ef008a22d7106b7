/*
 * Adds files, folders and whole trees to a disc image below one folder of it. The adding methods
 * check their arguments, lock the mutex of the shared state, refuse with E_UNEXPECTED once
 * bResultMade is set, and then pass a path below this folder to the shared builder. A builder
 * error goes back to the caller through Failure of the same state. A file's stream is just wrapped
 * in a source here.
 */
#include "win/burn/imapi/FsiDirectoryItem.h"

#include "win/burn/DataSource.h"
#include "win/burn/imapi/FileSystemImageState.h"
#include "win/com/ErrorInfo.h"
#include "win/core/Errors.h"

namespace win {

namespace {

// A stream's bytes as the data of an image file: read from its start when the image is
// written.
class StreamSource : public burn::DataSource {
public:
    StreamSource(std::shared_ptr<IStream> p_pStream, ULONGLONG p_nSize, std::wstring p_strName)
        : m_pStream(std::move(p_pStream)), m_nSize(p_nSize), m_strName(std::move(p_strName)) {}
    DWORD Open() override {
        // The caller may have left the stream at any position, so without this the file could lose
        // its beginning.
        HRESULT l_hr = m_pStream->Seek(0, STREAM_SEEK_SET, nullptr);
        // A stream that cannot seek is read once, from where it stands.
        if (FAILED(l_hr) && l_hr != E_NOTIMPL) return ERROR_READ_FAULT;
        return ERROR_SUCCESS;
    }
    DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead) override {
        ULONG l_nRead = 0;
        HRESULT l_hr = m_pStream->Read(p_pBuffer, p_nBytes, &l_nRead);
        // The count is passed on even when the read failed. A short read that succeeds shows in
        // this count alone.
        p_nRead = l_nRead;
        return FAILED(l_hr) ? ERROR_READ_FAULT : ERROR_SUCCESS;
    }
    void Close() override {}
    ULONGLONG Size() const override { return m_nSize; }
    std::wstring Describe() const override { return m_strName; }

private:
    std::shared_ptr<IStream> m_pStream;
    ULONGLONG m_nSize;
    std::wstring m_strName;
};

// The root folder has an empty path: "" with "a" gives "a", and "sub" with "a" gives "sub\a".
// Builder paths therefore have no leading backslash; get_FullPath puts one on.
std::wstring Join(const std::wstring& p_strFolder, const std::wstring& p_strPath) {
    return p_strFolder.empty() ? p_strPath : p_strFolder + L"\\" + p_strPath;
}

} // namespace

FsiDirectoryItem::FsiDirectoryItem(std::shared_ptr<FileSystemImageState> p_pState,
                                   std::wstring p_strPath)
    : m_pState(std::move(p_pState)), m_strPath(std::move(p_strPath)) {}

HRESULT FsiDirectoryItem::get_FullPath(std::wstring* p_pstrPath) {
    if (!p_pstrPath) return E_POINTER;
    *p_pstrPath = L"\\" + m_strPath;
    return S_OK;
}

HRESULT FsiDirectoryItem::AddFile(const std::wstring& p_strPath,
                                  std::shared_ptr<IStream> p_pStream) {
    if (!p_pStream || p_strPath.empty()) return E_INVALIDARG;
    STATSTG l_stat;
    // The size and time are taken now, before the lock, so the image plans with the stream's
    // length at the moment of adding.
    HRESULT l_hr = p_pStream->Stat(&l_stat, STATFLAG_DEFAULT);
    if (FAILED(l_hr)) return l_hr;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    if (m_pState->bResultMade) return E_UNEXPECTED;
    auto l_pSource = std::make_shared<StreamSource>(
        p_pStream, l_stat.cbSize, l_stat.strName.empty() ? p_strPath : l_stat.strName);
    if (DWORD l_dw = m_pState->builder.AddFile(Join(m_strPath, p_strPath), l_pSource, l_stat.mtime))
        return m_pState->Failure(l_dw);
    return S_OK;
}

HRESULT FsiDirectoryItem::AddDirectory(const std::wstring& p_strPath) {
    if (p_strPath.empty()) return E_INVALIDARG;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    if (m_pState->bResultMade) return E_UNEXPECTED;
    if (DWORD l_dw = m_pState->builder.AddDirectory(Join(m_strPath, p_strPath)))
        return m_pState->Failure(l_dw);
    return S_OK;
}

HRESULT FsiDirectoryItem::AddTree(const std::wstring& p_strSourceDirectory,
                                  VARIANT_BOOL p_bIncludeBaseDirectory) {
    if (p_strSourceDirectory.empty()) return E_INVALIDARG;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    if (m_pState->bResultMade) return E_UNEXPECTED;
    // The builder gets this folder's own path here, empty for the root. Comparing with
    // VARIANT_FALSE lets a plain 1 count as true as well as VARIANT_TRUE.
    if (DWORD l_dw = m_pState->builder.AddTree(m_strPath, p_strSourceDirectory,
                                               p_bIncludeBaseDirectory != VARIANT_FALSE))
        return m_pState->Failure(l_dw);
    return S_OK;
}

} // namespace win
