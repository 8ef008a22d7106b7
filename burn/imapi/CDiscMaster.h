#pragma once
// The machine's list of recorders, used briefly to find the one to burn with.

#include "win/burn/imapi/DiscMaster2.h"

#include <memory>
#include <string>

namespace burn {

class CDiscMaster {
public:
    // False with the error text set when the list cannot be had or holds no writable device.
    bool Initialize();
    // 0 when the count cannot be read (the error text says so).
    long GetTotalDevices();
    // Empty when the id cannot be read (the error text says so).
    std::wstring GetDeviceUniqueId(long p_nIndex);
    const std::wstring& GetErrorMessage() const { return m_strErrorMsg; }

private:
    std::shared_ptr<win::DiscMaster2> m_pDiscMaster;
    win::HRESULT m_hResult = win::S_OK;
    std::wstring m_strErrorMsg;
};

} // namespace burn
