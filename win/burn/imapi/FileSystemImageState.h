#pragma once
// Inside the image classes: what an image and its folder items share.

#include "win/burn/ImageBuilder.h"
#include "win/burn/imapi/ImapiTypes.h"

#include <memory>
#include <mutex>

namespace win {

struct FileSystemImageState {
    std::mutex mutex;
    burn::ImageBuilder builder;
    FsiFileSystems systems =
        static_cast<FsiFileSystems>(FsiFileSystemISO9660 | FsiFileSystemJoliet);
    LONG nFreeMediaBlocks = 0;
    bool bResultMade = false;
    // The builder's failure as a result, with its description set.
    HRESULT Failure(DWORD p_dwError);
};

} // namespace win
