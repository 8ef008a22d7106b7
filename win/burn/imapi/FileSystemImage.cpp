/*
 * Gathers the settings of a disc image and has the builder lay it out. Settings and builder live
 * in one FileSystemImageState, which the root directory item also receives, and its mutex guards
 * them. Size limits arrive in sectors and go to the builder in bytes. CreateResultImage ends the
 * work: it builds the image and wraps it for the data-disc format.
 */
#include "win/burn/imapi/FileSystemImage.h"

#include "win/burn/imapi/FileSystemImageResult.h"
#include "win/burn/imapi/FileSystemImageState.h"
#include "win/burn/imapi/FsiDirectoryItem.h"
#include "win/burn/imapi/MediaTypes.h"
#include "win/com/ErrorInfo.h"
#include "win/core/Errors.h"
#include "win/machine/Machine.h"

namespace win {

// Joins path and text as "path: text", or uses whichever exists alone. Call it with the state's
// mutex held, as CreateResultImage does: it reads the builder and takes no lock itself.
HRESULT FileSystemImageState::Failure(DWORD p_dwError) {
    std::wstring l_strDescription = builder.ErrorPath();
    if (!builder.ErrorText().empty())
        l_strDescription += (l_strDescription.empty() ? L"" : L": ") + builder.ErrorText();
    SetErrorDescription(l_strDescription);
    if (p_dwError == ERROR_DISK_FULL) return IMAPI_E_IMAGE_SIZE_LIMIT;
    if (p_dwError == ERROR_PATH_NOT_FOUND) return IMAPI_E_ITEM_NOT_FOUND;
    return HRESULT_FROM_WIN32(p_dwError);
}

HRESULT FileSystemImage::Create(std::shared_ptr<FileSystemImage>& p_pImage) {
    if (!machine::IsAttached()) return REGDB_E_CLASSNOTREG;
    p_pImage.reset(new FileSystemImage);
    p_pImage->m_pState = std::make_shared<FileSystemImageState>();
    // As on Windows, an image holds a CD's worth until told otherwise.
    p_pImage->put_FreeMediaBlocks(
        static_cast<LONG>(burn::DefaultCapacity(burn::MediaKind::CdR) / burn::kSectorBytes));
    return S_OK;
}

FileSystemImage::~FileSystemImage() = default;

HRESULT FileSystemImage::put_FileSystemsToCreate(FsiFileSystems p_systems) {
    // ISO 9660 with or without Joliet passes; Joliet alone and anything with UDF are refused
    // before the state changes.
    if (!(p_systems & FsiFileSystemISO9660) || (p_systems & FsiFileSystemUDF)) return E_INVALIDARG;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    m_pState->systems = p_systems;
    m_pState->builder.SetFileSystems((p_systems & FsiFileSystemJoliet) != 0, false);
    return S_OK;
}

HRESULT FileSystemImage::get_FileSystemsToCreate(FsiFileSystems* p_pSystems) {
    if (!p_pSystems) return E_POINTER;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    *p_pSystems = m_pState->systems;
    return S_OK;
}

HRESULT FileSystemImage::put_VolumeName(const std::wstring& p_strName) {
    // ISO 9660 keeps 32 characters of a volume name, Joliet 16.
    if (p_strName.size() > 32) return E_INVALIDARG;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    m_pState->builder.SetVolumeName(p_strName);
    return S_OK;
}

HRESULT FileSystemImage::ChooseImageDefaultsForMediaType(IMAPI_MEDIA_PHYSICAL_TYPE p_type) {
    burn::MediaKind l_kind = MediaKindOf(p_type);
    if (l_kind == burn::MediaKind::None) return E_INVALIDARG;
    // Called without holding the mutex, because put_FreeMediaBlocks locks it and std::mutex cannot
    // be locked twice by one thread.
    return put_FreeMediaBlocks(
        static_cast<LONG>(burn::DefaultCapacity(l_kind) / burn::kSectorBytes));
}

HRESULT FileSystemImage::put_FreeMediaBlocks(LONG p_nBlocks) {
    if (p_nBlocks < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    m_pState->nFreeMediaBlocks = p_nBlocks;
    // Widened before multiplying, as the byte count can pass 32 bits: 3,000,000 blocks are
    // 6,144,000,000 bytes.
    m_pState->builder.SetSizeLimit(static_cast<ULONGLONG>(p_nBlocks) * burn::kSectorBytes);
    return S_OK;
}

HRESULT FileSystemImage::get_FreeMediaBlocks(LONG* p_pnBlocks) {
    if (!p_pnBlocks) return E_POINTER;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    *p_pnBlocks = m_pState->nFreeMediaBlocks;
    return S_OK;
}

// Each call makes a new item object over the same state, so two calls give different pointers to
// one tree.
HRESULT FileSystemImage::get_Root(std::shared_ptr<FsiDirectoryItem>* p_ppRoot) {
    if (!p_ppRoot) return E_POINTER;
    *p_ppRoot = std::make_shared<FsiDirectoryItem>(m_pState, L"");
    return S_OK;
}

HRESULT FileSystemImage::CreateResultImage(std::shared_ptr<FileSystemImageResult>* p_ppResult) {
    if (!p_ppResult) return E_POINTER;
    std::lock_guard<std::mutex> l_lock(m_pState->mutex);
    // An image yields one result; a second call gives E_UNEXPECTED.
    if (m_pState->bResultMade) return E_UNEXPECTED;
    std::shared_ptr<burn::ImageStream> l_pImage;
    if (DWORD l_dw = m_pState->builder.Build(l_pImage)) return m_pState->Failure(l_dw);
    // Set only after the build succeeds, so a failed call can be repeated.
    m_pState->bResultMade = true;
    *p_ppResult = std::make_shared<FileSystemImageResult>(l_pImage);
    return S_OK;
}

} // namespace win
