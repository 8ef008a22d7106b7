#pragma once
// The bytes of one file of a disc image, read when the image is written (not when it is
// built), so that an image of any size costs no memory.

#include "win/core/Types.h"

#include <string>

namespace win::burn {

class DataSource {
public:
    virtual ~DataSource() = default;
    // Win32 codes. Open may be called again after Close (an image can be read twice).
    virtual DWORD Open() = 0;
    // Fills up to p_nBytes, fewer only at the end; p_nRead 0 means the end.
    virtual DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead) = 0;
    virtual void Close() = 0;
    // The length the image reserves for the file; fixed once the file is added.
    virtual ULONGLONG Size() const = 0;
    // What a failure names: the file's path.
    virtual std::wstring Describe() const = 0;
};

} // namespace win::burn
