/*
 * Ties an object to one optical recorder and hands out its description and exclusive use.
 * InitializeDiscRecorder must succeed first: until then the getters and the access calls return
 * E_IMAPI_RECORDER_REQUIRED. The description is filled in at that point and later served from
 * m_info. m_bExclusive remembers whether this object took the drive, so that release happens
 * through the call or, failing that, in the destructor.
 */
#include "win/burn/imapi/DiscRecorder2.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"

namespace win {

HRESULT DiscRecorder2::Create(std::shared_ptr<DiscRecorder2>& p_pRecorder) {
    if (!machine::IsAttached()) return REGDB_E_CLASSNOTREG;
    p_pRecorder.reset(new DiscRecorder2);
    return S_OK;
}

DiscRecorder2::~DiscRecorder2() {
    // A client that drops the object without releasing must not leave the drive locked.
    if (m_bExclusive) burn::ReleaseExclusive(m_info.cLetter);
}

// An object is bound once: after success a second call gives E_UNEXPECTED, even for the same id.
// After a failure the flag is still false, so another id may be tried.
HRESULT DiscRecorder2::InitializeDiscRecorder(const std::wstring& p_strUniqueId) {
    if (m_bInitialized) return E_UNEXPECTED;
    if (burn::FindRecorderById(p_strUniqueId, m_info) != ERROR_SUCCESS) return E_INVALIDARG;
    m_bInitialized = true;
    return S_OK;
}

HRESULT DiscRecorder2::get_ActiveDiscRecorder(std::wstring* p_pstrUniqueId) {
    if (!p_pstrUniqueId) return E_POINTER;
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    *p_pstrUniqueId = m_info.strUniqueId;
    return S_OK;
}

HRESULT DiscRecorder2::get_VendorId(std::wstring* p_pstr) {
    if (!p_pstr) return E_POINTER;
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    *p_pstr = m_info.strVendor;
    return S_OK;
}

HRESULT DiscRecorder2::get_ProductId(std::wstring* p_pstr) {
    if (!p_pstr) return E_POINTER;
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    *p_pstr = m_info.strProduct;
    return S_OK;
}

HRESULT DiscRecorder2::get_ProductRevision(std::wstring* p_pstr) {
    if (!p_pstr) return E_POINTER;
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    *p_pstr = m_info.strRevision;
    return S_OK;
}

HRESULT DiscRecorder2::get_VolumePathNames(std::vector<std::wstring>* p_pNames) {
    if (!p_pNames) return E_POINTER;
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    *p_pNames = {m_info.VolumePath()};
    return S_OK;
}

HRESULT DiscRecorder2::AcquireExclusiveAccess(VARIANT_BOOL p_bForce,
                                              const std::wstring& p_strClientName) {
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    if (p_strClientName.empty()) return E_INVALIDARG;
    // A forced call first ends the present hold, since AcquireExclusive would otherwise meet it
    // and report busy.
    if (p_bForce) burn::ReleaseExclusive(m_info.cLetter);
    if (burn::AcquireExclusive(m_info.cLetter, p_strClientName) != ERROR_SUCCESS)
        return E_IMAPI_RECORDER_MEDIA_BUSY;
    m_bExclusive = true;
    return S_OK;
}

HRESULT DiscRecorder2::ReleaseExclusiveAccess() {
    if (!m_bInitialized) return E_IMAPI_RECORDER_REQUIRED;
    if (!m_bExclusive) return S_FALSE;
    // With the flag cleared, the destructor does not release again and end a hold that another
    // client has taken since.
    m_bExclusive = false;
    burn::ReleaseExclusive(m_info.cLetter);
    return S_OK;
}

} // namespace win
