/*
 * Translates between account names and SIDs. Each lookup checks its arguments, picks the store for
 * the system name, resolves the account under the store's lock and hands the result out after the
 * lock is released. Both end in Answer, which either fills the outputs or writes the needed size
 * of each part that did not fit. A caller can therefore ask once with null buffers, allocate, and
 * ask again.
 */
#include "win/security/Lookup.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/security/Accounts.h"
#include "win/security/NetCommon.h"

#include <cstring>
#include <cwchar>

namespace win {

namespace {

// Whether the text fits a buffer of *p_pcch characters with its NUL; the size needed either way.
bool Fits(const std::wstring& p_str, const wchar_t* p_pszBuffer, DWORD* p_pcch) {
    // The comparison is strict to leave room for the NUL: a text of 5 characters needs *p_pcch to
    // be at least 6. With 5 the answer is false and *p_pcch becomes 6; a count that is large
    // enough is left alone here.
    const bool l_bFits = p_pszBuffer && *p_pcch > p_str.size();
    if (!l_bFits) *p_pcch = static_cast<DWORD>(p_str.size() + 1);
    return l_bFits;
}

// Call only after Fits has agreed, as nothing is checked here. The count written leaves the NUL
// out, so a text of 5 characters asks for 6 on failure but reports 5 on success.
void Copy(const std::wstring& p_str, wchar_t* p_pszBuffer, DWORD* p_pcch) {
    std::wmemcpy(p_pszBuffer, p_str.c_str(), p_str.size() + 1);
    *p_pcch = static_cast<DWORD>(p_str.size());
}

// The answer of both lookups: two texts (or a SID and a text) that must both fit.
BOOL Answer(const security::AccountRef& p_ref, PSID p_pSid, DWORD* p_pcbSid, wchar_t* p_pszName,
            DWORD* p_pcchName, wchar_t* p_pszDomain, DWORD* p_pcchDomain, SID_NAME_USE* p_pUse) {
    bool l_bFits = Fits(p_ref.strDomain, p_pszDomain, p_pcchDomain);
    if (p_pcbSid) {
        const bool l_bSid = p_pSid && *p_pcbSid >= p_ref.sid.size();
        if (!l_bSid) *p_pcbSid = static_cast<DWORD>(p_ref.sid.size());
        l_bFits = l_bSid && l_bFits;
    }
    // Fits stands left of && so that it runs even when an earlier part failed. The other way
    // round, the name's needed size would go unreported and the caller would need another round.
    if (p_pcchName) l_bFits = Fits(p_ref.strName, p_pszName, p_pcchName) && l_bFits;
    if (!l_bFits) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    if (p_pcbSid) {
        std::memcpy(p_pSid, p_ref.sid.data(), p_ref.sid.size());
        *p_pcbSid = static_cast<DWORD>(p_ref.sid.size());
    }
    if (p_pcchName) Copy(p_ref.strName, p_pszName, p_pcchName);
    Copy(p_ref.strDomain, p_pszDomain, p_pcchDomain);
    if (p_pUse) *p_pUse = p_ref.use;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

BOOL LookupAccountName(const wchar_t* p_pszSystemName, const wchar_t* p_pszAccountName, PSID p_pSid,
                       DWORD* p_pcbSid, wchar_t* p_pszDomain, DWORD* p_pcchDomain,
                       SID_NAME_USE* p_pUse) {
    if (!p_pszAccountName || !p_pcbSid || !p_pcchDomain)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD l_dwError = 0;
    auto l_pStore = security::StoreFor(p_pszSystemName, l_dwError);
    if (!l_pStore) return Fail(l_dwError, FALSE);
    security::AccountRef l_ref;
    {
        std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
        if (!security::ResolveName(*l_pStore, p_pszAccountName, l_ref))
            return Fail(ERROR_NONE_MAPPED, FALSE);
    }
    return Answer(l_ref, p_pSid, p_pcbSid, nullptr, nullptr, p_pszDomain, p_pcchDomain, p_pUse);
}

BOOL LookupAccountSid(const wchar_t* p_pszSystemName, PSID p_pSid, wchar_t* p_pszName,
                      DWORD* p_pcchName, wchar_t* p_pszDomain, DWORD* p_pcchDomain,
                      SID_NAME_USE* p_pUse) {
    if (!p_pcchName || !p_pcchDomain) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    security::SidBytes l_sid;
    if (!security::ReadSid(p_pSid, l_sid)) return Fail(ERROR_INVALID_SID, FALSE);
    DWORD l_dwError = 0;
    auto l_pStore = security::StoreFor(p_pszSystemName, l_dwError);
    if (!l_pStore) return Fail(l_dwError, FALSE);
    security::AccountRef l_ref;
    {
        std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
        if (!security::ResolveSid(*l_pStore, l_sid, l_ref)) return Fail(ERROR_NONE_MAPPED, FALSE);
    }
    return Answer(l_ref, nullptr, nullptr, p_pszName, p_pcchName, p_pszDomain, p_pcchDomain,
                  p_pUse);
}

} // namespace win
