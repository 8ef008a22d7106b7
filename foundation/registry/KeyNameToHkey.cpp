/*
 * Turns a root name into its predefined handle by exact comparison, the reverse of
 * CRegistry::RootNameOf over the same seven roots.
 */
#include "foundation/registry/KeyNameToHkey.h"

win::HKEY KeyNameToHkey(const std::wstring& p_strRootName) {
    struct Root {
        const wchar_t* pszName;
        win::HKEY hKey;
    };
    const Root l_roots[] = {
        {L"HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
        {L"HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
        {L"HKEY_PERFORMANCE_DATA", win::HKEY_PERFORMANCE_DATA},
        {L"HKEY_USERS", win::HKEY_USERS},
        {L"HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
        {L"HKEY_CURRENT_CONFIG", win::HKEY_CURRENT_CONFIG},
        {L"HKEY_DYN_DATA", win::HKEY_DYN_DATA},
    };
    for (const auto& l_root : l_roots)
        if (p_strRootName == l_root.pszName) return l_root.hKey;
    // Null rather than a default root, so a misspelt name cannot lead a caller into a different
    // hive.
    return nullptr;
}
