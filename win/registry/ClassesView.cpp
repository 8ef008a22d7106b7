/*
 * Merges two registry subtrees into one view. A ClassesPlace carries a key id for each half:
 * ClassesRoot gives the first one, WalkClasses and CreateClasses lead from it to deeper keys, and
 * the two queries at the end take both ids as parents. ClassesRoot opens its own write transaction
 * when a half is missing, while CreateClasses relies on the caller's.
 */
#include "win/registry/ClassesView.h"

#include "win/core/Errors.h"
#include "win/registry/KeyHandle.h"
#include "win/registry/KeyTree.h"
#include "win/registry/WriteTransaction.h"

namespace win::registry {

namespace {

// How many of the elements exist below p_nBase: -1 when p_nBase itself is no key.
int ExistingDepth(RegistryStore& p_store, KeyId p_nBase,
                  const std::vector<std::wstring>& p_elements) {
    // -1 ranks below 0, so a half whose base key exists but holds none of the path still beats a
    // half that is gone.
    if (!p_nBase || CheckKey(p_store, p_nBase)) return -1;
    KeyId l_nKey = p_nBase;
    int l_nDepth = 0;
    for (const auto& l_strElement : p_elements) {
        if (FindChild(p_store, l_nKey, l_strElement, l_nKey)) break;
        ++l_nDepth;
    }
    return l_nDepth;
}

} // namespace

DWORD ClassesRoot(RegistryStore& p_store, ClassesPlace& p_out) {
    const std::vector<std::wstring> l_user{CurrentUserKeyName(), L"Software", L"Classes"};
    const std::vector<std::wstring> l_machine{L"SOFTWARE", L"Classes"};
    p_out = ClassesPlace();
    p_out.bRoot = true;
    // When both halves exist no write transaction is opened. If the user's half is missing, the
    // machine's is not even looked up here; CreatePath below fills in both ids.
    if (!WalkPath(p_store, kUsersId, l_user, p_out.nUser) &&
        !WalkPath(p_store, kLocalMachineId, l_machine, p_out.nMachine))
        return ERROR_SUCCESS;
    WriteTransaction l_tx(p_store);
    if (l_tx.Error()) return l_tx.Error();
    if (DWORD l_dw = CreatePath(p_store, kUsersId, l_user, L"", p_out.nUser, nullptr)) return l_dw;
    if (DWORD l_dw = CreatePath(p_store, kLocalMachineId, l_machine, L"", p_out.nMachine, nullptr))
        return l_dw;
    return l_tx.Commit();
}

DWORD WalkClasses(RegistryStore& p_store, const ClassesPlace& p_base,
                  const std::vector<std::wstring>& p_elements, ClassesPlace& p_out) {
    ClassesPlace l_place;
    // Only an empty path stays the root. Any deeper key must drop the flag, or Shown() would
    // prefer the machine's key to the user's.
    l_place.bRoot = p_base.bRoot && p_elements.empty();
    DWORD l_dwMiss = ERROR_KEY_DELETED; // unless a half that is still there misses the path
    for (auto l_half : {std::make_pair(p_base.nUser, &l_place.nUser),
                        std::make_pair(p_base.nMachine, &l_place.nMachine)}) {
        if (!l_half.first) continue;
        DWORD l_dw = WalkPath(p_store, l_half.first, p_elements, *l_half.second);
        if (!l_dw) continue;
        *l_half.second = 0;
        // With one half deleted and the other merely lacking the path, the result is
        // ERROR_FILE_NOT_FOUND, which lets CreateClasses go on and make the key.
        if (l_dw != ERROR_KEY_DELETED) l_dwMiss = l_dw;
    }
    if (!l_place.nUser && !l_place.nMachine) return l_dwMiss;
    p_out = l_place;
    return ERROR_SUCCESS;
}

DWORD CreateClasses(RegistryStore& p_store, const ClassesPlace& p_base,
                    const std::vector<std::wstring>& p_elements, const std::wstring& p_strClass,
                    bool p_bVolatile, ClassesPlace& p_out, bool* p_pbCreated) {
    if (p_pbCreated) *p_pbCreated = false;
    DWORD l_dw = WalkClasses(p_store, p_base, p_elements, p_out);
    // Success returns here too, with *p_pbCreated still false. WalkClasses leaves p_out alone when
    // it fails, so p_base stays valid below even if the caller passed one object for both.
    if (l_dw != ERROR_FILE_NOT_FOUND) return l_dw;
    // The user's half only where it holds a nearer parent than the machine's.
    const bool l_bUser = ExistingDepth(p_store, p_base.nUser, p_elements) >
                         ExistingDepth(p_store, p_base.nMachine, p_elements);
    // For a\b\c with a\b in the user's half (depth 2) and only a in the machine's (depth 1), the
    // key goes to the user's half; at 1 against 1 it goes to the machine's. The id of the half not
    // chosen stays 0.
    ClassesPlace l_place;
    KeyId& l_nNew = l_bUser ? l_place.nUser : l_place.nMachine;
    l_dw = CreatePath(p_store, l_bUser ? p_base.nUser : p_base.nMachine, p_elements, p_strClass,
                      l_nNew, p_pbCreated, p_bVolatile);
    if (l_dw) return l_dw;
    p_out = l_place;
    return ERROR_SUCCESS;
}

// A name found in both halves takes one index. The index is a row offset counted anew at each
// call, so a subkey made or removed between calls shifts those sorted after it.
DWORD EnumClassesSubkey(RegistryStore& p_store, const ClassesPlace& p_place, DWORD p_nIndex,
                        ClassesSubkey& p_out) {
    // Of two keys of one name the user's: the row where max() finds parent = the user's half.
    auto l_stmt = p_store.Prepare(
        "SELECT name, class, written, max(parent = ?1) FROM keys WHERE parent IN (?1, ?2) "
        "GROUP BY fold ORDER BY fold LIMIT 1 OFFSET ?3");
    l_stmt.Bind(1, p_place.nUser).Bind(2, p_place.nMachine).Bind(3, p_nIndex);
    if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_NO_MORE_ITEMS;
    p_out.strName = l_stmt.Text(0);
    p_out.strClass = l_stmt.Text(1);
    p_out.nWritten = l_stmt.Int(2);
    return ERROR_SUCCESS;
}

// Counts a name found in both halves once, in step with EnumClassesSubkey: two user's and three
// machine's subkeys sharing one name give 4. The lengths cover the rows of both halves, also a
// machine's key hidden by the user's, so they are upper bounds.
DWORD ClassesSubkeyCounts(RegistryStore& p_store, const ClassesPlace& p_place, DWORD& p_nCount,
                          DWORD& p_nMaxName, DWORD& p_nMaxClass) {
    auto l_stmt =
        p_store.Prepare("SELECT count(DISTINCT fold), coalesce(max(length(name)), 0), "
                        "coalesce(max(length(class)), 0) FROM keys WHERE parent IN (?1, ?2)");
    l_stmt.Bind(1, p_place.nUser).Bind(2, p_place.nMachine);
    // An aggregate without GROUP BY yields a row even when nothing matches, so a missing row is a
    // failure and not an empty key.
    if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_REGISTRY_IO_FAILED;
    p_nCount = static_cast<DWORD>(l_stmt.Int(0));
    p_nMaxName = static_cast<DWORD>(l_stmt.Int(1));
    p_nMaxClass = static_cast<DWORD>(l_stmt.Int(2));
    return ERROR_SUCCESS;
}

} // namespace win::registry
