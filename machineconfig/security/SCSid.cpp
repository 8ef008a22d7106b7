/*
 * Turns an account name into a SID by asking Windows twice, first for the sizes and then for the
 * bytes, which stay in the object. GetSid lends a pointer into those bytes and ToString formats
 * them, so both give an empty answer until a lookup has succeeded.
 */
#include "machineconfig/security/SCSid.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/util/SystemUtil.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/security/Lookup.h"
#include "win/security/Sid.h"

#include <algorithm>

namespace {

// The domain buffer of the first ask; a longer domain is asked for at its size.
constexpr win::DWORD kDomainChars = 80;

} // namespace

bool SCSid::LookupAccount(const std::wstring& p_strSystem, const std::wstring& p_strAccount) {
    if (!m_abSid.empty()) return false;
    const wchar_t* l_pszSystem = p_strSystem.empty() ? nullptr : p_strSystem.c_str();
    win::DWORD l_cbSid = 0, l_cchDomain = kDomainChars;
    std::vector<wchar_t> l_domain(kDomainChars);
    // Without a SID buffer the call is expected to fail with ERROR_INSUFFICIENT_BUFFER and to put
    // the needed size in l_cbSid. Another error ends the lookup here.
    if (win::LookupAccountName(l_pszSystem, p_strAccount.c_str(), nullptr, &l_cbSid,
                               l_domain.data(), &l_cchDomain, &m_eAccountType) ||
        win::GetLastError() != win::ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<win::BYTE> l_sid(l_cbSid);
    // The buffer does not shrink: a count of 7 keeps 80 characters, a count of 100 makes it 100.
    l_domain.resize(std::max(l_cchDomain, kDomainChars));
    l_cchDomain = static_cast<win::DWORD>(l_domain.size());
    if (!win::LookupAccountName(l_pszSystem, p_strAccount.c_str(), l_sid.data(), &l_cbSid,
                                l_domain.data(), &l_cchDomain, &m_eAccountType)) {
        const win::DWORD l_dwError = win::GetLastError();
        QVErrorInternal(L"LookupAccountName: " + FormatSystemError(l_dwError),
                        static_cast<int>(l_dwError));
        return false;
    }
    // Stored only after the second call succeeded, so a failed lookup leaves the object free for
    // another try.
    m_abSid = l_sid;
    return true;
}

win::PSID SCSid::GetSid() const {
    return m_abSid.empty() ? nullptr : const_cast<win::BYTE*>(m_abSid.data());
}

std::wstring SCSid::ToString() const {
    win::PSID l_pSid = GetSid();
    if (!l_pSid || !win::IsValidSid(l_pSid) || win::GetLengthSid(l_pSid) > m_abSid.size())
        return std::wstring();
    wchar_t* l_psz = nullptr;
    if (!win::ConvertSidToStringSid(l_pSid, &l_psz)) return std::wstring();
    // Copied first, because the text belongs to the system's allocation and is gone after
    // LocalFree.
    std::wstring l_str = l_psz;
    win::LocalFree(l_psz);
    return l_str;
}
