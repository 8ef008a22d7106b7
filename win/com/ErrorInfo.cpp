/*
 * Holds one error description per thread, which reading hands over and removes, so a second read
 * in a row answers S_FALSE.
 */
#include "win/com/ErrorInfo.h"

namespace win {

namespace {
thread_local std::wstring t_strDescription;
}

void SetErrorDescription(const std::wstring& p_strDescription) {
    t_strDescription = p_strDescription;
}

HRESULT GetErrorDescription(std::wstring* p_pstrDescription) {
    if (!p_pstrDescription) return E_POINTER;
    // The swap leaves the caller's old text in the slot, so the clear has to follow.
    p_pstrDescription->swap(t_strDescription);
    t_strDescription.clear();
    return p_pstrDescription->empty() ? S_FALSE : S_OK;
}

} // namespace win
