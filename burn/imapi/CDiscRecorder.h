#pragma once
// One recorder as the IMAPI2 burner uses it.

#include "win/burn/imapi/DiscRecorder2.h"

#include <memory>
#include <string>
#include <vector>

namespace burn {

class CDiscRecorder {
public:
    // Makes the recorder object and opens the recorder with the id; false when either fails.
    bool Initialize(const std::wstring& p_strUniqueId);
    // The first of the recorder's drive roots ("F:\"), empty when it has none.
    std::wstring GetVolumePath() const;
    bool AcquireExclusiveAccess(const std::wstring& p_strClientName);
    win::HRESULT ReleaseExclusiveAccess();
    const std::shared_ptr<win::DiscRecorder2>& GetInterface() const { return m_pRecorder; }
    const std::wstring& GetUniqueId() const { return m_strUniqueId; }

private:
    std::shared_ptr<win::DiscRecorder2> m_pRecorder;
    std::vector<std::wstring> m_volumePathNames;
    win::HRESULT m_hResult = win::S_OK;
    std::wstring m_strUniqueId;
};

} // namespace burn
