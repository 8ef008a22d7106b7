// The value calls and the key security calls.

#include "win/registry/Registry.h"

#include "win/registry/RegistryInternal.h"
#include "win/registry/WriteTransaction.h"
#include "win/security/SecurityDescriptor.h"

#include <cstring>

namespace win {

using namespace registry;

namespace {

// In characters, without the terminator: RegSetValueEx takes a name of 16383 and refuses one of
// 16384.
constexpr size_t kMaxValueName = 16383;

// Copies data into a caller's buffer as RegQueryValueEx and RegEnumValue do.
DWORD CopyData(const BYTE* p_pData, size_t p_nSize, BYTE* p_pOut, DWORD* p_pcbOut) {
    // The callers have already refused a buffer without a size, so there is no buffer to fill here
    // either.
    if (!p_pcbOut) return ERROR_SUCCESS;
    const DWORD l_nSize = static_cast<DWORD>(p_nSize);
    // For a value of 10 bytes and a buffer of 4, the caller gets the size 10, ERROR_MORE_DATA and
    // no data. With no buffer at all it gets the size 10 and success.
    if (p_pOut && *p_pcbOut < l_nSize) {
        *p_pcbOut = l_nSize;
        return ERROR_MORE_DATA;
    }
    // The size test matters for an empty value, for which SQLite returns a null data pointer.
    if (p_pOut && l_nSize) std::memcpy(p_pOut, p_pData, l_nSize);
    *p_pcbOut = l_nSize;
    return ERROR_SUCCESS;
}

// A null name and an empty one both mean the key's unnamed default value.
std::wstring ValueName(const wchar_t* p_psz) {
    return p_psz ? std::wstring(p_psz) : std::wstring();
}

// A change to the values of an open key, in one transaction: the handle must have the right to
// set values, the key must still be there, and its write time moves on with the change.
template <typename Change> LSTATUS ChangeValues(HKEY p_hKey, Change p_change) {
    // Declared before the lock and the transaction, and so destroyed after them; the store
    // reference below comes from it.
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData || !(l_key.access & KEY_SET_VALUE))
        return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    // Taken before the transaction and released after l_tx is gone. The threads of the process
    // share one connection, so another thread's statements would otherwise run inside this
    // transaction.
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    DWORD l_dw = l_tx.Error();
    // Checked inside the transaction, so that the key cannot be deleted between the check and the
    // change.
    if (!l_dw) l_dw = CheckKey(l_store, l_key.nId);
    // The first error skips the remaining steps. Deleting an absent value, for example, returns
    // ERROR_FILE_NOT_FOUND here, so neither the write time nor the commit is reached.
    if (!l_dw) l_dw = p_change(l_store, l_key.nId);
    if (!l_dw) l_dw = TouchKey(l_store, l_key.nId);
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

} // namespace

LSTATUS RegQueryValueEx(HKEY p_hKey, const wchar_t* p_pszValueName, DWORD* p_pdwReserved,
                        DWORD* p_pdwType, BYTE* p_pData, DWORD* p_pcbData) {
    if (p_pData && !p_pcbData) return Answer(ERROR_INVALID_PARAMETER);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    // Such a handle is answered before pStore is used: a query finds no value, an enumeration is
    // at its end, and changes are denied.
    if (l_key.bPerformanceData) return Answer(ERROR_FILE_NOT_FOUND);
    if (!(l_key.access & KEY_QUERY_VALUE)) return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    // The statement is shared through the cache. Declared after the lock, it is reset before the
    // lock is released, and it keeps the row's data valid while CopyData reads it.
    auto l_stmt = l_store.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    l_stmt.Bind(1, l_key.nId).BindText(2, Fold(ValueName(p_pszValueName)));
    // False means either no row or a failure; Error() tells them apart.
    if (!l_stmt.Step()) {
        if (l_stmt.Error()) return Answer(l_stmt.Error());
        // Values go with their key, so only a miss needs to tell a deleted key apart.
        DWORD l_dw = CheckKey(l_store, l_key.nId);
        return Answer(l_dw ? l_dw : ERROR_FILE_NOT_FOUND);
    }
    // Set before the data is copied, so a caller that only asks for the size, or whose buffer is
    // too small, still learns the type.
    if (p_pdwType) *p_pdwType = static_cast<DWORD>(l_stmt.Int(0));
    size_t l_nSize = 0;
    const BYTE* l_pData = l_stmt.Blob(1, l_nSize);
    return Answer(CopyData(l_pData, l_nSize, p_pData, p_pcbData));
}

LSTATUS RegSetValueEx(HKEY p_hKey, const wchar_t* p_pszValueName, DWORD p_dwReserved,
                      DWORD p_dwType, const BYTE* p_pData, DWORD p_cbData) {
    // A null pointer with a count of 0 passes and stores an empty value.
    if (!p_pData && p_cbData) return Answer(ERROR_NOACCESS);
    std::wstring l_strName = ValueName(p_pszValueName);
    if (l_strName.size() > kMaxValueName) return Answer(ERROR_INVALID_PARAMETER);
    return ChangeValues(p_hKey, [&](RegistryStore& p_store, KeyId p_nId) {
        return PutValue(p_store, p_nId, l_strName, p_dwType, p_pData, p_cbData);
    });
}

LSTATUS RegDeleteValue(HKEY p_hKey, const wchar_t* p_pszValueName) {
    return ChangeValues(p_hKey, [&](RegistryStore& p_store, KeyId p_nId) {
        // RETURNING makes the DELETE yield a row when it removed something, which is how a miss is
        // noticed; the seq itself is not used.
        auto l_stmt =
            p_store.Prepare("DELETE FROM vals WHERE key = ?1 AND fold = ?2 RETURNING seq");
        l_stmt.Bind(1, p_nId).BindText(2, Fold(ValueName(p_pszValueName)));
        const bool l_bFound = l_stmt.Step();
        // Finishes the statement before ChangeValues commits, and returns the error if a step
        // failed.
        DWORD l_dw = l_stmt.Run();
        if (!l_dw && !l_bFound) l_dw = ERROR_FILE_NOT_FOUND;
        return l_dw;
    });
}

LSTATUS RegEnumValue(HKEY p_hKey, DWORD p_dwIndex, wchar_t* p_pszValueName, DWORD* p_pcchValueName,
                     DWORD* p_pdwReserved, DWORD* p_pdwType, BYTE* p_pData, DWORD* p_pcbData) {
    if (!p_pszValueName || !p_pcchValueName || (p_pData && !p_pcbData))
        return Answer(ERROR_INVALID_PARAMETER);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_NO_MORE_ITEMS);
    if (!(l_key.access & KEY_QUERY_VALUE)) return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    // Needed before the query: a deleted key has lost its values too, and would otherwise look
    // like the end of the list.
    if (DWORD l_dw = CheckKey(l_store, l_key.nId)) return Answer(l_dw);
    auto l_stmt = l_store.Prepare(
        "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?2");
    // The index is a position, not a seq. With seqs 3, 5 and 9, index 1 gives 5; once 3 is
    // deleted, index 1 gives 9. Deleting during an enumeration therefore shifts the later values
    // down.
    l_stmt.Bind(1, l_key.nId).Bind(2, p_dwIndex);
    if (!l_stmt.Step()) return Answer(l_stmt.Error() ? l_stmt.Error() : ERROR_NO_MORE_ITEMS);
    // A name that does not fit ends the call before the type or the data is written.
    if (DWORD l_dw = CopyName(l_stmt.Text(0), p_pszValueName, p_pcchValueName)) return Answer(l_dw);
    if (p_pdwType) *p_pdwType = static_cast<DWORD>(l_stmt.Int(1));
    size_t l_nSize = 0;
    const BYTE* l_pData = l_stmt.Blob(2, l_nSize);
    return Answer(CopyData(l_pData, l_nSize, p_pData, p_pcbData));
}

LSTATUS RegGetKeySecurity(HKEY p_hKey, SECURITY_INFORMATION p_siRequested,
                          PSECURITY_DESCRIPTOR p_pDescriptor, DWORD* p_pcbDescriptor) {
    if (!p_pcbDescriptor) return Answer(ERROR_INVALID_PARAMETER);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_ACCESS_DENIED);
    if ((p_siRequested &
         (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION)) &&
        !(l_key.access & READ_CONTROL))
        return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::string l_stored;
    {
        // Held just for the read: the bytes are copied out, so parsing and building need neither
        // the lock nor the statement.
        std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
        auto l_stmt = l_store.Prepare("SELECT security FROM keys WHERE id = ?1");
        l_stmt.Bind(1, l_key.nId);
        // The row is the key itself, so no row means a deleted key and CheckKey is not needed.
        if (!l_stmt.Step()) return Answer(l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED);
        l_stored = l_stmt.BlobString(0);
    }
    security::DescriptorParts l_parts;
    if (!security::ParseDescriptor(l_stored, l_parts)) return Answer(ERROR_INVALID_SECURITY_DESCR);
    std::string l_bytes = security::BuildDescriptor(security::SelectParts(l_parts, p_siRequested));
    // Unlike CopyData, a call without a buffer fails with ERROR_INSUFFICIENT_BUFFER; the needed
    // size is set in both cases, for a second call.
    if (!p_pDescriptor || *p_pcbDescriptor < l_bytes.size()) {
        *p_pcbDescriptor = static_cast<DWORD>(l_bytes.size());
        return Answer(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(p_pDescriptor, l_bytes.data(), l_bytes.size());
    *p_pcbDescriptor = static_cast<DWORD>(l_bytes.size());
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegSetKeySecurity(HKEY p_hKey, SECURITY_INFORMATION p_si,
                          PSECURITY_DESCRIPTOR p_pDescriptor) {
    security::DescriptorParts l_new;
    if (!p_pDescriptor) return Answer(ERROR_INVALID_PARAMETER);
    if (!security::ReadDescriptor(p_pDescriptor, l_new))
        return Answer(ERROR_INVALID_SECURITY_DESCR);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_ACCESS_DENIED);
    // Setting the DACL and the owner in one call needs both rights; nothing is changed when one is
    // missing.
    if (((p_si & DACL_SECURITY_INFORMATION) && !(l_key.access & WRITE_DAC)) ||
        ((p_si & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) &&
         !(l_key.access & WRITE_OWNER)))
        return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    // Reading the old descriptor and writing the merged one share a transaction, so a change
    // another process makes to a different part in between is not lost.
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return Answer(l_tx.Error());
    auto l_stmt = l_store.Prepare("SELECT security FROM keys WHERE id = ?1");
    l_stmt.Bind(1, l_key.nId);
    if (!l_stmt.Step()) return Answer(l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED);
    security::DescriptorParts l_parts;
    // A stored descriptor that cannot be parsed does not block the call: the new parts are put
    // into an empty set, without leftovers of the failed parse.
    if (!security::ParseDescriptor(l_stmt.BlobString(0), l_parts))
        l_parts = security::DescriptorParts();
    // Runs the SELECT to its end, so that it is not still reading when the update and the commit
    // come.
    l_stmt.Run();
    security::ReplaceParts(l_parts, l_new, p_si);
    std::string l_bytes = security::BuildDescriptor(l_parts);
    DWORD l_dw = l_store.Prepare("UPDATE keys SET security = ?2 WHERE id = ?1")
                     .Bind(1, l_key.nId)
                     .BindBlob(2, l_bytes.data(), l_bytes.size())
                     .Run();
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

} // namespace win
