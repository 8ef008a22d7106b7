/*
 * Turns an HKEY into the store, key id and access mask that a registry call works with. Resolve
 * sends the fixed predefined values to ResolvePredefined, which finds or makes their place in the
 * store, and looks up other handles in the process's handle table. NewKeyHandle and
 * NewClassesHandle add entries to that table, and the rights they record come back unchanged from
 * Resolve. Id 0 in a handle is read as performance data, so an ordinary key must not carry that
 * id.
 */
#include "win/registry/KeyHandle.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/registry/KeyTree.h"
#include "win/registry/WriteTransaction.h"
#include "win/security/Token.h"

#include <mutex>

namespace win::registry {

namespace {

constexpr std::uintptr_t kFirstPredefined = 0x80000000u;
constexpr std::uintptr_t kLastPredefined = 0x80000006u;

struct MappedRoot {
    KeyId nBase;
    std::vector<std::wstring> path;
};

// Where the predefined keys that are no roots of their own live, as on Windows.
DWORD MappedPlace(HKEY p_hKey, MappedRoot& p_out) {
    // An empty account name stops here, because the path would otherwise hold an empty element
    // below HKEY_USERS.
    if (p_hKey == HKEY_CURRENT_USER) {
        std::wstring l_strUser = CurrentUserKeyName();
        if (l_strUser.empty()) return ERROR_NO_SUCH_USER;
        p_out = {kUsersId, {l_strUser}};
    }
    else if (p_hKey == HKEY_CURRENT_CONFIG)
        p_out = {kLocalMachineId,
                 {L"SYSTEM", L"CurrentControlSet", L"Hardware Profiles", L"Current"}};
    else
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

DWORD ResolvePredefined(HKEY p_hKey, ResolvedKey& p_out) {
    // Windows NT has no HKEY_DYN_DATA; HKEY_PERFORMANCE_DATA answers, but holds nothing here.
    if (p_hKey == HKEY_DYN_DATA) return ERROR_INVALID_HANDLE;
    DWORD l_dwError = 0;
    p_out.pStore = RegistryStore::ForMachine(l_dwError);
    if (!p_out.pStore) return l_dwError;
    // A predefined key carries no requested mask, so it gets the full set that MAXIMUM_ALLOWED
    // maps to.
    p_out.access = EffectiveAccess(MAXIMUM_ALLOWED);
    if (p_hKey == HKEY_PERFORMANCE_DATA) {
        p_out.bPerformanceData = true;
        return ERROR_SUCCESS;
    }
    if (p_hKey == HKEY_LOCAL_MACHINE) {
        p_out.nId = kLocalMachineId;
        return ERROR_SUCCESS;
    }
    if (p_hKey == HKEY_USERS) {
        p_out.nId = kUsersId;
        return ERROR_SUCCESS;
    }
    RegistryStore& l_store = *p_out.pStore;
    // Held to the end, so no other thread that takes this lock can make the place between the
    // failed walk and CreatePath. The mutex is recursive, so the same thread may lock it again
    // further down.
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    if (p_hKey == HKEY_CLASSES_ROOT) {
        p_out.bClasses = true;
        if (DWORD l_dw = ClassesRoot(l_store, p_out.classes)) return l_dw;
        p_out.nId = p_out.classes.Shown();
        return ERROR_SUCCESS;
    }
    MappedRoot l_place;
    if (DWORD l_dw = MappedPlace(p_hKey, l_place)) return l_dw;
    // WalkPath returns 0 on success, so a place that exists is answered without a write
    // transaction.
    if (!WalkPath(l_store, l_place.nBase, l_place.path, p_out.nId)) return ERROR_SUCCESS;
    // The place is made on first use, as a fresh Windows has it: a user's key with its classes.
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return l_tx.Error();
    if (DWORD l_dw = CreatePath(l_store, l_place.nBase, l_place.path, L"", p_out.nId, nullptr))
        return l_dw;
    KeyId l_nClasses = 0;
    if (p_hKey == HKEY_CURRENT_USER)
        if (DWORD l_dw =
                CreatePath(l_store, p_out.nId, {L"Software", L"Classes"}, L"", l_nClasses, nullptr))
            return l_dw;
    return l_tx.Commit();
}

} // namespace

bool IsPredefined(HKEY p_hKey) {
    auto l_n = reinterpret_cast<std::uintptr_t>(p_hKey);
    return l_n >= kFirstPredefined && l_n <= kLastPredefined;
}

// The predefined values are sorted out first, since they are not entries of the handle table. For
// an opened key both checks come before the copying, so a failed lookup leaves p_out as it was.
DWORD Resolve(HKEY p_hKey, ResolvedKey& p_out) {
    if (IsPredefined(p_hKey)) return ResolvePredefined(p_hKey, p_out);
    auto l_pKey = LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(p_hKey));
    if (!l_pKey) return ERROR_INVALID_HANDLE;
    if (!l_pKey->m_pStore->IsCurrent()) return ERROR_KEY_DELETED;
    p_out.pStore = l_pKey->m_pStore;
    p_out.nId = l_pKey->m_nId;
    p_out.access = l_pKey->m_access;
    p_out.bPerformanceData = l_pKey->m_nId == 0;
    p_out.bClasses = l_pKey->m_bClasses;
    p_out.classes = l_pKey->m_classes;
    return ERROR_SUCCESS;
}

HKEY NewKeyHandle(const std::shared_ptr<RegistryStore>& p_pStore, KeyId p_nId, REGSAM p_access) {
    auto l_pKey = std::make_shared<KeyObject>();
    l_pKey->m_pStore = p_pStore;
    l_pKey->m_nId = p_nId;
    l_pKey->m_access = EffectiveAccess(p_access);
    return reinterpret_cast<HKEY>(RegisterHandle(l_pKey));
}

HKEY NewClassesHandle(const std::shared_ptr<RegistryStore>& p_pStore, const ClassesPlace& p_place,
                      REGSAM p_access) {
    auto l_pKey = std::make_shared<KeyObject>();
    l_pKey->m_pStore = p_pStore;
    l_pKey->m_nId = p_place.Shown();
    l_pKey->m_access = EffectiveAccess(p_access);
    l_pKey->m_bClasses = true;
    l_pKey->m_classes = p_place;
    return reinterpret_cast<HKEY>(RegisterHandle(l_pKey));
}

// The generic and WOW64 bits are cleared before the mapped rights are added, so they do not stay
// in the stored mask. GENERIC_READ with KEY_SET_VALUE, for example, becomes 0x00020019 | 0x0002 =
// 0x0002001B.
REGSAM EffectiveAccess(REGSAM p_access) {
    constexpr REGSAM l_all = KEY_ALL_ACCESS | WRITE_DAC | WRITE_OWNER | ACCESS_SYSTEM_SECURITY;
    if (p_access & (MAXIMUM_ALLOWED | GENERIC_ALL)) return l_all;
    REGSAM l_access = p_access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
                                   KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (p_access & (GENERIC_READ | GENERIC_EXECUTE)) l_access |= KEY_READ;
    if (p_access & GENERIC_WRITE) l_access |= KEY_WRITE;
    return l_access;
}

DWORD SplitSubKey(const wchar_t* p_pszSubKey, std::vector<std::wstring>& p_elements) {
    p_elements.clear();
    if (!p_pszSubKey || !*p_pszSubKey) return ERROR_SUCCESS;
    if (*p_pszSubKey == L'\\') return ERROR_BAD_PATHNAME;
    std::wstring l_strElement;
    for (const wchar_t* l_p = p_pszSubKey;; ++l_p) {
        if (*l_p == L'\\' || *l_p == 0) {
            if (l_strElement.size() > 255) return ERROR_INVALID_PARAMETER;
            if (!l_strElement.empty()) p_elements.push_back(l_strElement);
            l_strElement.clear();
            if (*l_p == 0) break;
        } else {
            l_strElement += *l_p;
        }
    }
    return ERROR_SUCCESS;
}

std::wstring CurrentUserKeyName() {
    return token::UserSidText();
}

} // namespace win::registry
