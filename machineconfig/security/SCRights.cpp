// Account rights through the local security policy.

#include "machineconfig/security/SC.h"
#include "machineconfig/security/SCSid.h"

#include "foundation/log/Log.h"
#include "foundation/util/QVStringlist.h"
#include "foundation/util/SystemUtil.h"

#include <cwchar>

namespace {

// The characters an LSA string holds with its terminating NUL.
constexpr size_t kMaxLsaChars = 0xFFFF / sizeof(wchar_t) - 1;

} // namespace

// The LSA string only borrows p_pszText, so that text must outlive every use of the structure.
// Null text gives a null buffer with both sizes 0.
void SC::InitLsaString(win::LSA_UNICODE_STRING* p_pLsaString, const wchar_t* p_pszText) {
    if (!p_pLsaString) return;
    if (!p_pszText) {
        p_pLsaString->Buffer = nullptr;
        p_pLsaString->Length = 0;
        p_pLsaString->MaximumLength = 0;
        return;
    }
    const size_t l_nLength = std::wcslen(p_pszText);
    p_pLsaString->Buffer = const_cast<wchar_t*>(p_pszText);
    // Both sizes count bytes, Length without the NUL and MaximumLength with it: 10 characters give
    // 20 and 22. The casts drop higher bits, so callers keep to kMaxLsaChars, 32766, which gives
    // 65532 and 65534.
    p_pLsaString->Length = static_cast<win::WORD>(l_nLength * sizeof(wchar_t));
    p_pLsaString->MaximumLength = static_cast<win::WORD>((l_nLength + 1) * sizeof(wchar_t));
}

// The null system name opens this computer's policy. The caller owns a handle that is not null and
// must pass it to LsaClose.
win::LSA_HANDLE SC::OpenPolicy() {
    win::LSA_OBJECT_ATTRIBUTES l_attributes = {};
    win::LSA_HANDLE l_hPolicy = nullptr;
    const win::NTSTATUS l_status =
        win::LsaOpenPolicy(nullptr, &l_attributes, win::POLICY_ALL_ACCESS, &l_hPolicy);
    if (l_status != win::STATUS_SUCCESS) {
        QV_LOG_ERROR(L"OpenPolicy returned " +
                     std::to_wstring(win::LsaNtStatusToWinError(l_status)) + L"\n");
        return nullptr;
    }
    return l_hPolicy;
}

// An account that fails is logged and turns the result false, but the loop goes on, and changes
// already made for other accounts stay.
bool SC::AddPrivelege(const std::wstring& p_strRight, const std::wstring& p_strAccounts,
                      bool p_bGrant) {
    QVStringlist l_accounts;
    l_accounts.Split(p_strAccounts);
    if (l_accounts.empty()) return false;
    // An LSA string counts its bytes in 16 bits: a longer name would wrap to another right.
    if (p_strRight.size() > kMaxLsaChars) {
        QV_LOG_ERROR(L"An account right's name of " + std::to_wstring(p_strRight.size()) +
                     L" characters, not applied");
        return false;
    }
    win::LSA_HANDLE l_hPolicy = OpenPolicy();
    if (!l_hPolicy) return false;
    win::LSA_UNICODE_STRING l_right;
    InitLsaString(&l_right, p_strRight.c_str());
    bool l_bResult = true;
    for (const auto& l_strAccount : l_accounts) {
        // A new object for each account, because LookupAccount refuses one that already holds a
        // SID.
        SCSid l_sid;
        const bool l_bIsValidSidPtr = l_sid.LookupAccount(L"", l_strAccount);
        QV_LOG_VALUE(3, l_bIsValidSidPtr);
        if (!l_bIsValidSidPtr) {
            QV_LOG_ERROR(L"Account not found: " + l_strAccount);
            l_bResult = false;
            continue;
        }
        // FALSE removes just the named right; TRUE would strip the account of all its rights.
        const win::NTSTATUS l_status =
            p_bGrant
                ? win::LsaAddAccountRights(l_hPolicy, l_sid.GetSid(), &l_right, 1)
                : win::LsaRemoveAccountRights(l_hPolicy, l_sid.GetSid(), win::FALSE, &l_right, 1);
        if (l_status != win::STATUS_SUCCESS) {
            QV_LOG_ERROR((p_bGrant ? L"Granting " : L"Revoking ") + p_strRight + L" for " +
                         l_strAccount + L" failed: " +
                         FormatSystemError(win::LsaNtStatusToWinError(l_status)));
            l_bResult = false;
        }
    }
    // Failures inside the loop continue instead of returning, so the handle is closed here
    // whatever happened to the accounts.
    win::LsaClose(l_hPolicy);
    return l_bResult;
}
