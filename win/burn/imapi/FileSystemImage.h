#pragma once
// A file-system image under construction (MsftFileSystemImage): ISO 9660 and Joliet trees of
// folders and files, made into one image stream for the data-disc format to write.
//
// A failing call leaves a description (win/com/ErrorInfo.h) that names the path it concerns.

#include "win/burn/imapi/ImapiTypes.h"

#include <memory>
#include <string>

namespace win {

class FsiDirectoryItem;
class FileSystemImageResult;
struct FileSystemImageState;

class FileSystemImage {
public:
    static HRESULT Create(std::shared_ptr<FileSystemImage>& p_pImage);
    ~FileSystemImage();

    // ISO 9660 is always made; Joliet when asked; UDF is not supported (E_INVALIDARG).
    HRESULT put_FileSystemsToCreate(FsiFileSystems p_systems);
    HRESULT get_FileSystemsToCreate(FsiFileSystems* p_pSystems);
    HRESULT put_VolumeName(const std::wstring& p_strName);
    // The space of a blank disc of the type becomes the image's limit.
    HRESULT ChooseImageDefaultsForMediaType(IMAPI_MEDIA_PHYSICAL_TYPE p_type);
    // Sectors of 2048 bytes the image may take; 0: no limit. Adding past it fails with
    // IMAPI_E_IMAGE_SIZE_LIMIT.
    HRESULT put_FreeMediaBlocks(LONG p_nBlocks);
    HRESULT get_FreeMediaBlocks(LONG* p_pnBlocks);
    HRESULT get_Root(std::shared_ptr<FsiDirectoryItem>* p_ppRoot);
    // Lays the image out; the image takes no more entries afterwards.
    HRESULT CreateResultImage(std::shared_ptr<FileSystemImageResult>* p_ppResult);

private:
    FileSystemImage() = default;
    std::shared_ptr<FileSystemImageState> m_pState;
};

} // namespace win
