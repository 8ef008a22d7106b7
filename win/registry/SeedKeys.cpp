/*
 * Writes the computer name and the network adapter settings into the registry where they are
 * missing. Both entry points run inside the transaction that opens the store, so they use the
 * store they are given and neither begin nor commit one. Each looks first at what is stored and
 * leaves it alone if it is there, which lets them run at each opening without undoing later
 * changes. The first error is returned at once, and the caller then rolls back the whole opening.
 */
#include "win/registry/SeedKeys.h"

#include "win/machine/ComputerName.h"
#include "win/net/Adapters.h"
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
    // CreatePath has set p_nKey by now, whether the key is new or old, so a new key simply has no
    // such row.
    auto l_stmt = p_store.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    l_stmt.Bind(1, p_nKey).BindText(2, Fold(machine::kComputerNameValue));
    p_strName.clear();
    // A value of another type counts as no name, and SeedComputerName then writes over it.
    if (l_stmt.Step() && l_stmt.Int(0) == REG_SZ) {
        size_t l_nSize = 0;
        const BYTE* l_pData = l_stmt.Blob(1, l_nSize);
        // Whole characters only: bytes left over at the end of a damaged value are dropped.
        std::wstring l_str(l_nSize / sizeof(wchar_t), L'\0');
        if (l_pData && !l_str.empty())
            std::memcpy(&l_str[0], l_pData, l_str.size() * sizeof(wchar_t));
        // Stored text normally carries its terminator, so "PC1" is read as 4 characters and cut to
        // 3 here. Data without one ends at the string's own.
        p_strName = l_str.c_str(); // up to the terminator
    }
    // Returns 0 for a missing value but the code for a failed read, so that an error is not taken
    // for an absent name and answered by writing one.
    return l_stmt.Run();
}

DWORD MakeKey(RegistryStore& p_store, const std::wstring& p_strKey, KeyId& p_nKey) {
    std::vector<std::wstring> l_elements;
    if (DWORD l_dw = SplitSubKey(p_strKey.c_str(), l_elements)) return l_dw;
    return CreatePath(p_store, kLocalMachineId, l_elements, L"", p_nKey, nullptr);
}

DWORD PutString(RegistryStore& p_store, KeyId p_nKey, const wchar_t* p_pszName,
                const std::wstring& p_str) {
    // The size is in bytes and counts the terminator, which is stored with the text.
    return PutValue(p_store, p_nKey, p_pszName, REG_SZ, p_str.c_str(),
                    (p_str.size() + 1) * sizeof(wchar_t));
}

DWORD PutStrings(RegistryStore& p_store, KeyId p_nKey, const wchar_t* p_pszName,
                 const std::vector<std::wstring>& p_strings) {
    std::wstring l_data;
    for (const auto& l_str : p_strings) l_data += l_str + L'\0';
    l_data += L'\0';
    return PutValue(p_store, p_nKey, p_pszName, REG_MULTI_SZ, l_data.data(),
                    l_data.size() * sizeof(wchar_t));
}

// The TCP/IP values of one adapter key: a DHCP adapter has 0.0.0.0 as its static address.
DWORD PutTcpip(RegistryStore& p_store, const std::wstring& p_strKey,
               const net::MachineAdapter& p_adapter) {
    KeyId l_nKey = 0;
    if (DWORD l_dw = MakeKey(p_store, p_strKey, l_nKey)) return l_dw;
    // REG_DWORD data is a whole DWORD, so the flag is widened before its bytes are stored.
    const DWORD l_dwDhcp = p_adapter.bDhcp ? 1 : 0;
    if (DWORD l_dw =
            PutValue(p_store, l_nKey, L"EnableDHCP", REG_DWORD, &l_dwDhcp, sizeof l_dwDhcp))
        return l_dw;
    // A static adapter without an address gets neither IPAddress nor SubnetMask. The gateway list
    // is written in either case, even when empty.
    if (p_adapter.bDhcp || !p_adapter.strAddress.empty()) {
        const std::wstring l_strAddress = p_adapter.bDhcp ? L"0.0.0.0" : p_adapter.strAddress;
        const std::wstring l_strMask = p_adapter.bDhcp ? L"0.0.0.0" : p_adapter.strMask;
        if (DWORD l_dw = PutStrings(p_store, l_nKey, L"IPAddress", {l_strAddress})) return l_dw;
        if (DWORD l_dw = PutStrings(p_store, l_nKey, L"SubnetMask", {l_strMask})) return l_dw;
    }
    return PutStrings(p_store, l_nKey, L"DefaultGateway", p_adapter.gateways);
}

DWORD SeedAdapter(RegistryStore& p_store, const net::MachineAdapter& p_adapter) {
    // The same TCP/IP values go under two keys, so a change to PutTcpip reaches both.
    if (DWORD l_dw = PutTcpip(p_store, net::AdapterTcpipKey(p_adapter.strName), p_adapter))
        return l_dw;
    if (DWORD l_dw = PutTcpip(p_store, net::InterfaceKey(p_adapter.strName), p_adapter))
        return l_dw;
    KeyId l_nKey = 0;
    if (DWORD l_dw = MakeKey(p_store, net::ConnectionKey(p_adapter.strName), l_nKey)) return l_dw;
    if (!p_adapter.strConnection.empty())
        if (DWORD l_dw = PutString(p_store, l_nKey, L"Name", p_adapter.strConnection)) return l_dw;
    if (DWORD l_dw = MakeKey(p_store, net::NetworkCardKey(p_adapter.nNumber), l_nKey)) return l_dw;
    // Number 1 and the description "Ethernet" give "[1] Ethernet".
    const std::wstring l_strTitle =
        L"[" + std::to_wstring(p_adapter.nNumber) + L"] " + p_adapter.strDescription;
    if (DWORD l_dw = PutString(p_store, l_nKey, L"Title", l_strTitle)) return l_dw;
    if (DWORD l_dw = PutString(p_store, l_nKey, L"Description", p_adapter.strDescription))
        return l_dw;
    return PutString(p_store, l_nKey, L"ServiceName", p_adapter.strName);
}

DWORD PutName(RegistryStore& p_store, KeyId p_nKey, const std::wstring& p_strName) {
    return PutValue(p_store, p_nKey, machine::kComputerNameValue, REG_SZ, p_strName.c_str(),
                    (p_strName.size() + 1) * sizeof(wchar_t));
}

} // namespace

// The first key holds the configured name, the volatile second one the name in use. A later change
// to the first does not touch the second while that has a name, so the two may differ until the
// volatile key is made anew.
DWORD SeedComputerName(RegistryStore& p_store) {
    KeyId l_nPending = 0;
    std::wstring l_strPending;
    if (DWORD l_dw =
            OpenNameKey(p_store, machine::kComputerNameKey, false, l_nPending, l_strPending))
        return l_dw;
    // An empty stored name is treated like a missing one.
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
    // The name in use is cut to the length limit, while the configured name stays whole. With
    // Windows' limit of 15, a name of 20 characters keeps its first 15.
    return PutName(p_store, l_nActive, l_strPending.substr(0, MAX_COMPUTERNAME_LENGTH));
}

} // namespace win::registry

namespace win::registry {

DWORD SeedNetworkAdapters(RegistryStore& p_store) {
    for (const auto& l_adapter : net::MachineAdapters()) {
        std::vector<std::wstring> l_elements;
        if (DWORD l_dw = SplitSubKey(net::AdapterServiceKey(l_adapter.strName).c_str(), l_elements))
            return l_dw;
        KeyId l_nKey = 0;
        // The service key marks an adapter as already seeded. If SeedAdapter's keys no longer
        // brought it into being, the settings would be written again at each opening, over changes
        // made since.
        const DWORD l_dwFound = WalkPath(p_store, kLocalMachineId, l_elements, l_nKey);
        if (l_dwFound == ERROR_SUCCESS) continue; // the registry holds the adapter's settings
        // Only a clear "not found" leads to seeding; after another error it is unknown whether
        // settings exist.
        if (l_dwFound != ERROR_FILE_NOT_FOUND) return l_dwFound;
        if (DWORD l_dw = SeedAdapter(p_store, l_adapter)) return l_dw;
    }
    return ERROR_SUCCESS;
}

} // namespace win::registry
