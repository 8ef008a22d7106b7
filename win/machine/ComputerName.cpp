/*
 * Reads and activates the PC's name through two registry keys, a pending one and a volatile active
 * one. ActivateComputerName copies the pending name, or the configured setting, into the active
 * key. ComputerName reads that key and falls back to the setting; PendingComputerName falls back
 * to ComputerName. A boot resets the registry first and activates the name afterwards.
 */
#include "win/machine/ComputerName.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"
#include "win/registry/Registry.h"

#include <vector>

namespace win {

namespace {

// The string value, or nothing when the key, the value or the registry is missing or the
// value is no string.
bool ReadName(const wchar_t* p_pszKey, std::wstring& p_strName) {
    HKEY l_hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, p_pszKey, 0, KEY_QUERY_VALUE, &l_hKey) != ERROR_SUCCESS)
        return false;
    DWORD l_dwType = 0;
    DWORD l_cb = 0;
    bool l_bRead = false;
    if (RegQueryValueEx(l_hKey, machine::kComputerNameValue, nullptr, &l_dwType, nullptr, &l_cb) ==
            ERROR_SUCCESS &&
        l_dwType == REG_SZ) {
        // The spare zeroed element ends the text when the stored string has no NUL of its own.
        std::vector<wchar_t> l_buf(l_cb / sizeof(wchar_t) + 1, L'\0');
        l_bRead = RegQueryValueEx(l_hKey, machine::kComputerNameValue, nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(l_buf.data()), &l_cb) == ERROR_SUCCESS;
        if (l_bRead) p_strName = l_buf.data();
    }
    RegCloseKey(l_hKey);
    // An empty name counts as missing, so the callers take their fallback.
    return l_bRead && !p_strName.empty();
}

// A helper of ours, not a Windows call: it leaves the caller's last error as it was.
class KeepLastError {
public:
    KeepLastError() : m_dwError(GetLastError()) {}
    ~KeepLastError() { SetLastError(m_dwError); }

private:
    DWORD m_dwError;
};

} // namespace

namespace machine {

std::wstring ConfiguredComputerName() {
    return Setting(L"ComputerName", L"QUOVANE-PC").substr(0, MAX_COMPUTERNAME_LENGTH);
}

DWORD ActivateComputerName() {
    std::wstring l_strName;
    if (!ReadName(kComputerNameKey, l_strName)) l_strName = ConfiguredComputerName();
    // The registry read sets no limit on length: a pending name of 20 characters is activated as
    // its first 15.
    l_strName = l_strName.substr(0, MAX_COMPUTERNAME_LENGTH);
    HKEY l_hKey = nullptr;
    LSTATUS l_n = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kActiveComputerNameKey, 0, nullptr,
                                 REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &l_hKey, nullptr);
    if (l_n != ERROR_SUCCESS) return static_cast<DWORD>(l_n);
    // The size is in bytes and counts the NUL: 10 characters are stored as 11 elements.
    l_n = RegSetValueEx(l_hKey, kComputerNameValue, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(l_strName.c_str()),
                        static_cast<DWORD>((l_strName.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(l_hKey);
    return static_cast<DWORD>(l_n);
}

} // namespace machine

namespace sys {

std::wstring ComputerName() {
    // Declared first, so it is destroyed last and restores the last error on both return paths.
    KeepLastError l_keep;
    std::wstring l_strName;
    if (ReadName(machine::kActiveComputerNameKey, l_strName)) return l_strName;
    return machine::ConfiguredComputerName();
}

std::wstring PendingComputerName() {
    KeepLastError l_keep;
    std::wstring l_strName;
    if (ReadName(machine::kComputerNameKey, l_strName)) return l_strName;
    return ComputerName();
}

} // namespace sys

} // namespace win
