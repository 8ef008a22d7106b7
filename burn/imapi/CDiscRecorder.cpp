/*
 * Opens one IMAPI2 recorder by its unique id, keeps its volume paths and takes or gives back
 * exclusive access to it. Initialize must succeed before the access calls are of use.
 */
#include "burn/imapi/CDiscRecorder.h"

namespace burn {

bool CDiscRecorder::Initialize(const std::wstring& p_strUniqueId) {
    m_strUniqueId = p_strUniqueId;
    m_hResult = win::DiscRecorder2::Create(m_pRecorder);
    if (win::FAILED(m_hResult)) return false;
    m_hResult = m_pRecorder->InitializeDiscRecorder(p_strUniqueId);
    if (win::FAILED(m_hResult)) return false;
    // The result is not checked: a recorder without paths still opens, and GetVolumePath then
    // returns an empty string.
    m_pRecorder->get_VolumePathNames(&m_volumePathNames);
    return true;
}

std::wstring CDiscRecorder::GetVolumePath() const {
    return m_volumePathNames.empty() ? std::wstring() : m_volumePathNames.front();
}

bool CDiscRecorder::AcquireExclusiveAccess(const std::wstring& p_strClientName) {
    if (!m_pRecorder) return false;
    m_hResult = m_pRecorder->AcquireExclusiveAccess(win::VARIANT_FALSE, p_strClientName);
    return win::SUCCEEDED(m_hResult);
}

win::HRESULT CDiscRecorder::ReleaseExclusiveAccess() {
    if (!m_pRecorder) return win::E_POINTER;
    m_hResult = m_pRecorder->ReleaseExclusiveAccess();
    return m_hResult;
}

} // namespace burn
