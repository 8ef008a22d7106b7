#pragma once
// One optical recorder (MsftDiscRecorder2), chosen by its unique id from the disc master.

#include "win/burn/Recorders.h"
#include "win/burn/imapi/ImapiTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace win {

class DiscRecorder2 {
public:
    static HRESULT Create(std::shared_ptr<DiscRecorder2>& p_pRecorder);
    ~DiscRecorder2();

    // E_INVALIDARG for an id no recorder has.
    HRESULT InitializeDiscRecorder(const std::wstring& p_strUniqueId);
    HRESULT get_ActiveDiscRecorder(std::wstring* p_pstrUniqueId);
    HRESULT get_VendorId(std::wstring* p_pstr);
    HRESULT get_ProductId(std::wstring* p_pstr);
    HRESULT get_ProductRevision(std::wstring* p_pstr);
    // The drive roots of the recorder ("F:\").
    HRESULT get_VolumePathNames(std::vector<std::wstring>* p_pNames);
    // E_IMAPI_RECORDER_MEDIA_BUSY while another client holds it (p_bForce takes it anyway).
    HRESULT AcquireExclusiveAccess(VARIANT_BOOL p_bForce, const std::wstring& p_strClientName);
    HRESULT ReleaseExclusiveAccess();

    // Ours: the recorder's description, valid once initialised.
    const burn::RecorderInfo& Info() const { return m_info; }
    bool IsInitialized() const { return m_bInitialized; }

private:
    DiscRecorder2() = default;
    burn::RecorderInfo m_info;
    bool m_bInitialized = false;
    bool m_bExclusive = false;
};

} // namespace win
