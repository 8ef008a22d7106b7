#pragma once
// The process's handle table: kernel-style objects (files, searches, processes, events) are
// kept here and handed out as HANDLE values, so that a stale or foreign handle fails with
// ERROR_INVALID_HANDLE instead of touching freed memory.

#include "win/core/Types.h"

#include <memory>

namespace win {

class HandleObject {
public:
    virtual ~HandleObject() = default;
};

// Registers the object and returns its new handle.
HANDLE RegisterHandle(std::shared_ptr<HandleObject> p_pObject);

// The object behind the handle; null when the handle is unknown.
std::shared_ptr<HandleObject> LookupHandle(HANDLE p_hHandle);

template <typename T> std::shared_ptr<T> LookupHandleAs(HANDLE p_hHandle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(p_hHandle));
}

// Removes the handle from the table; the object lives on while other holders keep it.
bool ReleaseHandle(HANDLE p_hHandle);

// CloseHandle: ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandle(HANDLE p_hObject);

} // namespace win
