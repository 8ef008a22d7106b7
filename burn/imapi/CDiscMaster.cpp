/*
 * Wraps the IMAPI2 disc master: it creates the object, checks that the machine can burn, then
 * answers for the recorder count and the id at an index. Initialize comes first, as the two
 * queries work on the object it creates. A failed call leaves its HRESULT in m_hResult and a text
 * in m_strErrorMsg.
 */
#include "burn/imapi/CDiscMaster.h"

#include "burn/imapi/HResultText.h"

namespace burn {

bool CDiscMaster::Initialize() {
    m_hResult = win::DiscMaster2::Create(m_pDiscMaster);
    if (win::FAILED(m_hResult)) {
        m_strErrorMsg =
            FormatHResult(L"Unable to Initialize IDiscMaster2 - Error:0x%08x", m_hResult);
        return false;
    }
    win::VARIANT_BOOL l_bSupported = win::VARIANT_FALSE;
    m_hResult = m_pDiscMaster->get_IsSupportedEnvironment(&l_bSupported);
    if (win::FAILED(m_hResult)) {
        m_strErrorMsg = FormatHResult(
            L"IDiscMaster2->get_IsSupportedEnvironment failed! - Error:0x%08x", m_hResult);
        return false;
    }
    if (l_bSupported == win::VARIANT_FALSE) {
        m_strErrorMsg = L"There were no writable devices detected!";
        return false;
    }
    return true;
}

long CDiscMaster::GetTotalDevices() {
    win::LONG l_nCount = 0;
    // Without a disc master the answer is 0 and the error text stays as it was.
    if (!m_pDiscMaster) return 0;
    m_hResult = m_pDiscMaster->get_Count(&l_nCount);
    if (win::FAILED(m_hResult)) {
        m_strErrorMsg = FormatHResult(L"IDiscMaster2->get_Count failed! - Error:0x%08x", m_hResult);
        return 0;
    }
    return l_nCount;
}

// Indexes run from 0 to GetTotalDevices() - 1.
std::wstring CDiscMaster::GetDeviceUniqueId(long p_nIndex) {
    std::wstring l_strId;
    if (!m_pDiscMaster) return l_strId;
    m_hResult = m_pDiscMaster->get_Item(static_cast<win::LONG>(p_nIndex), &l_strId);
    if (win::FAILED(m_hResult)) {
        m_strErrorMsg = FormatHResult(L"IDiscMaster2->get_Item(%d) failed! - Error:0x%08x",
                                      p_nIndex, m_hResult);
        return std::wstring();
    }
    return l_strId;
}

} // namespace burn
