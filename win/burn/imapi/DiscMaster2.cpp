/*
 * Lists the unique ids of the machine's recorders by index. Create takes the list once, and the
 * getters answer from that copy, so a later change of drives shows only in a new object. An id
 * from get_Item is what DiscRecorder2::InitializeDiscRecorder takes.
 */
#include "win/burn/imapi/DiscMaster2.h"

#include "win/burn/Recorders.h"
#include "win/machine/Machine.h"

namespace win {

HRESULT DiscMaster2::Create(std::shared_ptr<DiscMaster2>& p_pMaster) {
    if (!machine::IsAttached()) return REGDB_E_CLASSNOTREG;
    p_pMaster.reset(new DiscMaster2);
    for (const burn::RecorderInfo& l_info : burn::ListRecorders())
        p_pMaster->m_ids.push_back(l_info.strUniqueId);
    return S_OK;
}

HRESULT DiscMaster2::get_IsSupportedEnvironment(VARIANT_BOOL* p_pbSupported) {
    if (!p_pbSupported) return E_POINTER;
    *p_pbSupported = m_ids.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT DiscMaster2::get_Count(LONG* p_pnCount) {
    if (!p_pnCount) return E_POINTER;
    *p_pnCount = static_cast<LONG>(m_ids.size());
    return S_OK;
}

// With two recorders, 0 and 1 are valid, while -1 and 2 give E_INVALIDARG and leave the output
// untouched.
HRESULT DiscMaster2::get_Item(LONG p_nIndex, std::wstring* p_pstrUniqueId) {
    if (!p_pstrUniqueId) return E_POINTER;
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= m_ids.size()) return E_INVALIDARG;
    *p_pstrUniqueId = m_ids[static_cast<size_t>(p_nIndex)];
    return S_OK;
}

} // namespace win
