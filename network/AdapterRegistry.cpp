/*
 * Builds the registry paths of network adapters and reads and writes typed values below
 * HKEY_LOCAL_MACHINE through the key pool. The typed readers go through Query, which fetches raw
 * bytes, and then check the type themselves; the typed writers lay out their bytes and hand them
 * to Write. FirstKeysByName stands apart: it walks a key tree under the pool's lock and maps key
 * names to paths.
 */
#include "network/AdapterRegistry.h"

#include "foundation/log/Log.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/QVRegistryPool.h"
#include "machineconfig/ErrorText.h"
#include "win/core/Errors.h"

#include <cstring>
#include <mutex>

namespace cfg {

namespace {

constexpr const wchar_t* kRoot = L"HKEY_LOCAL_MACHINE";
// Query's reading limit in bytes, since the registry counts bytes and not characters.
constexpr win::DWORD kMaxBytes = CRegistry::kStringBufferChars * sizeof(wchar_t);

std::wstring Where(const std::wstring& p_strKey, const wchar_t* p_pszName) {
    return p_strKey + L" " + p_pszName;
}

// The text of string data, up to its first NUL.
std::wstring TextOf(const std::vector<win::BYTE>& p_data, size_t p_nFrom = 0) {
    // The division drops an odd last byte. The copy is needed because registry data need not end
    // in a NUL, and the string carries its own length.
    std::wstring l_str(p_data.size() / sizeof(wchar_t), L'\0');
    if (!l_str.empty()) std::memcpy(&l_str[0], p_data.data(), l_str.size() * sizeof(wchar_t));
    // substr throws for a start beyond the end, so the start is limited to the length.
    l_str = l_str.substr(std::min(p_nFrom, l_str.size()));
    // Without a NUL, find gives npos and the whole text is taken.
    return l_str.substr(0, l_str.find(L'\0'));
}

} // namespace

// The path leaves out the root, which Query, Write and FirstKeysByName pass separately as kRoot.
// The same holds for the other key builders.
std::wstring AdapterRegistry::TcpipKey(const std::wstring& p_strService) {
    return L"SYSTEM\\CurrentControlSet\\Services\\" + p_strService + L"\\Parameters\\Tcpip";
}

std::wstring AdapterRegistry::InterfaceKey(const std::wstring& p_strService) {
    return std::wstring(kGlobalTcpipKey) + L"\\Interfaces\\" + p_strService;
}

std::wstring AdapterRegistry::ConnectionKey(const std::wstring& p_strService) {
    return L"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}"
           L"\\" +
           p_strService + L"\\Connection";
}

std::wstring AdapterRegistry::NetworkCardKey(unsigned p_nCard) {
    return L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\" +
           std::to_wstring(p_nCard);
}

// Reads into a buffer of the full limit and then cuts it to the size received. After a false
// result p_data still holds kMaxBytes zero bytes, so callers must look at the result before the
// data.
bool AdapterRegistry::Query(const std::wstring& p_strKey, const wchar_t* p_pszName,
                            win::DWORD& p_dwType, std::vector<win::BYTE>& p_data) const {
    p_data.assign(kMaxBytes, 0);
    win::DWORD l_cb = kMaxBytes;
    const win::LONG l_nError =
        m_pool.WithKey(kRoot, p_strKey, win::KEY_READ, [&](CRegistry& p_key) {
            // The size goes in as the buffer's capacity and comes back as the data's size, so each
            // run of the lambda must start from the full capacity again.
            l_cb = kMaxBytes;
            return p_key.QueryValue(p_pszName, p_dwType, p_data.data(), l_cb) != 0;
        });
    // A missing key or value is an ordinary answer, so it is left out of the log.
    if (l_nError == static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND)) return false;
    if (l_nError) {
        QV_LOG_ERROR(L"Cannot read " + Where(p_strKey, p_pszName) + L": " +
                     Win32ErrorText(static_cast<win::DWORD>(l_nError)));
        return false;
    }
    // The exact size matters to ReadDword, which accepts just four bytes.
    p_data.resize(l_cb);
    return true;
}

// An empty result can mean a missing value, a refused one or a text that is empty; p_pbRead tells
// the last case from the others. Variables in a REG_EXPAND_SZ are not expanded here.
std::wstring AdapterRegistry::ReadString(const std::wstring& p_strKey, const wchar_t* p_pszName,
                                         bool* p_pbRead) const {
    // Set first, so that each early return leaves it false.
    if (p_pbRead) *p_pbRead = false;
    win::DWORD l_dwType = 0;
    std::vector<win::BYTE> l_data;
    if (!Query(p_strKey, p_pszName, l_dwType, l_data)) return std::wstring();
    if (l_dwType != win::REG_SZ && l_dwType != win::REG_EXPAND_SZ) {
        QV_LOG_ERROR(Where(p_strKey, p_pszName) + L" is of type " + std::to_wstring(l_dwType) +
                     L", not a string");
        return std::wstring();
    }
    if (p_pbRead) *p_pbRead = true;
    return TextOf(l_data);
}

// TextOf stops at the first NUL, which in a multi-string ends the first entry: "a", NUL, "b", NUL,
// NUL gives "a". An empty list gives an empty text.
std::wstring AdapterRegistry::ReadFirstString(const std::wstring& p_strKey,
                                              const wchar_t* p_pszName) const {
    win::DWORD l_dwType = 0;
    std::vector<win::BYTE> l_data;
    if (!Query(p_strKey, p_pszName, l_dwType, l_data)) return std::wstring();
    if (l_dwType != win::REG_MULTI_SZ) {
        QV_LOG_ERROR(Where(p_strKey, p_pszName) + L" is of type " + std::to_wstring(l_dwType) +
                     L", not a multi-string");
        return std::wstring();
    }
    return TextOf(l_data);
}

// A result of 0 may be a stored 0, a missing value or a refused one; callers cannot tell them
// apart.
win::DWORD AdapterRegistry::ReadDword(const std::wstring& p_strKey,
                                      const wchar_t* p_pszName) const {
    win::DWORD l_dwType = 0;
    std::vector<win::BYTE> l_data;
    if (!Query(p_strKey, p_pszName, l_dwType, l_data)) return 0;
    if (l_dwType != win::REG_DWORD || l_data.size() != sizeof(win::DWORD)) {
        QV_LOG_ERROR(Where(p_strKey, p_pszName) + L" is of type " + std::to_wstring(l_dwType) +
                     L" with " + std::to_wstring(l_data.size()) + L" bytes, not a DWORD");
        return 0;
    }
    win::DWORD l_dw = 0;
    std::memcpy(&l_dw, l_data.data(), sizeof l_dw);
    return l_dw;
}

// p_nSize is in bytes, and the data is passed on as it stands, so text must already include its
// terminating NULs.
bool AdapterRegistry::Write(const std::wstring& p_strKey, const wchar_t* p_pszName,
                            win::DWORD p_dwType, const void* p_pData, size_t p_nSize) const {
    const win::LONG l_nError =
        m_pool.WithKey(kRoot, p_strKey, win::KEY_ALL_ACCESS, [&](CRegistry& p_key) {
            return p_key.SetValue(p_pszName, p_dwType, static_cast<const win::BYTE*>(p_pData),
                                  static_cast<win::DWORD>(p_nSize)) != 0;
        });
    if (!l_nError) return true;
    QV_LOG_ERROR(L"Cannot write " + Where(p_strKey, p_pszName) + L": " +
                 Win32ErrorText(static_cast<win::DWORD>(l_nError)));
    return false;
}

bool AdapterRegistry::WriteString(const std::wstring& p_strKey, const wchar_t* p_pszName,
                                  const std::wstring& p_strValue) const {
    // The NUL counts as data: "abc" is written as 4 characters, 8 bytes.
    return Write(p_strKey, p_pszName, win::REG_SZ, p_strValue.c_str(),
                 (p_strValue.size() + 1) * sizeof(wchar_t));
}

bool AdapterRegistry::WriteStrings(const std::wstring& p_strKey, const wchar_t* p_pszName,
                                   const std::vector<std::wstring>& p_strings) const {
    std::wstring l_data;
    // Each string brings its own NUL and one more ends the list: "a" and "bc" make 2 + 3 + 1
    // characters, 12 bytes. An empty string among them would read as the end of the list.
    for (const auto& l_str : p_strings) l_data += l_str + L'\0';
    l_data += L'\0';
    return Write(p_strKey, p_pszName, win::REG_MULTI_SZ, l_data.data(),
                 l_data.size() * sizeof(wchar_t));
}

bool AdapterRegistry::WriteDword(const std::wstring& p_strKey, const wchar_t* p_pszName,
                                 win::DWORD p_dwValue) const {
    return Write(p_strKey, p_pszName, win::REG_DWORD, &p_dwValue, sizeof p_dwValue);
}

// The base key itself is not in the result. With subkeys A and B that each hold a C, the walk
// meets A, A\C, B and B\C, and C keeps the path of A\C.
std::map<std::wstring, std::wstring>
AdapterRegistry::FirstKeysByName(const std::wstring& p_strBase) const {
    std::map<std::wstring, std::wstring> l_found;
    // Held for the whole walk, because the key pointers belong to the pool and are used after
    // GetKey returns.
    std::lock_guard<std::recursive_mutex> l_lock(m_pool.Mutex());
    // One level of the walk: a key's path and the index of the subkey to ask for next. A stack of
    // these replaces recursion.
    struct Frame {
        std::wstring strPath;
        win::DWORD nNext = 0;
    };
    std::vector<Frame> l_stack{{p_strBase}};
    while (!l_stack.empty()) {
        std::wstring l_strChild, l_strClass;
        CRegistry* l_pKey = m_pool.GetKey(kRoot, l_stack.back().strPath, win::KEY_ALL_ACCESS);
        // The index moves on before the child is pushed, so the walk resumes with the next sibling
        // when the child is done. A key that does not open is dropped like one with no subkeys
        // left.
        if (!l_pKey || !l_pKey->EnumerateKeys(l_stack.back().nNext++, l_strChild, l_strClass)) {
            l_stack.pop_back();
            continue;
        }
        const std::wstring l_strPath = l_stack.back().strPath + L"\\" + l_strChild;
        l_found.emplace(l_strChild, l_strPath); // a later key of that name is not the first
        l_stack.push_back({l_strPath});
    }
    return l_found;
}

} // namespace cfg
