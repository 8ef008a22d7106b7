#pragma once
// The list of the machine's optical recorders (MsftDiscMaster2).

#include "win/burn/imapi/ImapiTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace win {

class DiscMaster2 {
public:
    // Stands for CoCreateInstance of the disc master.
    static HRESULT Create(std::shared_ptr<DiscMaster2>& p_pMaster);

    // VARIANT_TRUE when the machine has an optical drive.
    HRESULT get_IsSupportedEnvironment(VARIANT_BOOL* p_pbSupported);
    HRESULT get_Count(LONG* p_pnCount);
    // The unique id of the recorder at the index; E_INVALIDARG past the end.
    HRESULT get_Item(LONG p_nIndex, std::wstring* p_pstrUniqueId);

private:
    DiscMaster2() = default;
    std::vector<std::wstring> m_ids;
};

} // namespace win
