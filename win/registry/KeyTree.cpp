/*
 * Reads and writes the key and value rows with prepared SQL and reports results as Win32 codes, 0
 * for success. Names are matched through the fold column, so lookups and inserts must fold in the
 * same way. WalkPath and CreatePath go down a path one FindChild at a time; CreatePath also adds
 * missing rows with InsertKey and updates their parent with TouchKey. The functions neither lock
 * the store nor open a transaction, which is the caller's part.
 */
#include "win/registry/KeyTree.h"

#include "win/core/Errors.h"
#include "win/text/Encoding.h"

namespace win::registry {

// Both "Software" and "SOFTWARE" give SOFTWARE. The result is stored in the rows, so after a
// change to the folding, names saved before might no longer be found.
std::string Fold(const std::wstring& p_strName) {
    return text::WideToUtf8(text::ToUpper(p_strName));
}

DWORD CheckKey(RegistryStore& p_store, KeyId p_nId) {
    auto l_stmt = p_store.Prepare("SELECT 1 FROM keys WHERE id = ?1");
    l_stmt.Bind(1, p_nId);
    if (l_stmt.Step()) return ERROR_SUCCESS;
    // A false Step means either no row or a failure, and Error tells which; only a missing row
    // counts as a deleted key.
    return l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED;
}

DWORD FindChild(RegistryStore& p_store, KeyId p_nParent, const std::wstring& p_strName,
                KeyId& p_nChild) {
    auto l_stmt = p_store.Prepare("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    l_stmt.Bind(1, p_nParent).BindText(2, Fold(p_strName));
    if (l_stmt.Step()) {
        p_nChild = l_stmt.Int(0);
        return ERROR_SUCCESS;
    }
    return l_stmt.Error() ? l_stmt.Error() : ERROR_FILE_NOT_FOUND;
}

DWORD WalkPath(RegistryStore& p_store, KeyId p_nBase, const std::vector<std::wstring>& p_elements,
               KeyId& p_nKey) {
    if (DWORD l_dw = CheckKey(p_store, p_nBase)) return l_dw;
    KeyId l_nKey = p_nBase;
    // The parent id is passed by value, so l_nKey can be both input and output. The caller's
    // p_nKey is set only once the whole path is found.
    for (const auto& l_strElement : p_elements)
        if (DWORD l_dw = FindChild(p_store, l_nKey, l_strElement, l_nKey)) return l_dw;
    p_nKey = l_nKey;
    return ERROR_SUCCESS;
}

DWORD InsertKey(RegistryStore& p_store, KeyId p_nParent, const std::wstring& p_strName,
                const std::wstring& p_strClass, std::int64_t p_nWritten, KeyId& p_nKey) {
    auto l_stmt = p_store.Prepare(
        "INSERT INTO keys(parent, name, fold, class, written) VALUES(?1, ?2, ?3, ?4, ?5) "
        "RETURNING id");
    l_stmt.Bind(1, p_nParent)
        .Bind(2, p_strName)
        .BindText(3, Fold(p_strName))
        .Bind(4, p_strClass)
        .Bind(5, p_nWritten);
    if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_REGISTRY_IO_FAILED;
    // The id has to be read while the statement stands on the returned row; Run then finishes the
    // statement.
    p_nKey = l_stmt.Int(0);
    return l_stmt.Run();
}

namespace {

DWORD IsVolatile(RegistryStore& p_store, KeyId p_nId, bool& p_bVolatile) {
    auto l_stmt = p_store.Prepare("SELECT volatile FROM keys WHERE id = ?1");
    l_stmt.Bind(1, p_nId);
    p_bVolatile = l_stmt.Step() && l_stmt.Int(0) != 0;
    return l_stmt.Run();
}

} // namespace

// With A present, the path A, B, C opens A, makes B with an empty class and makes C with
// p_strClass. An empty path gives the base key and reports nothing created. After an error, rows
// already made are left to the caller's transaction.
DWORD CreatePath(RegistryStore& p_store, KeyId p_nBase, const std::vector<std::wstring>& p_elements,
                 const std::wstring& p_strClass, KeyId& p_nKey, bool* p_pbCreated,
                 bool p_bVolatile) {
    if (DWORD l_dw = CheckKey(p_store, p_nBase)) return l_dw;
    KeyId l_nKey = p_nBase;
    bool l_bCreated = false;
    for (size_t l_i = 0; l_i < p_elements.size(); ++l_i) {
        KeyId l_nChild = 0;
        DWORD l_dw = FindChild(p_store, l_nKey, p_elements[l_i], l_nChild);
        // Set anew for each element, so after the loop it speaks of the last one.
        l_bCreated = l_dw == ERROR_FILE_NOT_FOUND;
        if (l_bCreated) {
            const bool l_bLast = l_i + 1 == p_elements.size();
            bool l_bParentVolatile = false;
            l_dw = IsVolatile(p_store, l_nKey, l_bParentVolatile);
            if (!l_dw && l_bParentVolatile && !p_bVolatile) l_dw = ERROR_CHILD_MUST_BE_VOLATILE;
            if (!l_dw)
                l_dw = InsertKey(p_store, l_nKey, p_elements[l_i], l_bLast ? p_strClass : L"",
                                 NowFileTime(), l_nChild);
            // InsertKey does not set the volatile column, so the mark is made here, before the
            // next element checks this key as its parent.
            if (!l_dw && p_bVolatile)
                l_dw = p_store.Prepare("UPDATE keys SET volatile = 1 WHERE id = ?1")
                           .Bind(1, l_nChild)
                           .Run();
            if (!l_dw) l_dw = TouchKey(p_store, l_nKey);
        }
        if (l_dw) return l_dw;
        l_nKey = l_nChild;
    }
    p_nKey = l_nKey;
    if (p_pbCreated) *p_pbCreated = l_bCreated;
    return ERROR_SUCCESS;
}

DWORD TouchKey(RegistryStore& p_store, KeyId p_nId) {
    auto l_stmt = p_store.Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
    return l_stmt.Bind(1, p_nId).Bind(2, NowFileTime()).Run();
}

DWORD DeleteKeyRow(RegistryStore& p_store, KeyId p_nId) {
    // Foreign keys cascade to the subkeys and all values below.
    auto l_stmt = p_store.Prepare("DELETE FROM keys WHERE id = ?1");
    return l_stmt.Bind(1, p_nId).Run();
}

DWORD CountSubkeys(RegistryStore& p_store, KeyId p_nId, DWORD& p_nCount) {
    auto l_stmt = p_store.Prepare("SELECT count(*) FROM keys WHERE parent = ?1");
    l_stmt.Bind(1, p_nId);
    // The count is 0 after a failure too, so check the returned code before taking 0 to mean no
    // subkeys.
    p_nCount = l_stmt.Step() ? static_cast<DWORD>(l_stmt.Int(0)) : 0;
    return l_stmt.Error();
}

// A new value gets the highest seq of its key plus one: 5 after 1 and 4, or 1 in a key without
// values. For an existing name only type and data change, so its place and spelling stay. The
// key's write time is not touched here.
DWORD PutValue(RegistryStore& p_store, KeyId p_nKey, const std::wstring& p_strName, DWORD p_dwType,
               const void* p_pData, size_t p_nSize) {
    auto l_stmt = p_store.Prepare(
        "INSERT INTO vals(key, seq, name, fold, type, data) VALUES(?1, "
        "(SELECT coalesce(max(seq), 0) + 1 FROM vals WHERE key = ?1), ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    l_stmt.Bind(1, p_nKey)
        .Bind(2, p_strName)
        .BindText(3, Fold(p_strName))
        .Bind(4, p_dwType)
        .BindBlob(5, p_pData, p_nSize);
    return l_stmt.Run();
}

} // namespace win::registry
