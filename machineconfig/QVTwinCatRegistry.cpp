/*
 * Reads the PLC runtime's registry values through the registry pool and checks type and size
 * before any bytes go into a fixed-size field. ReadRaw serves both Build and AmsNetId: an absent
 * value passes silently, an unreadable one is logged. ReadVersion stores its findings in the
 * members behind the getters, while the AmsNetId calls go to the registry each time and keep
 * nothing. TextOf and AmsNetIdOf only convert and touch no registry.
 */
#include "machineconfig/QVTwinCatRegistry.h"

#include "foundation/log/Log.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/registry/RegistryValues.h"
#include "machineconfig/AddressOctets.h"
#include "machineconfig/ErrorText.h"
#include "win/core/Errors.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The type travels with the bytes because the size alone cannot tell a DWORD from four bytes of
// another kind.
struct RawValue {
    win::DWORD dwType = 0;
    std::vector<win::BYTE> data;
};

// The value's type and bytes; none when the key or the value is missing (not reported) or
// cannot be read (logged).
std::optional<RawValue> ReadRaw(const std::wstring& p_strRoot, const std::wstring& p_strKey,
                                const wchar_t* p_pszName) {
    RawValue l_value;
    const win::LONG l_nError = QVRegistryPool::Instance().WithKey(
        p_strRoot, p_strKey, win::KEY_READ, [&](CRegistry& p_key) {
            // The first query passes no buffer and obtains the size; the second fetches the bytes.
            // The resize after it trims the data to the count that was really delivered, in case
            // the value changed between the two calls.
            win::DWORD l_cb = 0;
            if (!p_key.QueryValue(p_pszName, l_value.dwType, nullptr, l_cb)) return false;
            l_value.data.resize(l_cb);
            if (!p_key.QueryValue(p_pszName, l_value.dwType, l_value.data.data(), l_cb))
                return false;
            l_value.data.resize(l_cb);
            return true;
        });
    if (l_nError == 0) return l_value;
    // A PC without the runtime has no such key, so logging this code would record an error for an
    // ordinary state.
    if (l_nError != static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND))
        QV_LOG_ERROR(L"Cannot read " + p_strRoot + L"\\" + p_strKey + L" " + p_pszName + L": " +
                     cfg::Win32ErrorText(static_cast<win::DWORD>(l_nError)));
    return std::nullopt;
}

} // namespace

QVTwinCatRegistry::QVTwinCatRegistry() {
    ReadVersion();
}

QVTwinCatRegistry::~QVTwinCatRegistry() = default;

bool QVTwinCatRegistry::ReadVersion() {
    // Reset before reading, so a repeated call that fails cannot leave the build or runtime of an
    // earlier one.
    m_bInstalled = false;
    m_nBuild = 0;
    m_nRuntimeType = kRuntimeNone;
    const std::optional<RawValue> l_build = ReadRaw(m_strRoot, kSystemKey, L"Build");
    if (!l_build) return false;
    // The size check also protects the memcpy below, which takes four bytes whatever the vector
    // holds.
    if (l_build->dwType != win::REG_DWORD || l_build->data.size() != sizeof(win::DWORD)) {
        QV_LOG_ERROR(m_strRoot + L"\\" + kSystemKey + L" Build is of type " +
                     std::to_wstring(l_build->dwType) + L" with " +
                     std::to_wstring(l_build->data.size()) +
                     L" bytes, not a DWORD: TwinCAT taken as not installed");
        return false;
    }
    m_bInstalled = true;
    std::memcpy(&m_nBuild, l_build->data.data(), sizeof(win::DWORD));
    std::wstring l_strNc;
    // Only whether TcNc can be read as a string decides the type; its text is dropped.
    m_nRuntimeType =
        RegReadString(m_strRoot, kDriversKey, L"TcNc", l_strNc) ? kRuntimeNcPlc : kRuntimePlc;
    return true;
}

QVTwinCatRegistry::AmsNetId QVTwinCatRegistry::ReadAmsNetId() const {
    const std::optional<RawValue> l_value = ReadRaw(m_strRoot, kSystemKey, L"AmsNetId");
    // The braces zero all six bytes, which makes each early return below the all-zero id.
    AmsNetId l_id{};
    if (!l_value) return l_id;
    // The copy further down takes every byte of the value, so a longer one would run past the
    // six-byte array.
    if (l_value->dwType != win::REG_BINARY || l_value->data.size() != l_id.size()) {
        QV_LOG_ERROR(m_strRoot + L"\\" + kSystemKey + L" AmsNetId is of type " +
                     std::to_wstring(l_value->dwType) + L" with " +
                     std::to_wstring(l_value->data.size()) +
                     L" bytes, not 6 bytes of REG_BINARY: read as 0.0.0.0.0.0");
        return l_id;
    }
    std::copy(l_value->data.begin(), l_value->data.end(), l_id.begin());
    return l_id;
}

bool QVTwinCatRegistry::WriteAmsNetId(const AmsNetId& p_id) const {
    const std::vector<win::BYTE> l_data(p_id.begin(), p_id.end());
    // Changing keys under HKEY_LOCAL_MACHINE normally needs administrator's rights; a refusal
    // arrives here as a nonzero code.
    const win::LONG l_nError = QVRegistryPool::Instance().WithKey(
        m_strRoot, kSystemKey, win::KEY_ALL_ACCESS,
        [&](CRegistry& p_key) { return p_key.SetBinaryValue(L"AmsNetId", l_data) != 0; });
    if (l_nError == 0) return true;
    QV_LOG_ERROR(L"Cannot write " + m_strRoot + L"\\" + kSystemKey + L" AmsNetId: " +
                 cfg::Win32ErrorText(static_cast<win::DWORD>(l_nError)));
    return false;
}

std::wstring QVTwinCatRegistry::TextOf(const AmsNetId& p_id) {
    std::wstring l_strText;
    for (win::BYTE l_byte : p_id) {
        // The dot goes before each byte but the first: {192, 168, 1, 10, 1, 1} becomes
        // "192.168.1.10.1.1".
        if (!l_strText.empty()) l_strText += L'.';
        l_strText += std::to_wstring(static_cast<int>(l_byte));
    }
    return l_strText;
}

QVTwinCatRegistry::AmsNetId QVTwinCatRegistry::AmsNetIdOf(const std::wstring& p_strAddress) {
    const std::array<std::uint8_t, 4> l_octets = cfg::AddressOctets(p_strAddress);
    return {l_octets[0], l_octets[1], l_octets[2], l_octets[3], 1, 1};
}
