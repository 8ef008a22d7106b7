#include "win/security/Token.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/machine/MachineState.h"
#include "win/process/Threads.h"
#include "win/text/Encoding.h"

#include <map>
#include <mutex>
#include <vector>

namespace win {

namespace {

struct PrivilegeName {
    const wchar_t* pszName;
    DWORD nLuid;
};

// Windows' LUIDs of the privileges.
const PrivilegeName kPrivileges[] = {
    {L"SeCreateTokenPrivilege", 2},
    {L"SeAssignPrimaryTokenPrivilege", 3},
    {L"SeLockMemoryPrivilege", 4},
    {L"SeIncreaseQuotaPrivilege", 5},
    {L"SeMachineAccountPrivilege", 6},
    {L"SeTcbPrivilege", 7},
    {L"SeSecurityPrivilege", 8},
    {L"SeTakeOwnershipPrivilege", 9},
    {L"SeLoadDriverPrivilege", 10},
    {L"SeSystemProfilePrivilege", 11},
    {L"SeSystemtimePrivilege", 12},
    {L"SeProfileSingleProcessPrivilege", 13},
    {L"SeIncreaseBasePriorityPrivilege", 14},
    {L"SeCreatePagefilePrivilege", 15},
    {L"SeCreatePermanentPrivilege", 16},
    {L"SeBackupPrivilege", 17},
    {L"SeRestorePrivilege", 18},
    {L"SeShutdownPrivilege", 19},
    {L"SeDebugPrivilege", 20},
    {L"SeAuditPrivilege", 21},
    {L"SeSystemEnvironmentPrivilege", 22},
    {L"SeChangeNotifyPrivilege", 23},
    {L"SeRemoteShutdownPrivilege", 24},
    {L"SeUndockPrivilege", 25},
    {L"SeManageVolumePrivilege", 28},
    {L"SeImpersonatePrivilege", 29},
    {L"SeCreateGlobalPrivilege", 30},
};

// The privileges the token holds.
const wchar_t* const kHeld[] = {L"SeBackupPrivilege", L"SeRestorePrivilege",
                                L"SeShutdownPrivilege"};

DWORD LuidOf(const std::wstring& p_strName) {
    for (const auto& l_p : kPrivileges)
        if (text::EqualNoCase(p_strName, l_p.pszName)) return l_p.nLuid;
    return 0;
}

class TokenObject : public HandleObject {
public:
    DWORD m_dwAccess = 0;
};

struct TokenState {
    std::mutex m_mutex;
    std::weak_ptr<const void> m_wpMachine; // the attach the token belongs to
    std::map<DWORD, DWORD> m_attributes;   // held privilege -> attributes

    // The token as the attached machine gives it; fresh for each attach.
    std::map<DWORD, DWORD>& Privileges() {
        auto l_pState = machine::State();
        if (m_wpMachine.owner_before(l_pState) || l_pState.owner_before(m_wpMachine)) {
            m_wpMachine = l_pState;
            m_attributes.clear();
            std::wstring l_strWithheld;
            if (l_pState) l_strWithheld = l_pState->ini.Get(L"Privileges", L"Withheld", L"");
            std::vector<std::wstring> l_withheld;
            std::wstring l_strItem;
            for (wchar_t l_c : l_strWithheld + L",") {
                if (l_c == L',' || l_c == L';' || l_c == L' ') {
                    if (!l_strItem.empty()) l_withheld.push_back(l_strItem);
                    l_strItem.clear();
                } else {
                    l_strItem += l_c;
                }
            }
            for (const wchar_t* l_pszHeld : kHeld) {
                bool l_bWithheld = false;
                for (const auto& l_str : l_withheld)
                    l_bWithheld = l_bWithheld || text::EqualNoCase(l_str, l_pszHeld);
                if (!l_bWithheld) m_attributes[LuidOf(l_pszHeld)] = 0;
            }
        }
        return m_attributes;
    }
};

TokenState& Token() {
    static TokenState* s_pToken = new TokenState; // usable from static destructors
    return *s_pToken;
}

} // namespace

BOOL OpenProcessToken(HANDLE p_hProcess, DWORD p_dwDesiredAccess, HANDLE* p_phToken) {
    if (!p_phToken) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_hProcess != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE, FALSE);
    auto l_pToken = std::make_shared<TokenObject>();
    l_pToken->m_dwAccess = p_dwDesiredAccess;
    *p_phToken = RegisterHandle(l_pToken);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL LookupPrivilegeValue(const wchar_t* p_pszSystemName, const wchar_t* p_pszName, LUID* p_pLuid) {
    if (!p_pszName || !p_pLuid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_pszSystemName && *p_pszSystemName) return Fail(ERROR_BAD_NETPATH, FALSE);
    DWORD l_nLuid = LuidOf(p_pszName);
    if (!l_nLuid) return Fail(ERROR_NO_SUCH_PRIVILEGE, FALSE);
    p_pLuid->LowPart = l_nLuid;
    p_pLuid->HighPart = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE p_hToken, BOOL p_bDisableAllPrivileges,
                           TOKEN_PRIVILEGES* p_pNewState, DWORD p_dwBufferLength,
                           TOKEN_PRIVILEGES* p_pPreviousState, DWORD* p_pdwReturnLength) {
    auto l_pToken = LookupHandleAs<TokenObject>(p_hToken);
    if (!l_pToken) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(l_pToken->m_dwAccess & TOKEN_ADJUST_PRIVILEGES) ||
        (p_pPreviousState && !(l_pToken->m_dwAccess & TOKEN_QUERY)))
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (!p_bDisableAllPrivileges && !p_pNewState) return Fail(ERROR_INVALID_PARAMETER, FALSE);

    TokenState& l_token = Token();
    std::lock_guard<std::mutex> l_lock(l_token.m_mutex);
    auto& l_held = l_token.Privileges();
    // The changes, worked out before anything is changed, so a short buffer changes nothing.
    std::vector<std::pair<DWORD, DWORD>> l_changes; // luid, new attributes (~0: removed)
    bool l_bNotAll = false;
    if (p_bDisableAllPrivileges) {
        for (const auto& l_kv : l_held)
            if (l_kv.second & SE_PRIVILEGE_ENABLED) l_changes.emplace_back(l_kv.first, 0);
    } else {
        const LUID_AND_ATTRIBUTES* l_pEntries = p_pNewState->Privileges;
        for (DWORD l_i = 0; l_i < p_pNewState->PrivilegeCount; ++l_i) {
            const auto& l_entry = l_pEntries[l_i];
            auto l_it = l_entry.Luid.HighPart ? l_held.end() : l_held.find(l_entry.Luid.LowPart);
            if (l_it == l_held.end()) {
                l_bNotAll = true;
                continue;
            }
            DWORD l_dwNew = (l_entry.Attributes & SE_PRIVILEGE_REMOVED)
                                ? ~0u
                                : (l_entry.Attributes & SE_PRIVILEGE_ENABLED);
            if (l_dwNew != (l_it->second & SE_PRIVILEGE_ENABLED))
                l_changes.emplace_back(l_it->first, l_dwNew);
        }
    }
    if (p_pPreviousState) {
        DWORD l_nNeeded = static_cast<DWORD>(sizeof(TOKEN_PRIVILEGES) +
                                             (l_changes.empty() ? 0 : l_changes.size() - 1) *
                                                 sizeof(LUID_AND_ATTRIBUTES));
        if (p_pdwReturnLength) *p_pdwReturnLength = l_nNeeded;
        if (p_dwBufferLength < l_nNeeded) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
        p_pPreviousState->PrivilegeCount = static_cast<DWORD>(l_changes.size());
        LUID_AND_ATTRIBUTES* l_pOut = p_pPreviousState->Privileges;
        for (size_t l_i = 0; l_i < l_changes.size(); ++l_i) {
            l_pOut[l_i].Luid.LowPart = l_changes[l_i].first;
            l_pOut[l_i].Luid.HighPart = 0;
            l_pOut[l_i].Attributes = l_held[l_changes[l_i].first];
        }
    }
    for (const auto& l_change : l_changes) {
        if (l_change.second == ~0u)
            l_held.erase(l_change.first);
        else
            l_held[l_change.first] = l_change.second;
    }
    SetLastError(l_bNotAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}

namespace token {

bool IsPrivilegeEnabled(const wchar_t* p_pszName) {
    DWORD l_nLuid = LuidOf(p_pszName ? p_pszName : L"");
    TokenState& l_token = Token();
    std::lock_guard<std::mutex> l_lock(l_token.m_mutex);
    auto& l_held = l_token.Privileges();
    auto l_it = l_held.find(l_nLuid);
    return l_it != l_held.end() && (l_it->second & SE_PRIVILEGE_ENABLED);
}

} // namespace token

} // namespace win
