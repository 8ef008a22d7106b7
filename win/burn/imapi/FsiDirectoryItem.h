#pragma once
// A folder of a file-system image, to which files, folders and whole trees are added.

#include "win/burn/imapi/ImapiTypes.h"
#include "win/com/Stream.h"

#include <memory>
#include <string>

namespace win {

struct FileSystemImageState;

class FsiDirectoryItem {
public:
    FsiDirectoryItem(std::shared_ptr<FileSystemImageState> p_pState, std::wstring p_strPath);

    // The image path of the folder, "\" for the root.
    HRESULT get_FullPath(std::wstring* p_pstrPath);
    // p_strPath is relative to this folder ("name" or "sub\name"); the stream's data go on
    // the disc when the image is written.
    HRESULT AddFile(const std::wstring& p_strPath, std::shared_ptr<IStream> p_pStream);
    HRESULT AddDirectory(const std::wstring& p_strPath);
    // Adds the machine's folder with everything below it; with p_bIncludeBaseDirectory under
    // its own name, else its contents. A file that cannot be read fails the call, naming it.
    HRESULT AddTree(const std::wstring& p_strSourceDirectory, VARIANT_BOOL p_bIncludeBaseDirectory);

private:
    std::shared_ptr<FileSystemImageState> m_pState;
    std::wstring m_strPath;
};

} // namespace win
