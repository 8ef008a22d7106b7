/*
 * Wraps the Win32 registry calls around two handles, a root and one key below it. Connect sets the
 * root and drops the open key; Open and Create then replace that key. Value, enumeration and
 * security calls act on the key, so they need a successful Open or Create first, while loading,
 * unloading and replacing hives act on the root. Outcomes pass through Result, which stores the
 * code for GetErrorCode, so the code must be read before the next call overwrites it. The typed
 * writers convert their argument to bytes and meet in the SetValue that takes a type and a size.
 */
#include "foundation/registry/CRegistry.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/machine/System.h"
#include "win/process/Threads.h"
#include "win/registry/Registry.h"
#include "win/security/Token.h"

#include <cstring>

using namespace win;

namespace {

constexpr DWORD kNameChars = 2048; // names of up to 2047 characters

// Enables one privilege of the process token; the call that needs it reports a refusal.
void EnablePrivilege(const wchar_t* p_pszName) {
    HANDLE l_hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &l_hToken))
        return;
    TOKEN_PRIVILEGES l_tp;
    // One entry fits the array TOKEN_PRIVILEGES declares, so no larger buffer is needed.
    l_tp.PrivilegeCount = 1;
    l_tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The adjustment runs only once the lookup has filled Luid. AdjustTokenPrivileges can return
    // success without granting the privilege, so its result would prove nothing here. A privilege
    // that is granted stays enabled for the process after the call.
    if (LookupPrivilegeValue(nullptr, p_pszName, &l_tp.Privileges[0].Luid))
        AdjustTokenPrivileges(l_hToken, FALSE, &l_tp, 0, nullptr, nullptr);
    CloseHandle(l_hToken);
}

// The strings of a REG_MULTI_SZ, up to the empty one that ends the list.
std::vector<std::wstring> SplitMultiString(const std::vector<BYTE>& p_data) {
    std::vector<std::wstring> l_strings;
    // Counts whole characters, so an odd last byte is dropped: 7 bytes give 3 characters.
    const size_t l_nChars = p_data.size() / sizeof(wchar_t);
    std::wstring l_all(l_nChars, L'\0');
    if (l_nChars) std::memcpy(&l_all[0], p_data.data(), l_nChars * sizeof(wchar_t));
    size_t l_nAt = 0;
    // For the characters a, NUL, b, c, NUL, NUL the first pass takes "a" and moves to 2, the
    // second takes "bc" and moves to 5, and the third finds a NUL right at 5, an empty string, and
    // stops.
    while (l_nAt < l_all.size()) {
        size_t l_nEnd = l_all.find(L'\0', l_nAt);
        if (l_nEnd == std::wstring::npos) l_nEnd = l_all.size(); // a list without terminator
        if (l_nEnd == l_nAt) break;
        l_strings.push_back(l_all.substr(l_nAt, l_nEnd - l_nAt));
        l_nAt = l_nEnd + 1;
    }
    return l_strings;
}

} // namespace

CRegistry::CRegistry() = default;

CRegistry::~CRegistry() {
    // In a destructor the virtual call reaches this class's Close, not an override in a derived
    // class.
    Close();
}

// Compares handle values, so it recognises the predefined constants but not the handle
// RegConnectRegistry returns for one of them.
std::wstring CRegistry::RootNameOf(HKEY p_hRoot) {
    struct Root {
        HKEY hKey;
        const wchar_t* pszName;
    };
    const Root l_roots[] = {
        {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},
        {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},
        {HKEY_USERS, L"HKEY_USERS"},
        {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
        {HKEY_PERFORMANCE_DATA, L"HKEY_PERFORMANCE_DATA"},
        {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"},
        {HKEY_DYN_DATA, L"HKEY_DYN_DATA"},
    };
    for (const auto& l_root : l_roots)
        if (l_root.hKey == p_hRoot) return l_root.pszName;
    return L"Unknown";
}

BOOL CRegistry::Result(LONG p_nError) {
    m_nError = p_nError;
    return p_nError == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CRegistry::CloseKey() {
    if (!m_hKey) return TRUE;
    LONG l_n = RegCloseKey(m_hKey);
    // Cleared whatever RegCloseKey answered, so that the same handle is not closed a second time.
    m_hKey = nullptr;
    return Result(l_n);
}

BOOL CRegistry::Close() {
    // The key goes before the root it was opened from. Its result is kept aside because closing
    // the root stores a new one.
    BOOL l_bKey = CloseKey();
    if (!m_hRootKey) return l_bKey;
    if (!Result(RegCloseKey(m_hRootKey))) return FALSE;
    m_hRootKey = nullptr;
    return l_bKey;
}

BOOL CRegistry::Connect(HKEY p_hRoot, const wchar_t* p_pszComputerName) {
    Close(); // a second connect must not leak the first root
    const bool l_bNamed = p_pszComputerName && *p_pszComputerName;
    // The name comes from the predefined constant the caller passed, since the connected handle
    // can no longer be matched to a name. Both names are set even when connecting then fails.
    m_strRootName = RootNameOf(p_hRoot);
    m_strComputerName = l_bNamed ? std::wstring(p_pszComputerName) : sys::ComputerName();
    if (p_hRoot == HKEY_CLASSES_ROOT || p_hRoot == HKEY_CURRENT_USER) {
        // Per-user roots cannot be reached on another computer; locally they serve as they are.
        if (l_bNamed) return Result(ERROR_INVALID_HANDLE);
        // The predefined handle itself becomes the root, and Close later hands it to RegCloseKey
        // as it does a connected one.
        m_hRootKey = p_hRoot;
        return Result(ERROR_SUCCESS);
    }
    // Connecting into a local handle keeps m_hRootKey unchanged unless the call succeeds. An empty
    // computer name counts as none and connects to this computer.
    HKEY l_hRoot = nullptr;
    if (!Result(RegConnectRegistry(l_bNamed ? p_pszComputerName : nullptr, p_hRoot, &l_hRoot)))
        return FALSE;
    m_hRootKey = l_hRoot;
    return TRUE;
}

BOOL CRegistry::Create(const wchar_t* p_pszSubkey, const wchar_t* p_pszClass, DWORD p_dwOptions,
                       REGSAM p_access, SECURITY_ATTRIBUTES* p_pSecurity, DWORD* p_pdwDisposition) {
    if (!p_pszSubkey) return Result(ERROR_INVALID_PARAMETER);
    // The handle must be released before RegCreateKeyEx writes a new one into m_hKey, or the old
    // one would leak. After a failure the earlier key is therefore no longer open.
    CloseKey();
    DWORD l_dwDisposition = 0;
    if (!Result(RegCreateKeyEx(m_hRootKey, p_pszSubkey, 0, p_pszClass ? p_pszClass : L"",
                               p_dwOptions, p_access, p_pSecurity, &m_hKey, &l_dwDisposition)))
        return FALSE;
    // The disposition tells a new key from one that was already there; both count as success.
    // Unlike Open, this does not call QueryInfo, so the counts are not refreshed.
    m_strKeyName = p_pszSubkey;
    if (p_pdwDisposition) *p_pdwDisposition = l_dwDisposition;
    return TRUE;
}

BOOL CRegistry::DeleteKey(const wchar_t* p_pszSubkey) {
    if (!p_pszSubkey) return Result(ERROR_INVALID_PARAMETER);
    const std::wstring l_strSubkey = p_pszSubkey;
    // Without a backslash this is npos, and npos + 1 wraps to 0. That equals the size only for an
    // empty string, so the test below does not refuse a plain name such as "A".
    const size_t l_nSlash = l_strSubkey.find_last_of(L'\\');
    // An empty last element would name the parent itself and delete its whole tree.
    if (l_strSubkey.empty() || l_nSlash + 1 == l_strSubkey.size())
        return Result(ERROR_INVALID_PARAMETER);
    if (l_nSlash == std::wstring::npos)
        return Result(RegDeleteTree(m_hKey ? m_hKey : m_hRootKey, p_pszSubkey));
    // "A\B\C" has its last backslash at 3, so "A\B" is opened and "C" is deleted below it. The
    // path counts from the root even while a key is open, whereas a single element counts from
    // that open key.
    HKEY l_hParent = nullptr;
    if (!Result(RegOpenKeyEx(m_hRootKey, l_strSubkey.substr(0, l_nSlash).c_str(), 0, KEY_ALL_ACCESS,
                             &l_hParent)))
        return FALSE;
    LONG l_n = RegDeleteTree(l_hParent, l_strSubkey.substr(l_nSlash + 1).c_str());
    // Closed before the result is judged, so the parent handle is released on success and on
    // failure alike; the stored code is that of the deletion.
    RegCloseKey(l_hParent);
    return Result(l_n);
}

BOOL CRegistry::DeleteValue(const wchar_t* p_pszName) {
    // Win32 accepts null for a key's default value, but this class refuses it; an empty name
    // addresses the default value instead.
    if (!p_pszName) return Result(ERROR_INVALID_PARAMETER);
    return Result(RegDeleteValue(m_hKey, p_pszName));
}

// Call with index 0, 1, 2 and so on until it fails; GetErrorCode then gives ERROR_NO_MORE_ITEMS at
// the regular end. Adding or deleting subkeys between calls can shift the indexes. The output
// strings change only on success.
BOOL CRegistry::EnumerateKeys(DWORD p_dwIndex, std::wstring& p_strName, std::wstring& p_strClass) {
    std::vector<wchar_t> l_name(kNameChars), l_class(kNameChars);
    // On input the sizes count the terminating NUL, on output they do not, so assign below takes
    // exactly the characters of the name.
    DWORD l_cchName = kNameChars, l_cchClass = kNameChars;
    FILETIME l_ft;
    if (!Result(RegEnumKeyEx(m_hKey, p_dwIndex, l_name.data(), &l_cchName, nullptr, l_class.data(),
                             &l_cchClass, &l_ft)))
        return FALSE;
    p_strName.assign(l_name.data(), l_cchName);
    p_strClass.assign(l_class.data(), l_cchClass);
    return TRUE;
}

// p_dwSize is the size of p_pData in bytes on entry and the size of the data on return, so a loop
// must set it again before each call. A buffer that is too small makes the call fail with
// ERROR_MORE_DATA.
BOOL CRegistry::EnumerateValues(DWORD p_dwIndex, std::wstring& p_strName, DWORD& p_dwType,
                                BYTE* p_pData, DWORD& p_dwSize) {
    std::vector<wchar_t> l_name(kNameChars);
    DWORD l_cchName = kNameChars;
    if (!Result(RegEnumValue(m_hKey, p_dwIndex, l_name.data(), &l_cchName, nullptr, &p_dwType,
                             p_pData, &p_dwSize)))
        return FALSE;
    p_strName.assign(l_name.data(), l_cchName);
    return TRUE;
}

BOOL CRegistry::Flush() {
    return Result(RegFlushKey(m_hKey));
}

// Asks for the size first and then for the data, whatever type the value has. If the value grows
// between the two calls, the second can fail with ERROR_MORE_DATA, and p_data keeps its old
// content.
BOOL CRegistry::GetBinaryValue(const wchar_t* p_pszName, std::vector<BYTE>& p_data) {
    if (!p_pszName) return Result(ERROR_INVALID_PARAMETER);
    DWORD l_dwType = 0, l_cb = 0;
    if (!Result(RegQueryValueEx(m_hKey, p_pszName, nullptr, &l_dwType, nullptr, &l_cb)))
        return FALSE;
    std::vector<BYTE> l_data(l_cb);
    if (!Result(RegQueryValueEx(m_hKey, p_pszName, nullptr, &l_dwType, l_data.data(), &l_cb)))
        return FALSE;
    // The value may have shrunk since its size was asked, so the buffer is cut to the bytes really
    // read.
    l_data.resize(l_cb);
    p_data = std::move(l_data);
    return TRUE;
}

std::wstring CRegistry::GetKeyClass() const {
    return m_strClassName;
}

std::wstring CRegistry::GetMachineName() const {
    return m_strComputerName;
}

BOOL CRegistry::GetDwordValue(const wchar_t* p_pszName, DWORD& p_dwValue) {
    if (!p_pszName) return Result(ERROR_INVALID_PARAMETER);
    // Starting at 0 matters for a value of fewer than four bytes: the bytes not written stay zero.
    // A value of more than four bytes does not fit and fails. The type is not compared with
    // REG_DWORD.
    DWORD l_dw = 0, l_dwType = 0, l_cb = sizeof l_dw;
    if (!Result(RegQueryValueEx(m_hKey, p_pszName, nullptr, &l_dwType,
                                reinterpret_cast<BYTE*>(&l_dw), &l_cb)))
        return FALSE;
    p_dwValue = l_dw;
    return TRUE;
}

LONG CRegistry::GetErrorCode() const {
    return m_nError;
}

std::wstring CRegistry::GetKeyName() const {
    return m_strKeyName;
}

DWORD CRegistry::GetSubkeyCount() const {
    return m_nSubkeys;
}

DWORD CRegistry::GetValueCount() const {
    return m_nValues;
}

std::wstring CRegistry::GetRootName() const {
    return m_strRootName;
}

BOOL CRegistry::GetSecurity(SECURITY_INFORMATION p_info, PSECURITY_DESCRIPTOR p_pDescriptor,
                            DWORD& p_dwSize) {
    // A null buffer is refused, so the needed size cannot be asked for with null. Passing a buffer
    // that is too small fails with ERROR_INSUFFICIENT_BUFFER and puts the needed size into
    // p_dwSize.
    if (!p_pDescriptor) return Result(ERROR_INVALID_PARAMETER);
    return Result(RegGetKeySecurity(m_hKey, p_info, p_pDescriptor, &p_dwSize));
}

BOOL CRegistry::GetStringValue(const wchar_t* p_pszName, std::wstring& p_strValue) {
    if (!p_pszName) return Result(ERROR_INVALID_PARAMETER);
    std::vector<wchar_t> l_buffer(kStringBufferChars, L'\0');
    // The size is in bytes: 1024 characters of two bytes make 2048.
    DWORD l_dwType = 0, l_cb = kStringBufferChars * sizeof(wchar_t);
    if (!Result(RegQueryValueEx(m_hKey, p_pszName, nullptr, &l_dwType,
                                reinterpret_cast<BYTE*>(l_buffer.data()), &l_cb))) {
        // In contrast to the other typed readers, a failure empties the output, so no earlier text
        // remains in it.
        p_strValue.clear();
        return FALSE;
    }
    // Up to the first NUL; a value stored without one ends with its data.
    std::wstring l_str(l_buffer.data(), l_cb / sizeof(wchar_t));
    // Without a NUL, find gives npos and substr takes the whole string.
    p_strValue = l_str.substr(0, l_str.find(L'\0'));
    return TRUE;
}

BOOL CRegistry::GetMultiStringValue(const wchar_t* p_pszName,
                                    std::vector<std::wstring>& p_strings) {
    std::vector<BYTE> l_data;
    // Reading through GetBinaryValue sizes the buffer to the value, so the character limit of
    // GetStringValue does not apply here. It also does the check for a null name.
    if (!GetBinaryValue(p_pszName, l_data)) return FALSE;
    p_strings = SplitMultiString(l_data);
    return TRUE;
}

BOOL CRegistry::GetValue(const wchar_t* p_pszName, std::vector<std::wstring>& p_strings) {
    return GetMultiStringValue(p_pszName, p_strings);
}

BOOL CRegistry::GetValue(const wchar_t* p_pszName, std::wstring& p_strValue) {
    return GetStringValue(p_pszName, p_strValue);
}

BOOL CRegistry::GetValue(const wchar_t* p_pszName, DWORD& p_dwValue) {
    return GetDwordValue(p_pszName, p_dwValue);
}

BOOL CRegistry::GetValue(const wchar_t* p_pszName, std::vector<BYTE>& p_data) {
    return GetBinaryValue(p_pszName, p_data);
}

BOOL CRegistry::LoadHive(const wchar_t* p_pszSubkey, const wchar_t* p_pszFile) {
    if (!p_pszSubkey || !p_pszFile) return Result(ERROR_INVALID_PARAMETER);
    // The hive is attached below the root, not below the key that is open.
    return Result(RegLoadKey(m_hRootKey, p_pszSubkey, p_pszFile));
}

BOOL CRegistry::NotifyChange(BOOL p_bWatchSubtree, DWORD p_dwFilter, HANDLE p_hEvent,
                             BOOL p_bAsynchronous) {
    // With p_bAsynchronous the call returns at once and p_hEvent is signalled on a change; without
    // it the calling thread blocks until one happens. One call reports one change, so a watcher
    // must call again to go on watching.
    return Result(
        RegNotifyChangeKeyValue(m_hKey, p_bWatchSubtree, p_dwFilter, p_hEvent, p_bAsynchronous));
}

BOOL CRegistry::Open(const wchar_t* p_pszSubkey, REGSAM p_access) {
    if (!p_pszSubkey) return Result(ERROR_INVALID_PARAMETER);
    // Released first because RegOpenKeyEx writes over m_hKey. A failed open leaves no earlier key
    // in use, and m_strKeyName changes only on success.
    CloseKey();
    if (!Result(RegOpenKeyEx(m_hRootKey, p_pszSubkey, 0, p_access, &m_hKey))) return FALSE;
    // The counts are a convenience: a key opened without the right to query still opens.
    QueryInfo();
    m_strKeyName = p_pszSubkey;
    // Replaces whatever error QueryInfo stored, so GetErrorCode agrees with the success returned.
    return Result(ERROR_SUCCESS);
}

// Takes a snapshot: the counts and sizes do not follow later changes until this runs again. The
// key needs the KEY_QUERY_VALUE right.
BOOL CRegistry::QueryInfo() {
    std::vector<wchar_t> l_class(kNameChars);
    DWORD l_cchClass = kNameChars;
    if (!Result(RegQueryInfoKey(m_hKey, l_class.data(), &l_cchClass, nullptr, &m_nSubkeys,
                                &m_nMaxSubkeyName, &m_nMaxClass, &m_nValues, &m_nMaxValueName,
                                &m_nMaxValueData, &m_nSecurityDescriptor, &m_ftLastWrite)))
        return FALSE;
    m_strClassName.assign(l_class.data(), l_cchClass);
    return TRUE;
}

BOOL CRegistry::QueryValue(const wchar_t* p_pszName, DWORD& p_dwType, BYTE* p_pData,
                           DWORD& p_dwSize) {
    if (!p_pszName) return Result(ERROR_INVALID_PARAMETER);
    // With a null p_pData this asks only for the type and the size in bytes, which lets a caller
    // size its buffer before a second call.
    return Result(RegQueryValueEx(m_hKey, p_pszName, nullptr, &p_dwType, p_pData, &p_dwSize));
}

BOOL CRegistry::ReplaceHive(const wchar_t* p_pszSubkey, const wchar_t* p_pszNewFile,
                            const wchar_t* p_pszOldFile) {
    if (!p_pszSubkey || !p_pszNewFile || !p_pszOldFile) return Result(ERROR_INVALID_PARAMETER);
    return Result(RegReplaceKey(m_hRootKey, p_pszSubkey, p_pszNewFile, p_pszOldFile));
}

BOOL CRegistry::RestoreKey(const wchar_t* p_pszFile, DWORD p_dwFlags) {
    if (!p_pszFile) return Result(ERROR_INVALID_PARAMETER);
    if (Result(RegRestoreKey(m_hKey, p_pszFile, p_dwFlags))) return TRUE;
    // Reached after a failure of any kind, not just a missing privilege. The second attempt's
    // result replaces the first one's in the error field.
    EnablePrivilege(SE_RESTORE_NAME);
    return Result(RegRestoreKey(m_hKey, p_pszFile, p_dwFlags));
}

BOOL CRegistry::SaveKey(const wchar_t* p_pszFile, SECURITY_ATTRIBUTES* p_pSecurity) {
    if (!p_pszFile) return Result(ERROR_INVALID_PARAMETER);
    // If the privilege cannot be enabled, RegSaveKey still runs and its error is the one reported.
    EnablePrivilege(SE_BACKUP_NAME);
    return Result(RegSaveKey(m_hKey, p_pszFile, p_pSecurity));
}

BOOL CRegistry::SetBinaryValue(const wchar_t* p_pszName, const std::vector<BYTE>& p_data) {
    // An empty vector may give a null pointer; with size 0 SetValue accepts that and stores an
    // empty value.
    return SetValue(p_pszName, REG_BINARY, p_data.data(), static_cast<DWORD>(p_data.size()));
}

BOOL CRegistry::SetDwordValue(const wchar_t* p_pszName, DWORD p_dwValue) {
    return SetValue(p_pszName, REG_DWORD, reinterpret_cast<const BYTE*>(&p_dwValue),
                    sizeof p_dwValue);
}

BOOL CRegistry::SetSecurity(SECURITY_INFORMATION p_info, PSECURITY_DESCRIPTOR p_pDescriptor) {
    if (!p_pDescriptor) return Result(ERROR_INVALID_PARAMETER);
    return Result(RegSetKeySecurity(m_hKey, p_info, p_pDescriptor));
}

BOOL CRegistry::SetStringValue(const wchar_t* p_pszName, const std::wstring& p_strValue) {
    // The size is in bytes and includes the NUL: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    return SetValue(p_pszName, REG_SZ, reinterpret_cast<const BYTE*>(p_strValue.c_str()),
                    static_cast<DWORD>((p_strValue.size() + 1) * sizeof(wchar_t)));
}

BOOL CRegistry::SetMultiStringValue(const wchar_t* p_pszName,
                                    const std::vector<std::wstring>& p_strings) {
    // Builds one block with a NUL after each string and one more at the end: "a" and "bc" give 2 +
    // 3 + 1 = 6 characters, 12 bytes. An empty string inside the list looks like that end, so
    // SplitMultiString would stop there.
    std::wstring l_all;
    for (const auto& l_str : p_strings) {
        l_all += l_str;
        l_all += L'\0';
    }
    l_all += L'\0';
    return SetValue(p_pszName, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(l_all.data()),
                    static_cast<DWORD>(l_all.size() * sizeof(wchar_t)));
}

BOOL CRegistry::SetValue(const wchar_t* p_pszName, DWORD p_dwType, const BYTE* p_pData,
                         DWORD p_dwSize) {
    // Null data is allowed only with size 0. The typed writers leave the check for a null name to
    // this line.
    if (!p_pszName || (!p_pData && p_dwSize)) return Result(ERROR_INVALID_PARAMETER);
    return Result(RegSetValueEx(m_hKey, p_pszName, 0, p_dwType, p_pData, p_dwSize));
}

BOOL CRegistry::SetValue(const wchar_t* p_pszName, const std::wstring& p_strValue) {
    return SetStringValue(p_pszName, p_strValue);
}

BOOL CRegistry::SetValue(const wchar_t* p_pszName, const std::vector<std::wstring>& p_strings) {
    return SetMultiStringValue(p_pszName, p_strings);
}

BOOL CRegistry::SetValue(const wchar_t* p_pszName, DWORD p_dwValue) {
    return SetDwordValue(p_pszName, p_dwValue);
}

BOOL CRegistry::SetValue(const wchar_t* p_pszName, const std::vector<BYTE>& p_data) {
    return SetBinaryValue(p_pszName, p_data);
}

BOOL CRegistry::UnloadHive(const wchar_t* p_pszSubkey) {
    if (!p_pszSubkey) return Result(ERROR_INVALID_PARAMETER);
    // Names the subkey directly below the root that LoadHive was given, not the open key.
    return Result(RegUnLoadKey(m_hRootKey, p_pszSubkey));
}
