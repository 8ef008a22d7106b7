#include "win/core/Handles.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"

#include <mutex>
#include <unordered_map>

namespace win {

namespace {

struct HandleTable {
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<HandleObject>> m_objects;
    // Handle values are multiples of 4 as on Windows, and never reused within a run, so a
    // closed handle cannot alias a newer object.
    std::uintptr_t m_nNext = 0x100;
};

HandleTable& Table() {
    static HandleTable* s_pTable =
        new HandleTable; // outlives static destructors that close handles
    return *s_pTable;
}

} // namespace

HANDLE RegisterHandle(std::shared_ptr<HandleObject> p_pObject) {
    auto& l_table = Table();
    std::lock_guard<std::mutex> l_lock(l_table.m_mutex);
    std::uintptr_t l_nValue = l_table.m_nNext;
    l_table.m_nNext += 4;
    l_table.m_objects.emplace(l_nValue, std::move(p_pObject));
    return reinterpret_cast<HANDLE>(l_nValue);
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE p_hHandle) {
    auto& l_table = Table();
    std::lock_guard<std::mutex> l_lock(l_table.m_mutex);
    auto l_it = l_table.m_objects.find(reinterpret_cast<std::uintptr_t>(p_hHandle));
    if (l_it == l_table.m_objects.end()) return nullptr;
    return l_it->second;
}

bool ReleaseHandle(HANDLE p_hHandle) {
    std::shared_ptr<HandleObject> l_pObject; // destroyed outside the lock
    auto& l_table = Table();
    std::lock_guard<std::mutex> l_lock(l_table.m_mutex);
    auto l_it = l_table.m_objects.find(reinterpret_cast<std::uintptr_t>(p_hHandle));
    if (l_it == l_table.m_objects.end()) return false;
    l_pObject = std::move(l_it->second);
    l_table.m_objects.erase(l_it);
    return true;
}

BOOL CloseHandle(HANDLE p_hObject) {
    std::shared_ptr<HandleObject> l_pObject = LookupHandle(p_hObject);
    if (!l_pObject || !ReleaseHandle(p_hObject)) return Fail(ERROR_INVALID_HANDLE, FALSE);
    l_pObject.reset();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
