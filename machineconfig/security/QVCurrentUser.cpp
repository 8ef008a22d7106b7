/*
 * Asks Windows which account the running thread acts for and what that account may do. Both
 * questions start at OpenOwnToken, which prefers the thread's impersonation token to the
 * process's. The constructor stores the names once through ReadFromToken, whereas IsUserAdmin
 * works out its answer anew on each call, from a temporary security descriptor and an access
 * check. Failures show only as false or as empty names; nothing is logged.
 */
#include "machineconfig/security/QVCurrentUser.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/process/Threads.h"
#include "win/security/Acl.h"
#include "win/security/Descriptors.h"
#include "win/security/Lookup.h"
#include "win/security/Sid.h"
#include "win/security/Token.h"

namespace {

// Characters in each name buffer, the closing zero included. A name that does not fit makes the
// lookup fail.
constexpr win::DWORD kNameChars = 260;

// The thread's token, else the process's; null on any other failure.
win::HANDLE OpenOwnToken(win::DWORD p_dwAccess) {
    win::HANDLE l_hToken = nullptr;
    // TRUE has the right to open the token checked against the process instead of the impersonated
    // account, which may lack it.
    if (win::OpenThreadToken(win::GetCurrentThread(), p_dwAccess, win::TRUE, &l_hToken))
        return l_hToken;
    // Only this error means that the thread impersonates nobody. Falling back after any other
    // would report the process's account for a thread that acts as someone else.
    if (win::GetLastError() != win::ERROR_NO_TOKEN) return nullptr;
    if (win::OpenProcessToken(win::GetCurrentProcess(), p_dwAccess, &l_hToken)) return l_hToken;
    return nullptr;
}

} // namespace

QVCurrentUser::QVCurrentUser() {
    wchar_t l_szName[kNameChars] = {}, l_szDomain[kNameChars] = {};
    if (!ReadFromToken(l_szName, kNameChars, l_szDomain, kNameChars)) return;
    m_strUserName = l_szName;
    m_strDomain = l_szDomain;
}

bool QVCurrentUser::ReadFromToken(wchar_t* p_pszName, win::DWORD p_cchName, wchar_t* p_pszDomain,
                                  win::DWORD p_cchDomain) {
    win::HANDLE l_hToken = OpenOwnToken(win::TOKEN_QUERY);
    if (!l_hToken) return false;
    win::DWORD l_nNeeded = 0;
    bool l_bResult = false;
    // This call is meant to fail: without a buffer it yields the size needed, as TOKEN_USER is
    // followed by a SID of varying length.
    if (!win::GetTokenInformation(l_hToken, win::TokenUser, nullptr, 0, &l_nNeeded) &&
        win::GetLastError() == win::ERROR_INSUFFICIENT_BUFFER) {
        void* l_pInfo = win::HeapAlloc(win::GetProcessHeap(), 0, l_nNeeded);
        if (l_pInfo &&
            win::GetTokenInformation(l_hToken, win::TokenUser, l_pInfo, l_nNeeded, &l_nNeeded)) {
            win::SID_NAME_USE l_use;
            // The SID pointer leads into l_pInfo, so the lookup has to come before the HeapFree.
            // The null system name starts the search on the local computer.
            l_bResult = win::LookupAccountSid(
                            nullptr, static_cast<win::TOKEN_USER*>(l_pInfo)->User.Sid, p_pszName,
                            &p_cchName, p_pszDomain, &p_cchDomain, &l_use) != win::FALSE;
        }
        if (l_pInfo) win::HeapFree(win::GetProcessHeap(), 0, l_pInfo);
    }
    win::CloseHandle(l_hToken);
    return l_bResult;
}

bool QVCurrentUser::IsUserAdmin() {
    // DuplicateToken needs TOKEN_DUPLICATE, and AccessCheck needs TOKEN_QUERY on the token it is
    // given.
    win::HANDLE l_hToken = OpenOwnToken(win::TOKEN_DUPLICATE | win::TOKEN_QUERY);
    if (!l_hToken) return false;
    win::HANDLE l_hImpersonation = nullptr;
    win::PSID l_pAdmins = nullptr;
    win::PACL l_pAcl = nullptr;
    win::PSECURITY_DESCRIPTOR l_pSd = nullptr;
    // Starts as a refusal, so the answer is false when the token cannot be duplicated or the SID
    // cannot be made.
    win::BOOL l_bStatus = win::FALSE;
    // AccessCheck accepts only an impersonation token, and a process token is a primary one, hence
    // the duplicate. The SID built here is S-1-5-32-544, BUILTIN\Administrators.
    if (win::DuplicateToken(l_hToken, win::SecurityImpersonation, &l_hImpersonation) &&
        win::AllocateAndInitializeSid(&win::SECURITY_NT_AUTHORITY, 2,
                                      win::SECURITY_BUILTIN_DOMAIN_RID,
                                      win::DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &l_pAdmins)) {
        // One entry granting read and write to Administrators; they own it too.
        const win::DWORD l_nAcl = sizeof(win::ACL) + sizeof(win::ACCESS_ALLOWED_ACE) +
                                  win::GetLengthSid(l_pAdmins) - sizeof(win::DWORD);
        // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, so one is subtracted: 8
        // + 12 + 16 - 4 = 32 bytes for this 16-byte SID.
        l_pAcl = static_cast<win::PACL>(win::LocalAlloc(win::LPTR, l_nAcl));
        l_pSd = win::LocalAlloc(win::LPTR, sizeof(win::SECURITY_DESCRIPTOR));
        // Private access bits: read is 1, write is 2, execute nothing, all is 3. The entry below
        // grants 3 and the check asks for 1.
        win::GENERIC_MAPPING l_mapping = {1, 2, 0, 3};
        win::PRIVILEGE_SET l_privileges;
        win::DWORD l_nPrivileges = sizeof l_privileges, l_dwGranted = 0;
        // The steps run in order and stop at the first failure. Owner and group are set because
        // AccessCheck rejects a descriptor without them. The descriptor stores only pointers to
        // the ACL and the SID, so both must live until the check is done.
        if (!l_pAcl || !l_pSd ||
            !win::InitializeSecurityDescriptor(l_pSd, win::SECURITY_DESCRIPTOR_REVISION) ||
            !win::InitializeAcl(l_pAcl, l_nAcl, win::ACL_REVISION) ||
            !win::AddAccessAllowedAce(l_pAcl, win::ACL_REVISION, 3, l_pAdmins) ||
            !win::SetSecurityDescriptorDacl(l_pSd, win::TRUE, l_pAcl, win::FALSE) ||
            !win::SetSecurityDescriptorOwner(l_pSd, l_pAdmins, win::FALSE) ||
            !win::SetSecurityDescriptorGroup(l_pSd, l_pAdmins, win::FALSE) ||
            !win::IsValidSecurityDescriptor(l_pSd) ||
            !win::AccessCheck(l_pSd, l_hImpersonation, 1, &l_mapping, &l_privileges, &l_nPrivileges,
                              &l_dwGranted, &l_bStatus))
            l_bStatus = win::FALSE;
    }
    // LocalFree accepts null, so these two need no test, unlike the SID and the duplicated handle.
    win::LocalFree(l_pSd);
    win::LocalFree(l_pAcl);
    if (l_pAdmins) win::FreeSid(l_pAdmins);
    if (l_hImpersonation) win::CloseHandle(l_hImpersonation);
    win::CloseHandle(l_hToken);
    return l_bStatus != win::FALSE;
}
