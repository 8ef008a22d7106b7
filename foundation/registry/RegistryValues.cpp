/*
 * Gives plain true-or-false reads and writes of registry values on top of the key pool. Each
 * function wraps one typed CRegistry call in a lambda and hands it to WithPooledKey, and the pool
 * finds or opens the key and runs the lambda while holding its lock. The pool may run the lambda a
 * second time on a fresh key, so a lambda must stay repeatable. The registry's code ends here: a
 * caller learns that something failed, not whether the key or the value was the cause.
 */
#include "foundation/registry/RegistryValues.h"

#include "foundation/registry/QVRegistryPool.h"
#include <functional>

namespace {

// The operation has run, once or twice, or not at all when the open failed, before this returns;
// that is why the callers' lambdas may capture locals and parameters by reference.
bool WithPooledKey(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   win::REGSAM p_access, const std::function<bool(CRegistry&)>& p_operation) {
    return QVRegistryPool::Instance().WithKey(p_strRoot, p_strSubkey, p_access, p_operation) == 0;
}

} // namespace

bool RegReadString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strName, std::wstring& p_strValue) {
    // The read fills a local, so a failed one leaves the caller's string as it was.
    std::wstring l_strValue;
    if (!WithPooledKey(p_strRoot, p_strSubkey, win::KEY_READ, [&](CRegistry& p_key) {
            return p_key.GetStringValue(p_strName.c_str(), l_strValue) != 0;
        }))
        return false;
    p_strValue = l_strValue;
    return true;
}

bool RegReadMultiString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                        const std::wstring& p_strName, std::vector<std::wstring>& p_strings) {
    // Kept apart from the caller's vector, which may already hold entries that a failed or
    // repeated read must not disturb.
    std::vector<std::wstring> l_strings;
    if (!WithPooledKey(p_strRoot, p_strSubkey, win::KEY_READ, [&](CRegistry& p_key) {
            return p_key.GetMultiStringValue(p_strName.c_str(), l_strings) != 0;
        }))
        return false;
    p_strings.insert(p_strings.end(), l_strings.begin(), l_strings.end());
    // A value that was read but holds no strings also gives false: a caller's vector of 2 entries
    // then still has 2.
    return !l_strings.empty();
}

bool RegReadBinary(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strName, std::vector<win::BYTE>& p_data) {
    std::vector<win::BYTE> l_data;
    if (!WithPooledKey(p_strRoot, p_strSubkey, win::KEY_READ, [&](CRegistry& p_key) {
            return p_key.GetBinaryValue(p_strName.c_str(), l_data) != 0;
        }))
        return false;
    p_data.insert(p_data.end(), l_data.begin(), l_data.end());
    return !l_data.empty();
}

bool RegReadDword(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                  const std::wstring& p_strName, win::DWORD& p_dwValue) {
    // No local here: the caller's variable goes straight to GetDwordValue.
    return WithPooledKey(p_strRoot, p_strSubkey, win::KEY_READ, [&](CRegistry& p_key) {
        return p_key.GetDwordValue(p_strName.c_str(), p_dwValue) != 0;
    });
}

bool RegWriteString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                    const std::wstring& p_strName, const std::wstring& p_strValue) {
    // Access is part of the pool's lookup, so this key is another entry than the KEY_READ one the
    // read functions use for the same subkey.
    return WithPooledKey(p_strRoot, p_strSubkey, win::KEY_ALL_ACCESS, [&](CRegistry& p_key) {
        return p_key.SetStringValue(p_strName.c_str(), p_strValue) != 0;
    });
}

bool RegWriteMultiString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                         const std::wstring& p_strName,
                         const std::vector<std::wstring>& p_strings) {
    return WithPooledKey(p_strRoot, p_strSubkey, win::KEY_ALL_ACCESS, [&](CRegistry& p_key) {
        return p_key.SetMultiStringValue(p_strName.c_str(), p_strings) != 0;
    });
}

bool RegWriteDword(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strName, win::DWORD p_dwValue) {
    return WithPooledKey(p_strRoot, p_strSubkey, win::KEY_ALL_ACCESS, [&](CRegistry& p_key) {
        return p_key.SetDwordValue(p_strName.c_str(), p_dwValue) != 0;
    });
}

bool RegWriteBinary(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                    const std::wstring& p_strName, const std::vector<win::BYTE>& p_data) {
    // Empty data is passed on like any other; RegReadBinary answers false for a value without
    // bytes, even where this write succeeded.
    return WithPooledKey(p_strRoot, p_strSubkey, win::KEY_ALL_ACCESS, [&](CRegistry& p_key) {
        return p_key.SetBinaryValue(p_strName.c_str(), p_data) != 0;
    });
}
