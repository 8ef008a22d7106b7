#include "win/registry/SeedKeys.h"

#include "win/machine/ComputerName.h"
#include "win/registry/RegistryInternal.h"

#include <cstring>
#include <vector>

namespace win::registry {

namespace {

// The key made where it is missing, and its string value "ComputerName" when it has one.
DWORD OpenNameKey(RegistryStore& p_store, const wchar_t* p_pszKey, bool p_bVolatile, KeyId& p_nKey,
                  std::wstring& p_strName) {
    std::vector<std::wstring> l_elements;
    if (DWORD l_dw = SplitSubKey(p_pszKey, l_elements)) return l_dw;
    if (DWORD l_dw =
            CreatePath(p_store, kLocalMachineId, l_elements, L"", p_nKey, nullptr, p_bVolatile))
        return l_dw;
    auto l_stmt = p_store.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    l_stmt.Bind(1, p_nKey).BindText(2, Fold(machine::kComputerNameValue));
    p_strName.clear();
    if (l_stmt.Step() && l_stmt.Int(0) == REG_SZ) {
        size_t l_nSize = 0;
        const BYTE* l_pData = l_stmt.Blob(1, l_nSize);
        std::wstring l_str(l_nSize / sizeof(wchar_t), L'\0');
        if (l_pData && !l_str.empty())
            std::memcpy(&l_str[0], l_pData, l_str.size() * sizeof(wchar_t));
        p_strName = l_str.c_str(); // up to the terminator
    }
    return l_stmt.Run();
}

DWORD PutName(RegistryStore& p_store, KeyId p_nKey, const std::wstring& p_strName) {
    return PutValue(p_store, p_nKey, machine::kComputerNameValue, REG_SZ, p_strName.c_str(),
                    (p_strName.size() + 1) * sizeof(wchar_t));
}

} // namespace

DWORD SeedComputerName(RegistryStore& p_store) {
    KeyId l_nPending = 0;
    std::wstring l_strPending;
    if (DWORD l_dw =
            OpenNameKey(p_store, machine::kComputerNameKey, false, l_nPending, l_strPending))
        return l_dw;
    if (l_strPending.empty()) {
        l_strPending = machine::ConfiguredComputerName();
        if (DWORD l_dw = PutName(p_store, l_nPending, l_strPending)) return l_dw;
    }
    KeyId l_nActive = 0;
    std::wstring l_strActive;
    if (DWORD l_dw =
            OpenNameKey(p_store, machine::kActiveComputerNameKey, true, l_nActive, l_strActive))
        return l_dw;
    if (!l_strActive.empty()) return ERROR_SUCCESS;
    return PutName(p_store, l_nActive, l_strPending.substr(0, MAX_COMPUTERNAME_LENGTH));
}

} // namespace win::registry
