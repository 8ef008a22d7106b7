#pragma once
// A disc image as the writer takes it: its length, then its bytes in order.

#include "win/core/Types.h"

#include <string>

namespace win::burn {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual ULONGLONG Size() = 0;
    // Fills up to p_nBytes; p_nRead 0 at the end. A failure carries its Win32 code and, in
    // p_strError, what failed (for an image: the path of the file that could not be read).
    virtual DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead,
                       std::wstring& p_strError) = 0;
};

} // namespace win::burn
