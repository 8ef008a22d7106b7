/*
 * Hands out the current action by a plain cast, so the writer's action numbers must match
 * IMAPI_FORMAT2_DATA_WRITE_ACTION.
 */
#include "win/burn/imapi/DiscFormat2DataEventArgs.h"

namespace win {

HRESULT
DiscFormat2DataEventArgs::get_CurrentAction(IMAPI_FORMAT2_DATA_WRITE_ACTION* p_pAction) const {
    if (!p_pAction) return E_POINTER;
    *p_pAction = static_cast<IMAPI_FORMAT2_DATA_WRITE_ACTION>(m_progress.action);
    return S_OK;
}

} // namespace win
