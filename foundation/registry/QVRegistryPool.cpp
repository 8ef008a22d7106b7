/*
 * Keeps opened registry keys for reuse, identified by root name, subkey and access mask. GetKey
 * looks for an entry and otherwise opens one, creating missing keys unless the access is KEY_READ.
 * WithKey runs an operation on such a key under the pool's mutex and replaces the entry when its
 * key has been deleted meanwhile. The pool owns the entries, so a pointer from GetKey is valid
 * only until DropKey or ClearAll removes its entry.
 */
#include "foundation/registry/QVRegistryPool.h"

#include "foundation/registry/KeyNameToHkey.h"
#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <iterator>
#include <vector>

// Null until the first call of Instance.
QVRegistryPool* g_pRegistryPool = nullptr;

namespace {

// A match this far down the list moves to its head, so the keys in use stay near it.
constexpr size_t kMoveToHeadFrom = 5;

// Keeps empty elements: "A\B" gives "A" and "B", "A\" gives "A" and an empty one, and an empty
// path gives one empty element. The loop ends because l_nAt passes the size after the last
// element.
std::vector<std::wstring> SplitPath(const std::wstring& p_strPath) {
    std::vector<std::wstring> l_elements;
    size_t l_nAt = 0;
    while (l_nAt <= p_strPath.size()) {
        size_t l_nEnd = p_strPath.find(L'\\', l_nAt);
        if (l_nEnd == std::wstring::npos) l_nEnd = p_strPath.size();
        l_elements.push_back(p_strPath.substr(l_nAt, l_nEnd - l_nAt));
        l_nAt = l_nEnd + 1;
    }
    return l_elements;
}

} // namespace

QVRegistryPool& QVRegistryPool::Instance() {
    static QVRegistryPool s_pool;
    // Set once, by the thread that made the pool, so readers of the pointer never race.
    static QVRegistryPool* const s_pPublished = (g_pRegistryPool = &s_pool);
    return *s_pPublished;
}

QVRegistryPool* GetRegistryPool() {
    return &QVRegistryPool::Instance();
}

size_t QVRegistryPool::GetCount() {
    std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
    return m_list.size();
}

// Takes no lock, so the caller must hold m_mutex. Names are compared exactly, which works because
// GetKey passes upper case and opened the entries with upper-case names. An operation must not
// open another key on a pooled object, or its entry would no longer be found under the old name.
RegistryPoolEntry* QVRegistryPool::FindKey(const std::wstring& p_strRootName,
                                           const std::wstring& p_strSubkey, win::REGSAM p_access) {
    size_t l_nPlace = 0;
    for (auto l_it = m_list.begin(); l_it != m_list.end(); ++l_it, ++l_nPlace) {
        RegistryPoolEntry* l_pEntry = *l_it;
        if (l_pEntry->m_access != p_access || l_pEntry->m_Registry.GetRootName() != p_strRootName ||
            l_pEntry->m_Registry.GetKeyName() != p_strSubkey)
            continue;
        // Places count from 0, so the sixth entry is the first to move. splice relinks the node
        // without copying, and the entry's address stays the same.
        if (l_nPlace >= kMoveToHeadFrom) m_list.splice(m_list.begin(), m_list, l_it);
        return l_pEntry;
    }
    return nullptr;
}

win::LONG QVRegistryPool::CreateMissingKeys(const std::wstring& p_strRootName,
                                            const std::wstring& p_strSubkey) {
    CRegistry l_registry;
    if (!l_registry.Connect(KeyNameToHkey(p_strRootName))) return l_registry.GetErrorCode();
    // From the first element on: a one-element subkey is made too.
    win::LONG l_nFirst = 0;
    std::wstring l_strPrefix;
    for (const std::wstring& l_strElement : SplitPath(p_strSubkey)) {
        // "A\B\C" is tried as "A", "A\B" and "A\B\C", parents first.
        l_strPrefix += (l_strPrefix.empty() ? L"" : L"\\") + l_strElement;
        // Create runs only where Open failed, and l_nFirst is tested last so that later levels are
        // still tried after an error. The code kept is that of the first failed Create.
        if (!l_registry.Open(l_strPrefix.c_str(), win::KEY_ALL_ACCESS) &&
            !l_registry.Create(l_strPrefix.c_str(), nullptr, win::REG_OPTION_NON_VOLATILE,
                               win::KEY_ALL_ACCESS) &&
            !l_nFirst)
            l_nFirst = l_registry.GetErrorCode();
    }
    return l_nFirst;
}

CRegistry* QVRegistryPool::GetKey(const std::wstring& p_strRootName,
                                  const std::wstring& p_strSubkey, win::REGSAM p_access,
                                  win::LONG* p_pnError) {
    if (p_pnError) *p_pnError = 0;
    const std::wstring l_strRoot = win::text::ToUpper(p_strRootName);
    const std::wstring l_strKey = win::text::ToUpper(p_strSubkey);
    std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
    if (RegistryPoolEntry* l_pFound = FindKey(l_strRoot, l_strKey, p_access))
        return &l_pFound->m_Registry;

    auto* l_pEntry = new RegistryPoolEntry;
    l_pEntry->m_access = p_access;
    CRegistry& l_registry = l_pEntry->m_Registry;
    bool l_bOpen =
        l_registry.Connect(KeyNameToHkey(l_strRoot)) && l_registry.Open(l_strKey.c_str(), p_access);
    win::LONG l_nCreate = 0;
    // A caller that only reads gets the open error instead of having the key created.
    if (!l_bOpen && p_access != win::KEY_READ) {
        // Missing keys are made in the case the caller wrote them; the pool's own names are
        // upper case only for finding its entries.
        l_nCreate = CreateMissingKeys(l_strRoot, p_strSubkey);
        l_registry.Close();
        l_bOpen = l_registry.Connect(KeyNameToHkey(l_strRoot)) &&
                  l_registry.Open(l_strKey.c_str(), p_access);
    }
    if (!l_bOpen) {
        // A creation error says more than the reopening that follows it: with access denied (5)
        // while creating and file not found (2) on reopening, the caller gets 5.
        if (p_pnError) *p_pnError = l_nCreate ? l_nCreate : l_registry.GetErrorCode();
        delete l_pEntry;
        return nullptr;
    }
    // Only an opened key enters the list, so FindKey does not meet failed entries.
    m_list.push_front(l_pEntry);
    return &l_registry;
}

win::LONG QVRegistryPool::WithKey(const std::wstring& p_strRootName,
                                  const std::wstring& p_strSubkey, win::REGSAM p_access,
                                  const std::function<bool(CRegistry&)>& p_operation) {
    // A failure never reads as success, whatever the key's error field holds.
    auto l_failure = [](win::LONG p_nError) {
        return p_nError ? p_nError : static_cast<win::LONG>(win::ERROR_GEN_FAILURE);
    };
    // Held while the operation runs, so calls through WithKey cannot mix their error codes on a
    // shared key. The mutex is recursive, which lets GetKey and DropKey lock it again. The
    // operation must not drop its own key, since the error is read from it afterwards.
    std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
    win::LONG l_nError = 0;
    CRegistry* l_pKey = GetKey(p_strRootName, p_strSubkey, p_access, &l_nError);
    if (!l_pKey) return l_failure(l_nError);
    if (p_operation(*l_pKey)) return 0;
    l_nError = l_failure(l_pKey->GetErrorCode());
    if (l_nError != static_cast<win::LONG>(win::ERROR_KEY_DELETED)) return l_nError;
    // The handle of a deleted key stays unusable even if the key is made again, so the entry must
    // go before GetKey, or it would be found once more. The operation can thus run twice and must
    // tolerate that.
    DropKey(l_pKey);
    l_pKey = GetKey(p_strRootName, p_strSubkey, p_access, &l_nError);
    if (!l_pKey) return l_failure(l_nError);
    return p_operation(*l_pKey) ? 0 : l_failure(l_pKey->GetErrorCode());
}

void QVRegistryPool::DropKey(CRegistry* p_pKey) {
    RegistryPoolEntry* l_pDropped = nullptr;
    {
        std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
        for (auto l_it = m_list.begin(); l_it != m_list.end(); ++l_it)
            if (&(*l_it)->m_Registry == p_pKey) {
                l_pDropped = *l_it;
                m_list.erase(l_it);
                break;
            }
    }
    // Deleted after this function's own lock ends; the entry closes its handles as it goes. If no
    // entry matched, the pointer is null and nothing happens.
    delete l_pDropped;
}
