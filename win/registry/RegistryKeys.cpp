// The key calls: connect, open, create, close, delete, enumerate, query.

#include "win/registry/Registry.h"

#include "win/machine/System.h"
#include "win/process/Process.h"
#include "win/registry/RegistryInternal.h"
#include "win/registry/WriteTransaction.h"
#include "win/security/SecurityDescriptor.h"
#include "win/text/Encoding.h"

namespace win {

using namespace registry;

namespace {

bool IsLocalComputer(const std::wstring& p_strName) {
    std::wstring l_strName = p_strName;
    // The leading backslashes of a network name are optional, so "\\HOST" and "HOST" compare
    // alike, and "\\." is reduced to the dot tested below. A name shorter than two characters just
    // doesn't match and is kept.
    if (l_strName.compare(0, 2, L"\\\\") == 0) l_strName.erase(0, 2);
    return text::EqualNoCase(l_strName, sys::ComputerName()) ||
           text::EqualNoCase(l_strName, L"localhost") || l_strName == L".";
}

DWORD ParentOf(RegistryStore& p_store, KeyId p_nId, KeyId& p_nParent) {
    auto l_stmt = p_store.Prepare("SELECT parent FROM keys WHERE id = ?1");
    l_stmt.Bind(1, p_nId);
    if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED;
    // A key without a parent gives 0 and success, so callers can tell a top key from a deleted
    // one, which is ERROR_KEY_DELETED.
    p_nParent = l_stmt.IsNull(0) ? 0 : l_stmt.Int(0);
    return ERROR_SUCCESS;
}

// Deletes the key p_pszSubKey names below p_hKey; with p_bTree everything below it too,
// otherwise only a key without subkeys.
DWORD DeleteNamedKey(HKEY p_hKey, const wchar_t* p_pszSubKey, bool p_bTree) {
    ResolvedKey l_key;
    std::vector<std::wstring> l_elements;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return l_dw;
    if (DWORD l_dw = SplitSubKey(p_pszSubKey, l_elements)) return l_dw;
    if (l_key.bPerformanceData) return ERROR_ACCESS_DENIED;
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    // The transaction starts before the path is walked, so finding the key, counting its subkeys
    // and deleting it all happen inside it. The early returns below leave without a commit.
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return l_tx.Error();
    KeyId l_nTarget = 0, l_nParent = 0;
    if (l_key.bClasses) {
        // The key the view shows goes: the user's where there is one.
        ClassesPlace l_place;
        if (DWORD l_dw = WalkClasses(l_store, l_key.classes, l_elements, l_place)) return l_dw;
        if (l_place.bRoot) return ERROR_ACCESS_DENIED;
        // From here on the classes view plays no part: the subkey count, the parent and the delete
        // all apply to this one stored key. Where the view merges two keys, the other one is left
        // alone and shows afterwards.
        l_nTarget = l_place.Shown();
    } else if (DWORD l_dw = WalkPath(l_store, l_key.nId, l_elements, l_nTarget)) {
        return l_dw;
    }
    // The two root keys anchor the whole tree and are what hives are mounted below, so no path may
    // end in deleting one.
    if (IsRootKey(l_nTarget)) return ERROR_ACCESS_DENIED;
    if (!p_bTree) {
        // Without p_bTree the key must be a leaf. A key with even one subkey answers
        // ERROR_ACCESS_DENIED and nothing changes; its values don't count and go with it.
        DWORD l_nSubkeys = 0;
        if (DWORD l_dw = CountSubkeys(l_store, l_nTarget, l_nSubkeys)) return l_dw;
        if (l_nSubkeys) return ERROR_ACCESS_DENIED;
    }
    // The parent has to be read before the delete, since the row that names it is gone afterwards.
    // TouchKey then marks the parent as changed.
    if (DWORD l_dw = ParentOf(l_store, l_nTarget, l_nParent)) return l_dw;
    if (DWORD l_dw = DeleteKeyRow(l_store, l_nTarget)) return l_dw;
    if (DWORD l_dw = TouchKey(l_store, l_nParent)) return l_dw;
    return l_tx.Commit();
}

} // namespace

LSTATUS RegConnectRegistry(const wchar_t* p_pszMachineName, HKEY p_hKey, PHKEY p_phkResult) {
    if (!p_phkResult) return Answer(ERROR_INVALID_PARAMETER);
    *p_phkResult = nullptr;
    // A null or an empty name both mean this computer, and then the limit to machine-wide roots
    // below does not apply.
    const bool l_bNamed = p_pszMachineName && *p_pszMachineName;
    if (!IsPredefined(p_hKey)) return Answer(ERROR_INVALID_HANDLE);
    // Only the machine-wide roots can be reached by computer name, also the own one.
    if (l_bNamed && p_hKey != HKEY_LOCAL_MACHINE && p_hKey != HKEY_USERS &&
        p_hKey != HKEY_PERFORMANCE_DATA)
        return Answer(ERROR_INVALID_HANDLE);
    // Even a valid root is refused for another computer, as only the local registry can be
    // reached.
    if (l_bNamed && !IsLocalComputer(p_pszMachineName)) return Answer(ERROR_BAD_NETPATH);
    ResolvedKey l_key;
    // The caller gets a handle of its own and not the predefined value back, so it has to be
    // closed with RegCloseKey.
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    *p_phkResult = l_key.bClasses ? NewClassesHandle(l_key.pStore, l_key.classes, MAXIMUM_ALLOWED)
                                  : NewKeyHandle(l_key.pStore, l_key.nId, MAXIMUM_ALLOWED);
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegOpenKeyEx(HKEY p_hKey, const wchar_t* p_pszSubKey, DWORD p_dwOptions,
                     REGSAM p_samDesired, PHKEY p_phkResult) {
    if (!p_phkResult) return Answer(ERROR_INVALID_PARAMETER);
    *p_phkResult = nullptr;
    ResolvedKey l_key;
    std::vector<std::wstring> l_elements;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (DWORD l_dw = SplitSubKey(p_pszSubKey, l_elements)) return Answer(l_dw);
    if (l_key.bPerformanceData) {
        // Performance data has no subkeys here, so a named one is not found. Without a name the
        // predefined handle itself is returned, which RegCloseKey accepts without releasing
        // anything.
        if (!l_elements.empty()) return Answer(ERROR_FILE_NOT_FOUND);
        *p_phkResult = HKEY_PERFORMANCE_DATA;
        return Answer(ERROR_SUCCESS);
    }
    RegistryStore& l_store = *l_key.pStore;
    // The lock is held from the walk until the handle exists, so no other thread that takes it can
    // delete the key in between.
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    if (l_key.bClasses) {
        ClassesPlace l_place;
        if (DWORD l_dw = WalkClasses(l_store, l_key.classes, l_elements, l_place))
            return Answer(l_dw);
        *p_phkResult = NewClassesHandle(l_key.pStore, l_place, p_samDesired);
        return Answer(ERROR_SUCCESS);
    }
    KeyId l_nId = 0;
    // A missing key is an error here, unlike in RegCreateKeyEx. The wanted access isn't judged at
    // this point; it goes into the handle, and later calls such as RegEnumKeyEx test the access
    // they find there.
    if (DWORD l_dw = WalkPath(l_store, l_key.nId, l_elements, l_nId)) return Answer(l_dw);
    *p_phkResult = NewKeyHandle(l_key.pStore, l_nId, p_samDesired);
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegCreateKeyEx(HKEY p_hKey, const wchar_t* p_pszSubKey, DWORD p_dwReserved,
                       const wchar_t* p_pszClass, DWORD p_dwOptions, REGSAM p_samDesired,
                       SECURITY_ATTRIBUTES* p_pSecurity, PHKEY p_phkResult,
                       DWORD* p_pdwDisposition) {
    if (!p_phkResult || !p_pszSubKey) return Answer(ERROR_INVALID_PARAMETER);
    *p_phkResult = nullptr;
    ResolvedKey l_key;
    std::vector<std::wstring> l_elements;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (DWORD l_dw = SplitSubKey(p_pszSubKey, l_elements)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_ACCESS_DENIED);
    // A descriptor given for the new key is checked before anything is made.
    std::string l_security;
    if (p_pSecurity && p_pSecurity->lpSecurityDescriptor) {
        security::DescriptorParts l_parts;
        // The caller's descriptor is taken apart and built anew, so what is stored are bytes of
        // our own and not the caller's memory. Without a descriptor l_security stays empty, which
        // the update below takes as nothing to set.
        if (!security::ReadDescriptor(p_pSecurity->lpSecurityDescriptor, l_parts))
            return Answer(ERROR_INVALID_SECURITY_DESCR);
        l_security = security::BuildDescriptor(l_parts);
    }
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    const bool l_bVolatile = (p_dwOptions & REG_OPTION_VOLATILE) != 0;
    const std::wstring l_strClass = p_pszClass ? p_pszClass : L"";
    KeyId l_nId = 0;
    ClassesPlace l_place;
    bool l_bCreated = false;
    // The path is first walked as a plain open. An existing key therefore needs neither a write
    // transaction nor the right to create subkeys, and the options, class and descriptor given for
    // a new key have no effect on it.
    DWORD l_dw = l_key.bClasses ? WalkClasses(l_store, l_key.classes, l_elements, l_place)
                                : WalkPath(l_store, l_key.nId, l_elements, l_nId);
    // Only a missing key leads to creation. Another error skips this block and is returned after
    // it.
    if (l_dw == ERROR_FILE_NOT_FOUND) {
        if (!(l_key.access & KEY_CREATE_SUB_KEY)) return Answer(ERROR_ACCESS_DENIED);
        // The transaction lives in this block, so it is over before a handle to the new key is
        // handed out.
        WriteTransaction l_tx(l_store);
        l_dw = l_tx.Error();
        if (!l_dw && l_key.bClasses) {
            l_dw = CreateClasses(l_store, l_key.classes, l_elements, l_strClass, l_bVolatile,
                                 l_place, &l_bCreated);
            // The id is needed for the descriptor update below. After a failed create it may mean
            // nothing, but then l_dw is set and the id is not used.
            l_nId = l_place.Shown();
        } else if (!l_dw) {
            l_dw = CreatePath(l_store, l_key.nId, l_elements, l_strClass, l_nId, &l_bCreated,
                              l_bVolatile);
        }
        // l_bCreated comes from the create call and not from the failed walk, so a key that turned
        // up in the meantime keeps its descriptor. Only the last key gets it: creating "A\B" with
        // both missing sets it on B and leaves A without one.
        if (!l_dw && l_bCreated && !l_security.empty())
            l_dw = l_store.Prepare("UPDATE keys SET security = ?2 WHERE id = ?1")
                       .Bind(1, l_nId)
                       .BindBlob(2, l_security.data(), l_security.size())
                       .Run();
        if (!l_dw) l_dw = l_tx.Commit();
    }
    if (l_dw) return Answer(l_dw);
    // The disposition is written only on success. l_bCreated is still false when the first walk
    // found the key, which gives REG_OPENED_EXISTING_KEY.
    if (p_pdwDisposition)
        *p_pdwDisposition = l_bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *p_phkResult = l_key.bClasses ? NewClassesHandle(l_key.pStore, l_place, p_samDesired)
                                  : NewKeyHandle(l_key.pStore, l_nId, p_samDesired);
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegCloseKey(HKEY p_hKey) {
    // Predefined keys are fixed values and not entries to release, so closing one succeeds and it
    // can be used again.
    if (IsPredefined(p_hKey)) return Answer(ERROR_SUCCESS);
    HANDLE l_h = reinterpret_cast<HANDLE>(p_hKey);
    // The type is tested before the release. Otherwise passing the handle of some other kind of
    // object would close that object.
    if (!LookupHandleAs<KeyObject>(l_h) || !ReleaseHandle(l_h)) return Answer(ERROR_INVALID_HANDLE);
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegDeleteKey(HKEY p_hKey, const wchar_t* p_pszSubKey) {
    // Null is refused here because the same null means "empty the key itself" in RegDeleteTree.
    if (!p_pszSubKey) return Answer(ERROR_INVALID_PARAMETER);
    return Answer(DeleteNamedKey(p_hKey, p_pszSubKey, false));
}

LSTATUS RegDeleteTree(HKEY p_hKey, const wchar_t* p_pszSubKey) {
    if (p_pszSubKey) return Answer(DeleteNamedKey(p_hKey, p_pszSubKey, true));
    // No subkey: the key stays, emptied of its values and subkeys.
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    DWORD l_dw = l_tx.Error();
    // A delete that matches no rows also succeeds, so without this check emptying an already
    // deleted key would look like success.
    if (!l_dw) l_dw = CheckKey(l_store, l_key.nId);
    if (!l_dw)
        l_dw = l_store.Prepare("DELETE FROM keys WHERE parent = ?1").Bind(1, l_key.nId).Run();
    if (!l_dw) l_dw = l_store.Prepare("DELETE FROM vals WHERE key = ?1").Bind(1, l_key.nId).Run();
    if (!l_dw) l_dw = TouchKey(l_store, l_key.nId);
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

LSTATUS RegEnumKeyEx(HKEY p_hKey, DWORD p_dwIndex, wchar_t* p_pszName, DWORD* p_pcchName,
                     DWORD* p_pdwReserved, wchar_t* p_pszClass, DWORD* p_pcchClass,
                     FILETIME* p_pftLastWriteTime) {
    if (!p_pszName || !p_pcchName) return Answer(ERROR_INVALID_PARAMETER);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    // Performance data enumerates as a key without subkeys: the first index already ends the list.
    if (l_key.bPerformanceData) return Answer(ERROR_NO_MORE_ITEMS);
    if (!(l_key.access & KEY_ENUMERATE_SUB_KEYS)) return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    // The query below finds no row both past the last subkey and below a deleted key. Checking
    // first keeps ERROR_NO_MORE_ITEMS for the real end of the list.
    if (DWORD l_dw = CheckKey(l_store, l_key.nId)) return Answer(l_dw);
    if (l_key.bClasses) {
        ClassesSubkey l_subkey;
        // The classes view needs its own enumeration, as its subkeys can come from more than one
        // stored key and a plain offset into one of them would miss or repeat names.
        if (DWORD l_dw = EnumClassesSubkey(l_store, l_key.classes, p_dwIndex, l_subkey))
            return Answer(l_dw);
        if (DWORD l_dw = CopyName(l_subkey.strName, p_pszName, p_pcchName)) return Answer(l_dw);
        if (p_pszClass)
            if (DWORD l_dw = CopyName(l_subkey.strClass, p_pszClass, p_pcchClass))
                return Answer(l_dw);
        if (p_pftLastWriteTime) *p_pftLastWriteTime = U64ToFileTime(l_subkey.nWritten);
        return Answer(ERROR_SUCCESS);
    }
    // The index is a position in the present order by fold, not a lasting number. With A, B and C,
    // index 1 is B; once A is deleted, index 1 is C. A caller that deletes while it enumerates
    // should therefore ask for index 0 again or go from the end.
    auto l_stmt = l_store.Prepare(
        "SELECT name, class, written FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    l_stmt.Bind(1, l_key.nId).Bind(2, p_dwIndex);
    if (!l_stmt.Step()) return Answer(l_stmt.Error() ? l_stmt.Error() : ERROR_NO_MORE_ITEMS);
    // The buffer needs room for the NUL: "Soft" needs 5 characters, and with 4 the answer is
    // ERROR_MORE_DATA with the count left as it was.
    if (DWORD l_dw = CopyName(l_stmt.Text(0), p_pszName, p_pcchName)) return Answer(l_dw);
    // The class is optional, but a class buffer without its count is ERROR_INVALID_PARAMETER. The
    // name has been copied by then, so the outputs are not all or nothing.
    if (p_pszClass)
        if (DWORD l_dw = CopyName(l_stmt.Text(1), p_pszClass, p_pcchClass)) return Answer(l_dw);
    if (p_pftLastWriteTime) *p_pftLastWriteTime = U64ToFileTime(l_stmt.Int(2));
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegQueryInfoKey(HKEY p_hKey, wchar_t* p_pszClass, DWORD* p_pcchClass, DWORD* p_pdwReserved,
                        DWORD* p_pcSubKeys, DWORD* p_pcbMaxSubKeyLen, DWORD* p_pcbMaxClassLen,
                        DWORD* p_pcValues, DWORD* p_pcbMaxValueNameLen, DWORD* p_pcbMaxValueLen,
                        DWORD* p_pcbSecurityDescriptor, FILETIME* p_pftLastWriteTime) {
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    // Each count is optional, so a null pointer is skipped. The database's 64-bit numbers are cut
    // to a DWORD.
    auto l_set = [](DWORD* p_p, std::int64_t p_n) {
        if (p_p) *p_p = static_cast<DWORD>(p_n);
    };
    if (l_key.bPerformanceData) {
        for (DWORD* l_p : {p_pcSubKeys, p_pcbMaxSubKeyLen, p_pcbMaxClassLen, p_pcValues,
                           p_pcbMaxValueNameLen, p_pcbMaxValueLen, p_pcbSecurityDescriptor})
            l_set(l_p, 0);
        if (p_pcchClass) *p_pcchClass = 0;
        if (p_pszClass) *p_pszClass = 0;
        return Answer(ERROR_SUCCESS);
    }
    if (!(l_key.access & KEY_QUERY_VALUE)) return Answer(ERROR_ACCESS_DENIED);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    // One statement collects all figures, so they belong to the same moment. max over no rows is
    // NULL, and coalesce turns it into 0 for a key without subkeys or values. Lengths of names and
    // classes count characters without a NUL, although the parameters say cb.
    auto l_stmt = l_store.Prepare(
        "SELECT class, written, length(security),"
        " (SELECT count(*) FROM keys c WHERE c.parent = k.id),"
        " (SELECT coalesce(max(length(c.name)), 0) FROM keys c WHERE c.parent = k.id),"
        " (SELECT coalesce(max(length(c.class)), 0) FROM keys c WHERE c.parent = k.id),"
        " (SELECT count(*) FROM vals v WHERE v.key = k.id),"
        " (SELECT coalesce(max(length(v.name)), 0) FROM vals v WHERE v.key = k.id),"
        " (SELECT coalesce(max(length(v.data)), 0) FROM vals v WHERE v.key = k.id)"
        " FROM keys k WHERE k.id = ?1");
    l_stmt.Bind(1, l_key.nId);
    if (!l_stmt.Step()) return Answer(l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED);
    std::wstring l_strClass = l_stmt.Text(0);
    if (p_pszClass) {
        // Unlike RegEnumKeyEx, a class that does not fit leaves its length in the count. "Shell"
        // in a buffer of 5 gives ERROR_MORE_DATA and 5, so the caller has to add one for the NUL.
        // The inner test is needed because CopyName also fails when the count pointer is null.
        if (DWORD l_dw = CopyName(l_strClass, p_pszClass, p_pcchClass)) {
            if (p_pcchClass) *p_pcchClass = static_cast<DWORD>(l_strClass.size());
            return Answer(l_dw);
        }
    } else if (p_pcchClass) {
        *p_pcchClass = static_cast<DWORD>(l_strClass.size());
    }
    DWORD l_nSubkeys = static_cast<DWORD>(l_stmt.Int(3));
    DWORD l_nMaxSubkey = static_cast<DWORD>(l_stmt.Int(4));
    DWORD l_nMaxClass = static_cast<DWORD>(l_stmt.Int(5));
    // For the classes view the three subkey figures from the statement are replaced by those of
    // the merged view. The value figures, the descriptor size and the time stay those of the one
    // key read above.
    if (l_key.bClasses)
        if (DWORD l_dw =
                ClassesSubkeyCounts(l_store, l_key.classes, l_nSubkeys, l_nMaxSubkey, l_nMaxClass))
            return Answer(l_dw);
    l_set(p_pcSubKeys, l_nSubkeys);
    l_set(p_pcbMaxSubKeyLen, l_nMaxSubkey);
    l_set(p_pcbMaxClassLen, l_nMaxClass);
    l_set(p_pcValues, l_stmt.Int(6));
    l_set(p_pcbMaxValueNameLen, l_stmt.Int(7));
    l_set(p_pcbMaxValueLen, l_stmt.Int(8));
    // A key never given a descriptor answers the empty one of 20 bytes.
    l_set(p_pcbSecurityDescriptor, l_stmt.IsNull(2) ? 20 : l_stmt.Int(2));
    if (p_pftLastWriteTime) *p_pftLastWriteTime = U64ToFileTime(l_stmt.Int(1));
    return Answer(ERROR_SUCCESS);
}

LSTATUS RegFlushKey(HKEY p_hKey) {
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_SUCCESS);
    std::lock_guard<std::recursive_mutex> l_lock(l_key.pStore->Mutex());
    // There is nothing to write out, as the calls that change keys here commit before they return.
    // What remains is to report a key that has been deleted.
    return Answer(CheckKey(*l_key.pStore, l_key.nId));
}

LSTATUS RegNotifyChangeKeyValue(HKEY p_hKey, BOOL p_bWatchSubtree, DWORD p_dwNotifyFilter,
                                HANDLE p_hEvent, BOOL p_bAsynchronous) {
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    return Answer(ERROR_CALL_NOT_IMPLEMENTED);
}

} // namespace win
