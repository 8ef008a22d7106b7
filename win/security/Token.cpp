/*
 * Builds the process's access token and answers the token calls from two process-wide states. The
 * first is a cached identity, the user SID with its groups, which each token object copies when it
 * is opened or duplicated. The second is the map of held privileges, which belongs to no handle,
 * so a change through one handle shows through all. Both are tied to the attached machine and
 * rebuilt on first use after another is attached. ProcessIdentity fills the identity from the
 * account store, or with fixed SIDs once UseSystemAccount was called, and LogonUser builds one for
 * a named account without touching the cache.
 */
#include "win/security/Token.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/machine/MachineState.h"
#include "win/machine/System.h"
#include "win/process/Threads.h"
#include "win/security/Accounts.h"
#include "win/security/Block.h"
#include "win/security/NetTypes.h"
#include "win/security/Password.h"
#include "win/security/TokenObject.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <map>
#include <mutex>
#include <vector>

namespace win {

namespace {

// One row of the table that both lookups scan: LuidOf from name to LUID, LookupPrivilegeName from
// LUID to name.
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

// Ignores case, so "sebackupprivilege" gives 17. Zero means unknown, which works because no row of
// the table has LUID 0; keep it that way when adding rows.
DWORD LuidOf(const std::wstring& p_strName) {
    for (const auto& l_p : kPrivileges)
        if (text::EqualNoCase(p_strName, l_p.pszName)) return l_p.nLuid;
    return 0;
}

using security::TokenIdentity;
using security::TokenObject;

// The privileges of the process token, shared by every token handle. A privilege missing from the
// map is not held; one present with 0 is held but disabled. Lock m_mutex before calling Privileges
// and for as long as the returned reference is used, since Privileges takes no lock itself and may
// clear the map.
struct TokenState {
    std::mutex m_mutex;
    std::weak_ptr<const void> m_wpMachine; // the attach the token belongs to
    std::map<DWORD, DWORD> m_attributes;   // held privilege -> attributes

    // The token as the attached machine gives it; fresh for each attach.
    std::map<DWORD, DWORD>& Privileges() {
        // Ownership is compared rather than the pointer: neither side ordered before the other
        // means the same attach. The weak pointer does not keep the machine alive, but it keeps
        // its control block, so a later attach cannot pass for the earlier one even at a reused
        // address.
        auto l_pState = machine::State();
        if (m_wpMachine.owner_before(l_pState) || l_pState.owner_before(m_wpMachine)) {
            m_wpMachine = l_pState;
            m_attributes.clear();
            std::wstring l_strWithheld;
            if (l_pState) l_strWithheld = l_pState->ini.Get(L"Privileges", L"Withheld", L"");
            std::vector<std::wstring> l_withheld;
            std::wstring l_strItem;
            // The added comma ends the last item, so no separate step is needed after the loop. In
            // "SeBackupPrivilege, SeRestorePrivilege" the first comma stores the first name, the
            // space finds an empty item and stores nothing, and the added comma stores the second
            // name.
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
                // Attributes 0 means held but disabled. With nothing withheld the map starts as
                // 17, 18 and 19, each with 0. A name added to kHeld must also be in kPrivileges,
                // or it would be entered under LUID 0.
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

// What an ordinary group carries in the token. Administrators differs: it also gets the owner bit,
// or in a filtered token the deny-only bit alone.
constexpr DWORD kGroupEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
// Kept as text because LogonIdentity compares it with the group texts of the store; where bytes
// are needed it goes through WellKnownSid.
const wchar_t* const kAdministrators = L"S-1-5-32-544";
// The groups every logged-on account holds besides its local groups; local groups may hold
// them in turn (Users holds INTERACTIVE and Authenticated Users).
const wchar_t* const kLogonGroups[] = {L"S-1-1-0", L"S-1-5-4", L"S-1-5-11", L"S-1-2-0"};

// Set by UseSystemAccount and not cleared again. It is atomic because ProcessIdentity and
// BuildProcessIdentity read it without a lock.
std::atomic<bool> g_bSystemAccount{false};

// The identity of a local account's logon: its SID, the logon groups and every local group
// that holds it or one of them.
TokenIdentity LogonIdentity(security::SecurityStore& p_store, const std::wstring& p_strUserSid,
                            bool p_bFiltered) {
    // The caller holds the store's mutex, so that the account and its groups are read from one
    // state of the store.
    TokenIdentity l_identity;
    security::TextToSid(p_strUserSid, l_identity.user);
    // The SIDs whose memberships are looked up: the user first, then the logon groups, since a
    // local group may hold the user only through one of those.
    std::vector<std::wstring> l_holders = {p_strUserSid};
    for (const wchar_t* l_psz : kLogonGroups) {
        l_identity.groups.emplace_back(security::WellKnownSid(l_psz), kGroupEnabled);
        l_holders.push_back(l_psz);
    }
    // A group reached through several holders is entered once: if Users holds both INTERACTIVE and
    // Authenticated Users, the second find is dropped. The groups found are not looked up in turn,
    // so membership is followed one step from the holders.
    std::vector<std::wstring> l_groups;
    for (const auto& l_strHolder : l_holders)
        for (const auto& l_strGroup : security::GroupsOf(p_store, l_strHolder))
            if (std::find(l_groups.begin(), l_groups.end(), l_strGroup) == l_groups.end())
                l_groups.push_back(l_strGroup);
    for (const auto& l_strGroup : l_groups) {
        // In a filtered token the deny-only bit replaces the enabled bits instead of joining them,
        // so a test for SE_GROUP_ENABLED fails as well. Administrators still stays in the list,
        // where entries that deny it can match.
        DWORD l_dwAttributes = kGroupEnabled;
        if (l_strGroup == kAdministrators)
            l_dwAttributes =
                p_bFiltered ? SE_GROUP_USE_FOR_DENY_ONLY : kGroupEnabled | SE_GROUP_OWNER;
        security::SidBytes l_sid;
        security::TextToSid(l_strGroup, l_sid);
        l_identity.groups.emplace_back(l_sid, l_dwAttributes);
    }
    return l_identity;
}

// Makes the identity anew, without looking at the cache. When the store cannot be opened the user
// stays empty and dwError holds the reason; callers take the empty user as the sign of failure.
TokenIdentity BuildProcessIdentity() {
    TokenIdentity l_identity;
    // The system account needs no store, so this identity can be built even when the accounts
    // cannot be read.
    if (g_bSystemAccount) {
        l_identity.user = security::WellKnownSid(L"S-1-5-18");
        l_identity.groups = {
            {security::WellKnownSid(kAdministrators), kGroupEnabled | SE_GROUP_OWNER},
            {security::WellKnownSid(L"S-1-1-0"), kGroupEnabled},
            {security::WellKnownSid(L"S-1-5-11"), kGroupEnabled}};
        return l_identity;
    }
    auto l_pStore = security::SecurityStore::ForMachine(l_identity.dwError);
    if (!l_pStore) return l_identity;
    // Held over both the lookup of the running account's SID and the walk through its groups in
    // LogonIdentity.
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    const bool l_bFiltered = machine::Setting(L"FilteredToken", L"0") == L"1";
    return LogonIdentity(*l_pStore, security::UserSidText(*l_pStore, l_pStore->RunningRid()),
                         l_bFiltered);
}

// The last identity built, with what it was built for: the attached machine and whether the system
// account was in use. A change of either makes it stale.
struct IdentityCache {
    std::mutex m_mutex;
    std::weak_ptr<const void> m_wpMachine;
    bool m_bSystem = false;
    TokenIdentity m_identity;
};

IdentityCache& Identities() {
    static IdentityCache* s_pCache = new IdentityCache; // usable from static destructors
    return *s_pCache;
}

// Copies the information of one class into the caller's buffer, or says how much it needs.
template <typename Fill>
BOOL AnswerInformation(size_t p_nFixed, void* p_pInfo, DWORD p_nLength, DWORD* p_pnReturnLength,
                       Fill p_fill) {
    // The length pointer is required even when the buffer is large enough.
    if (!p_pnReturnLength) return Fail(ERROR_NOACCESS, FALSE);
    // p_fill runs twice, first to measure and then, after Start, to write into the caller's
    // buffer. It must put the same bytes in the same order both times, or the size checked here
    // would not be the size written.
    security::Block l_block(p_nFixed);
    p_fill(l_block);
    *p_pnReturnLength = static_cast<DWORD>(l_block.Size());
    // The needed size has been stored by now, so a caller can ask with a null buffer, allocate,
    // and call again.
    if (!p_pInfo || p_nLength < l_block.Size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    l_block.Start(p_pInfo);
    p_fill(l_block);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

namespace security {

// Returns a copy, so callers need no lock while they use it. Two threads that both miss the cache
// each build an identity, and the later one to finish is kept.
TokenIdentity ProcessIdentity() {
    auto l_pState = machine::State();
    IdentityCache& l_cache = Identities();
    const bool l_bSystem = g_bSystemAccount;
    {
        std::lock_guard<std::mutex> l_lock(l_cache.m_mutex);
        // An entry with an empty user does not count as a hit, so a failed read of the accounts is
        // tried again on the next call instead of lasting until the next attach.
        if (!l_cache.m_wpMachine.owner_before(l_pState) &&
            !l_pState.owner_before(l_cache.m_wpMachine) && l_cache.m_bSystem == l_bSystem &&
            !l_cache.m_identity.user.empty())
            return l_cache.m_identity;
    }
    // Built outside the cache's lock: it reads the store, whose calls may ask for the token.
    TokenIdentity l_identity = BuildProcessIdentity();
    std::lock_guard<std::mutex> l_lock(l_cache.m_mutex);
    l_cache.m_wpMachine = l_pState;
    l_cache.m_bSystem = l_bSystem;
    l_cache.m_identity = l_identity;
    return l_identity;
}

} // namespace security

// The requested access is recorded as given, and the later calls test its bits: a handle opened
// with TOKEN_QUERY alone can be read but not adjusted. The identity is copied into the token, so
// an open handle keeps its user and groups when another machine is attached.
BOOL OpenProcessToken(HANDLE p_hProcess, DWORD p_dwDesiredAccess, HANDLE* p_phToken) {
    if (!p_phToken) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_hProcess != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE, FALSE);
    auto l_pToken = std::make_shared<TokenObject>();
    l_pToken->m_dwAccess = p_dwDesiredAccess;
    l_pToken->m_identity = security::ProcessIdentity();
    *p_phToken = RegisterHandle(l_pToken);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Does not succeed for any argument. ERROR_NO_TOKEN is the answer on which Windows programs
// commonly fall back to OpenProcessToken, so it is kept apart from the error for a wrong handle.
BOOL OpenThreadToken(HANDLE p_hThread, DWORD, BOOL, HANDLE* p_phToken) {
    if (!p_phToken) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_hThread != GetCurrentThread()) return Fail(ERROR_INVALID_HANDLE, FALSE);
    return Fail(ERROR_NO_TOKEN, FALSE);
}

BOOL DuplicateToken(HANDLE p_hExisting, SECURITY_IMPERSONATION_LEVEL p_level, HANDLE* p_phNew) {
    auto l_pSource = LookupHandleAs<TokenObject>(p_hExisting);
    if (!l_pSource) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!p_phNew || p_level < SecurityAnonymous || p_level > SecurityDelegation)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!(l_pSource->m_dwAccess & TOKEN_DUPLICATE)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    auto l_pToken = std::make_shared<TokenObject>();
    // The access is fixed, not inherited. Without TOKEN_DUPLICATE the new token cannot be
    // duplicated again, and without TOKEN_ADJUST_PRIVILEGES it cannot change the shared
    // privileges.
    l_pToken->m_dwAccess = TOKEN_IMPERSONATE | TOKEN_QUERY;
    l_pToken->m_type = TokenImpersonation;
    l_pToken->m_level = p_level;
    l_pToken->m_identity = l_pSource->m_identity;
    *p_phNew = RegisterHandle(l_pToken);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetTokenInformation(HANDLE p_hToken, TOKEN_INFORMATION_CLASS p_class, void* p_pInfo,
                         DWORD p_nLength, DWORD* p_pnReturnLength) {
    auto l_pToken = LookupHandleAs<TokenObject>(p_hToken);
    if (!l_pToken) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(l_pToken->m_dwAccess & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // A reference into the token object, which l_pToken keeps alive until the answer is written,
    // even if the handle is closed meanwhile.
    const TokenIdentity& l_id = l_pToken->m_identity;
    // Only the user and the groups depend on the accounts. Privileges, type and level are still
    // answered for a token whose identity could not be built.
    if ((p_class == TokenUser || p_class == TokenGroups) && l_id.user.empty())
        return Fail(l_id.dwError ? l_id.dwError : ERROR_NO_SUCH_USER, FALSE);
    switch (p_class) {
    case TokenUser:
        return AnswerInformation(sizeof(TOKEN_USER), p_pInfo, p_nLength, p_pnReturnLength,
                                 [&](security::Block& p_block) {
                                     auto& l_rec = p_block.Head<TOKEN_USER>();
                                     l_rec.User.Sid = p_block.PutBytes(l_id.user);
                                     l_rec.User.Attributes = 0;
                                 });
    case TokenGroups: {
        const size_t l_nCount = l_id.groups.size();
        // TOKEN_GROUPS already has room for one group, so three groups add two entries, while none
        // or one adds nothing. The SIDs themselves are counted by PutBytes.
        const size_t l_nFixed =
            sizeof(TOKEN_GROUPS) + (l_nCount ? l_nCount - 1 : 0) * sizeof(SID_AND_ATTRIBUTES);
        return AnswerInformation(l_nFixed, p_pInfo, p_nLength, p_pnReturnLength,
                                 [&](security::Block& p_block) {
                                     auto& l_rec = p_block.Head<TOKEN_GROUPS>();
                                     l_rec.GroupCount = static_cast<DWORD>(l_nCount);
                                     for (size_t l_n = 0; l_n < l_nCount; ++l_n) {
                                         void* l_pSid = p_block.PutBytes(l_id.groups[l_n].first);
                                         // PutBytes must run in both passes so that the SID is
                                         // counted; the entry that points to it is written only in
                                         // the second.
                                         if (!p_block.Filling()) continue;
                                         l_rec.Groups[l_n].Sid = l_pSid;
                                         l_rec.Groups[l_n].Attributes = l_id.groups[l_n].second;
                                     }
                                 });
    }
    case TokenPrivileges: {
        // A copy taken under the lock, so both passes of AnswerInformation see the same
        // privileges. Read live, another thread's AdjustTokenPrivileges could change the count
        // between measuring and writing.
        std::map<DWORD, DWORD> l_held;
        {
            TokenState& l_token = Token();
            std::lock_guard<std::mutex> l_lock(l_token.m_mutex);
            l_held = l_token.Privileges();
        }
        // One entry is part of the structure. With 4-byte fields, three privileges take 16 + 2 *
        // 12 = 40 bytes, and an empty map still takes 16.
        const size_t l_nFixed =
            sizeof(TOKEN_PRIVILEGES) +
            (l_held.empty() ? 0 : l_held.size() - 1) * sizeof(LUID_AND_ATTRIBUTES);
        return AnswerInformation(l_nFixed, p_pInfo, p_nLength, p_pnReturnLength,
                                 [&](security::Block& p_block) {
                                     // Nothing follows the fixed part, so the measuring pass has
                                     // nothing to add.
                                     if (!p_block.Filling()) return;
                                     auto& l_rec = p_block.Head<TOKEN_PRIVILEGES>();
                                     l_rec.PrivilegeCount = static_cast<DWORD>(l_held.size());
                                     size_t l_n = 0;
                                     for (const auto& l_kv : l_held) {
                                         l_rec.Privileges[l_n].Luid.LowPart = l_kv.first;
                                         l_rec.Privileges[l_n++].Attributes = l_kv.second;
                                     }
                                 });
    }
    case TokenType:
        return AnswerInformation(
            sizeof(TOKEN_TYPE), p_pInfo, p_nLength, p_pnReturnLength,
            [&](security::Block& p_block) { p_block.Head<TOKEN_TYPE>() = l_pToken->m_type; });
    case TokenImpersonationLevel:
        // A primary token has no impersonation level to report.
        if (l_pToken->m_type != TokenImpersonation) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        return AnswerInformation(sizeof(SECURITY_IMPERSONATION_LEVEL), p_pInfo, p_nLength,
                                 p_pnReturnLength, [&](security::Block& p_block) {
                                     p_block.Head<SECURITY_IMPERSONATION_LEVEL>() =
                                         l_pToken->m_level;
                                 });
    default:
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
}

// Once the arguments pass, the caller's handle is set to null, so any later failure leaves no
// stale value in it. The account is then found, its password checked and its state tested, all
// under the store's lock.
BOOL LogonUser(const wchar_t* p_pszUser, const wchar_t* p_pszDomain, const wchar_t* p_pszPassword,
               DWORD p_dwLogonType, DWORD p_dwProvider, HANDLE* p_phToken) {
    if (!p_pszUser || !p_phToken || p_dwProvider != LOGON32_PROVIDER_DEFAULT ||
        p_dwLogonType < LOGON32_LOGON_INTERACTIVE || p_dwLogonType > LOGON32_LOGON_SERVICE)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *p_phToken = nullptr;
    // A null or empty domain stands for this computer, as "." does. Another domain gives the same
    // error as a wrong password.
    const std::wstring l_strDomain = p_pszDomain ? p_pszDomain : L"";
    if (!l_strDomain.empty() && l_strDomain != L"." &&
        !text::EqualNoCase(l_strDomain, sys::ComputerName()))
        return Fail(ERROR_LOGON_FAILURE, FALSE);
    DWORD l_dwError = 0;
    auto l_pStore = security::SecurityStore::ForMachine(l_dwError);
    if (!l_pStore) return Fail(l_dwError, FALSE);
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    security::UserRecord l_user;
    // A null password is checked as an empty one. An unknown user and a wrong password share one
    // error, so the caller cannot tell them apart; disabled and expired accounts are reported only
    // after the password has matched.
    if (!security::FindUser(*l_pStore, p_pszUser, l_user) ||
        !security::CheckPassword(p_pszPassword ? p_pszPassword : L"", l_user.strHash))
        return Fail(ERROR_LOGON_FAILURE, FALSE);
    if (l_user.dwFlags & UF_ACCOUNTDISABLE) return Fail(ERROR_ACCOUNT_DISABLED, FALSE);
    if (l_user.bExpired) return Fail(ERROR_PASSWORD_EXPIRED, FALSE);
    auto l_pToken = std::make_shared<TokenObject>();
    l_pToken->m_dwAccess = TOKEN_ALL_ACCESS;
    // FilteredToken applies to the process token alone: a logon made here gets Administrators
    // fully enabled if the account belongs to it.
    l_pToken->m_identity =
        LogonIdentity(*l_pStore, security::UserSidText(*l_pStore, l_user.nRid), false);
    *p_phToken = RegisterHandle(l_pToken);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL LookupPrivilegeValue(const wchar_t* p_pszSystemName, const wchar_t* p_pszName, LUID* p_pLuid) {
    if (!p_pszName || !p_pLuid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // A non-empty system name is refused even if it is this computer's own.
    if (p_pszSystemName && *p_pszSystemName) return Fail(ERROR_BAD_NETPATH, FALSE);
    DWORD l_nLuid = LuidOf(p_pszName);
    if (!l_nLuid) return Fail(ERROR_NO_SUCH_PRIVILEGE, FALSE);
    p_pLuid->LowPart = l_nLuid;
    p_pLuid->HighPart = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL LookupPrivilegeName(const wchar_t* p_pszSystemName, const LUID* p_pLuid, wchar_t* p_pszName,
                         DWORD* p_pcchName) {
    if (!p_pLuid || !p_pcchName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_pszSystemName && *p_pszSystemName) return Fail(ERROR_BAD_NETPATH, FALSE);
    for (const auto& l_p : kPrivileges) {
        // Every LUID in the table has a zero high part, so a non-zero one skips all rows and ends
        // in ERROR_NO_SUCH_PRIVILEGE. So does LUID 26, as the table goes from 25 to 28.
        if (p_pLuid->HighPart || l_p.nLuid != p_pLuid->LowPart) continue;
        const size_t l_n = std::wcslen(l_p.pszName);
        // The buffer needs room for the NUL, though the count given back leaves it out.
        // "SeShutdownPrivilege" has 19 characters: a buffer of 19 fails and reports 19, one of 20
        // succeeds and also reports 19. A caller must therefore allocate one more than reported.
        if (!p_pszName || *p_pcchName <= l_n) {
            *p_pcchName = static_cast<DWORD>(l_n);
            return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
        }
        std::wmemcpy(p_pszName, l_p.pszName, l_n + 1);
        *p_pcchName = static_cast<DWORD>(l_n);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    return Fail(ERROR_NO_SUCH_PRIVILEGE, FALSE);
}

// Works in three steps under one lock: list the changes, report the old attributes of what will
// change, then apply. The handle serves only for the access check; the privileges changed are
// those of the whole process.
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
        // Only enabled privileges are listed, so the previous state names just those that were
        // switched off. p_pNewState is ignored here and may be null.
        for (const auto& l_kv : l_held)
            if (l_kv.second & SE_PRIVILEGE_ENABLED) l_changes.emplace_back(l_kv.first, 0);
    } else {
        const LUID_AND_ATTRIBUTES* l_pEntries = p_pNewState->Privileges;
        for (DWORD l_i = 0; l_i < p_pNewState->PrivilegeCount; ++l_i) {
            const auto& l_entry = l_pEntries[l_i];
            auto l_it = l_entry.Luid.HighPart ? l_held.end() : l_held.find(l_entry.Luid.LowPart);
            // A privilege that is not held is skipped and the rest are still applied; the call
            // then succeeds with ERROR_NOT_ALL_ASSIGNED.
            if (l_it == l_held.end()) {
                l_bNotAll = true;
                continue;
            }
            // Other attribute bits are dropped, so the new value is 0, 2 or the removal mark:
            // attributes 3 give 2. Removal wins when both bits are set. The mark ~0 equals neither
            // 0 nor 2, so a removal is listed whatever the current state, while enabling what is
            // already enabled is not.
            DWORD l_dwNew = (l_entry.Attributes & SE_PRIVILEGE_REMOVED)
                                ? ~0u
                                : (l_entry.Attributes & SE_PRIVILEGE_ENABLED);
            if (l_dwNew != (l_it->second & SE_PRIVILEGE_ENABLED))
                l_changes.emplace_back(l_it->first, l_dwNew);
        }
    }
    if (p_pPreviousState) {
        // The size depends on the changes, not on the entries passed in: two changes need 16 + 12
        // = 28 bytes, none or one needs 16. The length is stored before the test, so a caller with
        // a short buffer learns what to allocate.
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
            // Still the old attributes, since nothing has been applied yet. Each listed LUID was
            // found in the map, so the index does not insert a new entry.
            l_pOut[l_i].Attributes = l_held[l_changes[l_i].first];
        }
    }
    for (const auto& l_change : l_changes) {
        // A removed privilege leaves the map and cannot be enabled again until another attach
        // rebuilds it.
        if (l_change.second == ~0u)
            l_held.erase(l_change.first);
        else
            l_held[l_change.first] = l_change.second;
    }
    // The return value alone does not show whether everything was assigned; the caller has to read
    // the last error.
    SetLastError(l_bNotAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}

namespace token {

// Compares SID bytes, and the first matching group decides. It holds for a normal administrator
// and for the system account, and is false for a filtered token or when the accounts could not be
// read, as the group list is then empty.
bool IsAdministrator() {
    const TokenIdentity l_identity = security::ProcessIdentity();
    const security::SidBytes l_admins = security::WellKnownSid(kAdministrators);
    for (const auto& l_group : l_identity.groups)
        if (l_group.first == l_admins)
            return (l_group.second & SE_GROUP_ENABLED) &&
                   !(l_group.second & SE_GROUP_USE_FOR_DENY_ONLY);
    return false;
}

// The flag is part of the cache's key, so the next ProcessIdentity builds the system identity
// without any clearing here. Tokens already open keep the identity they were given.
void UseSystemAccount() {
    g_bSystemAccount = true;
}

// Goes through the cached identity, so after UseSystemAccount it gives "S-1-5-18".
std::wstring UserSidText() {
    return security::SidToText(security::ProcessIdentity().user);
}

// Takes the token's mutex itself, which is not recursive, so it must not be called with that mutex
// held. An unknown name becomes LUID 0, which is not in the map, and counts as not enabled.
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
