/*
 * Keeps the emulated process's variables as an ordered list of name and value pairs in the
 * attached machine's state, with the Windows-style calls on top. Get, Set and All fetch the state
 * and then hold its mutex for their own scan or copy. Expand goes through Get for each token.
 * Without an attached machine, lookups find nothing and Set does nothing.
 */
#include "win/machine/Environment.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/MachineState.h"
#include "win/text/Encoding.h"

#include <cstring>
#include <cwchar>

namespace win {

namespace env {

// Returns a copy made under the lock, so a later Set cannot change the value in the caller's
// hands.
std::optional<std::wstring> Get(const std::wstring& p_strName) {
    auto l_pState = machine::State();
    if (!l_pState) return std::nullopt;
    std::lock_guard<std::mutex> l_lock(machine::StateMutex());
    for (const auto& l_kv : l_pState->environment)
        if (text::EqualNoCase(l_kv.first, p_strName)) return l_kv.second;
    return std::nullopt;
}

void Set(const std::wstring& p_strName, const std::optional<std::wstring>& p_value) {
    auto l_pState = machine::State();
    if (!l_pState) return;
    std::lock_guard<std::mutex> l_lock(machine::StateMutex());
    auto& l_env = l_pState->environment;
    for (auto l_it = l_env.begin(); l_it != l_env.end(); ++l_it) {
        if (!text::EqualNoCase(l_it->first, p_strName)) continue;
        // The stored spelling and position stay: setting "path" over "PATH" changes the value
        // alone.
        if (p_value)
            l_it->second = *p_value;
        else
            l_env.erase(l_it);
        // Leaving here is required after the erase, which invalidates the iterator the loop would
        // advance.
        return;
    }
    if (p_value) l_env.emplace_back(p_strName, *p_value);
}

// One pass from left to right. Inserted values are not scanned again, so a value that itself holds
// %X% comes out as written.
std::wstring Expand(const std::wstring& p_strSource) {
    std::wstring l_out;
    size_t l_pos = 0;
    while (l_pos < p_strSource.size()) {
        size_t l_open = p_strSource.find(L'%', l_pos);
        if (l_open == std::wstring::npos) break;
        size_t l_close = p_strSource.find(L'%', l_open + 1);
        if (l_close == std::wstring::npos) break;
        l_out += p_strSource.substr(l_pos, l_open - l_pos);
        auto l_value = Get(p_strSource.substr(l_open + 1, l_close - l_open - 1));
        if (l_value) {
            l_out += *l_value;
            l_pos = l_close + 1;
        } else {
            // An unknown name stays, and its closing "%" may open the next token.
            l_out += p_strSource.substr(l_open, l_close - l_open);
            // With A unset and B set to 1, "%A%B%" first yields "%A", then reads "%B%" from the
            // shared sign and ends as "%A1".
            l_pos = l_close;
        }
    }
    l_out += p_strSource.substr(l_pos);
    return l_out;
}

std::vector<std::pair<std::wstring, std::wstring>> All() {
    auto l_pState = machine::State();
    if (!l_pState) return {};
    std::lock_guard<std::mutex> l_lock(machine::StateMutex());
    return l_pState->environment;
}

} // namespace env

DWORD GetEnvironmentVariable(const wchar_t* p_pszName, wchar_t* p_pBuffer, DWORD p_nSize) {
    if (!p_pszName) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    auto l_value = env::Get(p_pszName);
    if (!l_value) return Fail(ERROR_ENVVAR_NOT_FOUND, DWORD(0));
    SetLastError(ERROR_SUCCESS);
    // The value "abc" needs 4: a size of 3 returns 4 and leaves the buffer untouched, a size of 4
    // copies it and returns 3.
    if (l_value->size() + 1 > p_nSize || !p_pBuffer) return static_cast<DWORD>(l_value->size() + 1);
    std::wmemcpy(p_pBuffer, l_value->c_str(), l_value->size() + 1);
    return static_cast<DWORD>(l_value->size());
}

BOOL SetEnvironmentVariable(const wchar_t* p_pszName, const wchar_t* p_pszValue) {
    if (!p_pszName || !*p_pszName || std::wcschr(p_pszName, L'='))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_pszValue)
        env::Set(p_pszName, std::wstring(p_pszValue));
    else
        env::Set(p_pszName, std::nullopt);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD ExpandEnvironmentStrings(const wchar_t* p_pszSource, wchar_t* p_pDest, DWORD p_nSize) {
    if (!p_pszSource) return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    std::wstring l_out = env::Expand(p_pszSource);
    DWORD l_nNeeded = static_cast<DWORD>(l_out.size() + 1);
    // All or nothing: a null or short destination is left as it was, and the caller learns the
    // size from the result.
    if (p_pDest && p_nSize >= l_nNeeded) std::wmemcpy(p_pDest, l_out.c_str(), l_nNeeded);
    SetLastError(ERROR_SUCCESS);
    return l_nNeeded;
}

} // namespace win
