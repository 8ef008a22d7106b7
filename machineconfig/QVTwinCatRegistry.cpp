#include "machineconfig/QVTwinCatRegistry.h"

#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/registry/RegistryValues.h"
#include "machineconfig/AddressOctets.h"
#include "machineconfig/ErrorText.h"

#include <vector>

QVTwinCatRegistry::QVTwinCatRegistry() {
    ReadVersion();
}

QVTwinCatRegistry::~QVTwinCatRegistry() = default;

bool QVTwinCatRegistry::ReadVersion() {
    m_bInstalled = false;
    m_nBuild = 0;
    m_nRuntimeType = kRuntimeNone;
    win::DWORD l_dwBuild = 0;
    if (!RegReadDword(m_strRoot, kSystemKey, L"Build", l_dwBuild)) return false;
    m_bInstalled = true;
    m_nBuild = l_dwBuild;
    std::wstring l_strNc;
    m_nRuntimeType =
        RegReadString(m_strRoot, kDriversKey, L"TcNc", l_strNc) ? kRuntimeNcPlc : kRuntimePlc;
    return true;
}

bool QVTwinCatRegistry::WriteAmsNetId(const AmsNetId& p_id) const {
    const std::vector<win::BYTE> l_data(p_id.begin(), p_id.end());
    const win::LONG l_nError = QVRegistryPool::Instance().WithKey(
        m_strRoot, kSystemKey, win::KEY_ALL_ACCESS,
        [&](CRegistry& p_key) { return p_key.SetBinaryValue(L"AmsNetId", l_data) != 0; });
    if (l_nError == 0) return true;
    QV_LOG_ERROR(L"Cannot write " + m_strRoot + L"\\" + kSystemKey + L" AmsNetId: " +
                 cfg::Win32ErrorText(static_cast<win::DWORD>(l_nError)));
    return false;
}

QVTwinCatRegistry::AmsNetId QVTwinCatRegistry::AmsNetIdOf(const std::wstring& p_strAddress) {
    const std::array<std::uint8_t, 4> l_octets = cfg::AddressOctets(p_strAddress);
    return {l_octets[0], l_octets[1], l_octets[2], l_octets[3], 1, 1};
}
