/*
 * Keeps account rights as pairs of SID text and right name in the store's rights table, and
 * answers in NTSTATUS codes. LsaOpenPolicy decides once what a handle may do and records it; later
 * calls compare their need with that record instead of testing for an administrator again. Calls
 * about one SID pass through Open, which checks handle, access and SID before it fetches the
 * store. Changes run in one transaction under the store's lock, while lists are read under the
 * lock and packed into a single block afterwards.
 */
#include "win/security/Lsa.h"

#include "win/core/Errors.h"
#include "win/core/FormatMessage.h"
#include "win/core/Handles.h"
#include "win/security/Block.h"
#include "win/security/NetCommon.h"
#include "win/security/Sid.h"
#include "win/security/Token.h"
#include "win/text/Encoding.h"

#include <cstdlib>
#include <vector>

namespace win {

namespace {

class PolicyObject : public HandleObject {
public:
    // The access bits asked for at opening, kept unchanged. A handle opened with 0 is valid and
    // can be closed, but the calls that need a right refuse it with STATUS_ACCESS_DENIED.
    DWORD m_dwAccess = 0;
};

// Account rights that are no privileges.
const wchar_t* const kLogonRights[] = {
    L"SeInteractiveLogonRight",
    L"SeNetworkLogonRight",
    L"SeBatchLogonRight",
    L"SeServiceLogonRight",
    L"SeRemoteInteractiveLogonRight",
    L"SeDenyInteractiveLogonRight",
    L"SeDenyNetworkLogonRight",
    L"SeDenyBatchLogonRight",
    L"SeDenyServiceLogonRight",
    L"SeDenyRemoteInteractiveLogonRight",
};

// The privileges beyond those a token can hold today (LookupPrivilegeValue knows those).
const wchar_t* const kMorePrivileges[] = {
    L"SeIncreaseWorkingSetPrivilege",
    L"SeTimeZonePrivilege",
    L"SeCreateSymbolicLinkPrivilege",
    L"SeRelabelPrivilege",
    L"SeTrustedCredManAccessPrivilege",
    L"SeEnableDelegationPrivilege",
    L"SeSyncAgentPrivilege",
};

// The right's name as Windows spells it; empty for an unknown one.
std::wstring KnownRight(const std::wstring& p_strName) {
    // The name goes to a LUID and back to get the standard spelling, whatever case the caller
    // used. With one spelling in the table, a later DELETE by name finds a right that was added in
    // another case.
    LUID l_luid;
    wchar_t l_szName[64];
    DWORD l_cch = 64;
    if (LookupPrivilegeValue(nullptr, p_strName.c_str(), &l_luid) &&
        LookupPrivilegeName(nullptr, &l_luid, l_szName, &l_cch))
        return l_szName;
    for (const wchar_t* l_psz : kLogonRights)
        if (text::EqualNoCase(p_strName, l_psz)) return l_psz;
    for (const wchar_t* l_psz : kMorePrivileges)
        if (text::EqualNoCase(p_strName, l_psz)) return l_psz;
    return std::wstring();
}

std::wstring FromLsa(const LSA_UNICODE_STRING& p_str) {
    if (!p_str.Buffer) return std::wstring();
    // Length counts bytes and the text need not end in a NUL, so the size comes from the division:
    // with a 2-byte wchar_t, 34 bytes give the 17 characters of SeBackupPrivilege.
    return std::wstring(p_str.Buffer, p_str.Length / sizeof(wchar_t));
}

NTSTATUS StatusOf(DWORD p_dwWin32) {
    switch (p_dwWin32) {
    case ERROR_SUCCESS:
        return STATUS_SUCCESS;
    case ERROR_ACCESS_DENIED:
        return STATUS_ACCESS_DENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
        return STATUS_NO_MEMORY;
    // The remaining codes collapse into this one, including those StoreFor gives for another
    // computer's name.
    default:
        return STATUS_INTERNAL_DB_ERROR;
    }
}

// The policy handle, and the store behind it, for a call that needs the access.
std::shared_ptr<security::SecurityStore> Open(LSA_HANDLE p_hPolicy, DWORD p_dwAccess, PSID p_pSid,
                                              std::wstring& p_strSid, NTSTATUS& p_status) {
    auto l_pPolicy = LookupHandleAs<PolicyObject>(p_hPolicy);
    // The comma expression sets the status and returns null in one statement. Callers test the
    // pointer and pass the status on when it is null.
    if (!l_pPolicy) return p_status = STATUS_INVALID_HANDLE, nullptr;
    // Every bit of the request must be held, so the masked value is compared with the whole
    // request and not with zero.
    if ((l_pPolicy->m_dwAccess & p_dwAccess) != p_dwAccess)
        return p_status = STATUS_ACCESS_DENIED, nullptr;
    security::SidBytes l_sid;
    if (!security::ReadSid(p_pSid, l_sid)) return p_status = STATUS_INVALID_PARAMETER, nullptr;
    // The text form is the key of the rights table; adding, removing and listing must all go
    // through it to meet the same rows.
    p_strSid = security::SidToText(l_sid);
    DWORD l_dw = 0;
    auto l_pStore = security::SecurityStore::ForMachine(l_dw);
    p_status = StatusOf(l_dw);
    return l_pStore;
}

} // namespace

NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* p_pSystemName, LSA_OBJECT_ATTRIBUTES*,
                       DWORD p_dwDesiredAccess, LSA_HANDLE* p_phPolicy) {
    if (!p_phPolicy) return STATUS_INVALID_PARAMETER;
    *p_phPolicy = nullptr;
    const std::wstring l_strSystem = p_pSystemName ? FromLsa(*p_pSystemName) : L"";
    DWORD l_dw = 0;
    // The store is fetched only to test the system name and that the store opens. The handle does
    // not keep it; later calls fetch it themselves.
    if (!security::StoreFor(l_strSystem.c_str(), l_dw)) return StatusOf(l_dw);
    // Looking rights up is anyone's; changing them an administrator's.
    const DWORD l_dwReading = POLICY_VIEW_LOCAL_INFORMATION | POLICY_LOOKUP_NAMES;
    // A bit outside the two reading ones calls for an administrator: 0x0801 leaves 0 after the
    // mask and passes, while 0x0811 leaves 0x0010, POLICY_CREATE_ACCOUNT, and the token is tested.
    if ((p_dwDesiredAccess & ~l_dwReading) && !token::IsAdministrator())
        return STATUS_ACCESS_DENIED;
    auto l_pPolicy = std::make_shared<PolicyObject>();
    l_pPolicy->m_dwAccess = p_dwDesiredAccess;
    *p_phPolicy = RegisterHandle(l_pPolicy);
    return STATUS_SUCCESS;
}

NTSTATUS LsaClose(LSA_HANDLE p_hPolicy) {
    // The type is checked first so that a handle of another kind is not released through this
    // call.
    if (!LookupHandleAs<PolicyObject>(p_hPolicy)) return STATUS_INVALID_HANDLE;
    ReleaseHandle(p_hPolicy);
    return STATUS_SUCCESS;
}

NTSTATUS LsaAddAccountRights(LSA_HANDLE p_hPolicy, PSID p_pSid, LSA_UNICODE_STRING* p_pRights,
                             ULONG p_nCount) {
    NTSTATUS l_status = 0;
    std::wstring l_strSid;
    auto l_pStore = Open(p_hPolicy, POLICY_CREATE_ACCOUNT, p_pSid, l_strSid, l_status);
    if (!l_pStore) return l_status;
    if (!p_pRights || !p_nCount) return STATUS_INVALID_PARAMETER;
    std::vector<std::wstring> l_rights;
    for (ULONG l_n = 0; l_n < p_nCount; ++l_n) {
        // All names are resolved before the transaction starts, so an unknown right ends the call
        // with the table untouched. The SID is not looked up as an account here, so one that
        // belongs to no account can be given rights too.
        std::wstring l_strRight = KnownRight(FromLsa(p_pRights[l_n]));
        if (l_strRight.empty()) return STATUS_NO_SUCH_PRIVILEGE;
        l_rights.push_back(l_strRight);
    }
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    // Declared after the lock, so the transaction object is destroyed while the lock is still
    // held. The error returns in the loop leave without Commit.
    sqlite::Transaction l_tx(l_pStore->Db());
    if (l_tx.Error()) return StatusOf(l_tx.Error());
    for (const auto& l_strRight : l_rights)
        if (DWORD l_dw = l_pStore->Db()
                             .Prepare("INSERT OR IGNORE INTO rights(sid, name) VALUES(?, ?)")
                             .Bind(1, l_strSid)
                             .Bind(2, l_strRight)
                             .Run())
            return StatusOf(l_dw);
    return StatusOf(l_tx.Commit());
}

NTSTATUS LsaRemoveAccountRights(LSA_HANDLE p_hPolicy, PSID p_pSid, BOOL p_bAllRights,
                                LSA_UNICODE_STRING* p_pRights, ULONG p_nCount) {
    NTSTATUS l_status = 0;
    std::wstring l_strSid;
    auto l_pStore = Open(p_hPolicy, POLICY_CREATE_ACCOUNT, p_pSid, l_strSid, l_status);
    if (!l_pStore) return l_status;
    if (!p_bAllRights && (!p_pRights || !p_nCount)) return STATUS_INVALID_PARAMETER;
    std::vector<std::wstring> l_rights;
    // With p_bAllRights the list is not read at all: it may be null, and unknown names in it go
    // unnoticed. l_rights then stays empty and the second DELETE loop below does nothing.
    for (ULONG l_n = 0; !p_bAllRights && l_n < p_nCount; ++l_n) {
        std::wstring l_strRight = KnownRight(FromLsa(p_pRights[l_n]));
        if (l_strRight.empty()) return STATUS_NO_SUCH_PRIVILEGE;
        l_rights.push_back(l_strRight);
    }
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    auto& l_db = l_pStore->Db();
    sqlite::Transaction l_tx(l_db);
    if (l_tx.Error()) return StatusOf(l_tx.Error());
    if (p_bAllRights) {
        if (DWORD l_dw = l_db.Prepare("DELETE FROM rights WHERE sid = ?").Bind(1, l_strSid).Run())
            return StatusOf(l_dw);
    }
    for (const auto& l_strRight : l_rights)
        if (DWORD l_dw = l_db.Prepare("DELETE FROM rights WHERE sid = ? AND name = ?")
                             .Bind(1, l_strSid)
                             .Bind(2, l_strRight)
                             .Run())
            return StatusOf(l_dw);
    return StatusOf(l_tx.Commit());
}

NTSTATUS LsaEnumerateAccountRights(LSA_HANDLE p_hPolicy, PSID p_pSid,
                                   LSA_UNICODE_STRING** p_ppRights, ULONG* p_pnCount) {
    if (!p_ppRights || !p_pnCount) return STATUS_INVALID_PARAMETER;
    *p_ppRights = nullptr;
    *p_pnCount = 0;
    NTSTATUS l_status = 0;
    std::wstring l_strSid;
    auto l_pStore = Open(p_hPolicy, POLICY_LOOKUP_NAMES, p_pSid, l_strSid, l_status);
    if (!l_pStore) return l_status;
    std::vector<std::wstring> l_rights;
    {
        // The scope ends the statement first and the lock second, before the block is built from
        // the copied names.
        std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
        auto l_stmt = l_pStore->Db().Prepare("SELECT name FROM rights WHERE sid = ? ORDER BY name");
        l_stmt.Bind(1, l_strSid);
        while (l_stmt.Step()) l_rights.push_back(l_stmt.Text(0));
    }
    if (l_rights.empty()) return STATUS_OBJECT_NAME_NOT_FOUND;
    void* l_p = security::BuildBlock(
        sizeof(LSA_UNICODE_STRING) * l_rights.size(), [&](security::Block& p_block) {
            for (size_t l_n = 0; l_n < l_rights.size(); ++l_n) {
                auto& l_rec = p_block.Record<LSA_UNICODE_STRING>(l_n);
                // Length leaves the NUL out and MaximumLength counts it: 17 characters of 2 bytes
                // give 34 and 36.
                l_rec.Length = static_cast<WORD>(l_rights[l_n].size() * sizeof(wchar_t));
                l_rec.MaximumLength = l_rec.Length + sizeof(wchar_t);
                l_rec.Buffer = p_block.Put(l_rights[l_n]);
            }
        });
    if (!l_p) return STATUS_NO_MEMORY;
    *p_ppRights = static_cast<LSA_UNICODE_STRING*>(l_p);
    *p_pnCount = static_cast<ULONG>(l_rights.size());
    return STATUS_SUCCESS;
}

NTSTATUS LsaEnumerateAccounts(LSA_HANDLE p_hPolicy, ULONG* p_pnContext, void** p_ppBuffer, ULONG,
                              ULONG* p_pnCountReturned) {
    if (!p_pnContext || !p_ppBuffer || !p_pnCountReturned) return STATUS_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    *p_pnCountReturned = 0;
    // Open is not used here because it insists on a SID, and this call has none to give; handle
    // and access are checked by hand.
    auto l_pPolicy = LookupHandleAs<PolicyObject>(p_hPolicy);
    if (!l_pPolicy) return STATUS_INVALID_HANDLE;
    if (!(l_pPolicy->m_dwAccess & POLICY_VIEW_LOCAL_INFORMATION)) return STATUS_ACCESS_DENIED;
    // The whole list goes out in the first batch, so a context other than 0 means it was already
    // delivered. With 3 SIDs the first call sets the context to 3 and the second stops here.
    if (*p_pnContext) return STATUS_NO_MORE_ENTRIES;
    DWORD l_dw = 0;
    auto l_pStore = security::SecurityStore::ForMachine(l_dw);
    if (!l_pStore) return StatusOf(l_dw);
    std::vector<security::SidBytes> l_sids;
    {
        std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
        auto l_stmt = l_pStore->Db().Prepare("SELECT DISTINCT sid FROM rights ORDER BY sid");
        while (l_stmt.Step()) {
            security::SidBytes l_sid;
            // A row whose text does not parse as a SID is skipped, so the count returned is that
            // of the SIDs in the block and can be lower than the number of rows.
            if (security::TextToSid(l_stmt.Text(0), l_sid)) l_sids.push_back(l_sid);
        }
    }
    if (l_sids.empty()) return STATUS_NO_MORE_ENTRIES;
    void* l_p = security::BuildBlock(sizeof(LSA_ENUMERATION_INFORMATION) * l_sids.size(),
                                     [&](security::Block& p_block) {
                                         for (size_t l_n = 0; l_n < l_sids.size(); ++l_n)
                                             p_block.Record<LSA_ENUMERATION_INFORMATION>(l_n).Sid =
                                                 p_block.PutBytes(l_sids[l_n]);
                                     });
    if (!l_p) return STATUS_NO_MEMORY;
    *p_ppBuffer = l_p;
    *p_pnCountReturned = static_cast<ULONG>(l_sids.size());
    *p_pnContext = static_cast<ULONG>(l_sids.size());
    return STATUS_SUCCESS;
}

NTSTATUS LsaFreeMemory(void* p_pBuffer) {
    // Blocks handed out by the enumerating calls end here, so their memory must come from the
    // malloc family. Null is accepted, as std::free ignores it.
    std::free(p_pBuffer);
    return STATUS_SUCCESS;
}

ULONG LsaNtStatusToWinError(NTSTATUS p_status) {
    // The switch works on the unsigned value because labels such as 0xC0000008 do not fit a signed
    // 32-bit type and would not compile as NTSTATUS cases.
    switch (static_cast<DWORD>(p_status)) {
    case 0:
        return ERROR_SUCCESS;
    case 0xC0000008:
        return ERROR_INVALID_HANDLE;
    case 0xC000000D:
        return ERROR_INVALID_PARAMETER;
    case 0xC0000017:
        return ERROR_NOT_ENOUGH_MEMORY;
    case 0xC0000022:
        return ERROR_ACCESS_DENIED;
    case 0xC0000034:
        return ERROR_FILE_NOT_FOUND;
    case 0xC0000060:
        return ERROR_NO_SUCH_PRIVILEGE;
    case 0xC0000158:
        return 1383; // ERROR_INTERNAL_DB_ERROR
    case 0x8000001A:
        return ERROR_NO_MORE_ITEMS;
    default:
        return ERROR_MR_MID_NOT_FOUND;
    }
}

} // namespace win
