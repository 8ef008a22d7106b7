#pragma once
// The registry values of network adapters, under HKEY_LOCAL_MACHINE and through a key pool:
// reads open with KEY_READ, writes with full access (missing keys are made).
//
// A missing value reads as empty or 0 and is not logged; a value that is there but cannot be
// taken (of another type, longer than a registry string the program reads, 1023 characters) also
// reads as empty or 0, and is logged with its key. A write that fails is logged with its key and
// Win32 code, and answers false.

#include "win/core/Types.h"

#include <map>
#include <string>
#include <vector>

class QVRegistryPool;

namespace cfg {

class AdapterRegistry {
public:
    // The keys of an adapter with service name p_strService, and the ones all adapters share.
    static std::wstring TcpipKey(const std::wstring& p_strService);
    static std::wstring InterfaceKey(const std::wstring& p_strService);
    static std::wstring ConnectionKey(const std::wstring& p_strService);
    static std::wstring NetworkCardKey(unsigned p_nCard);
    static constexpr const wchar_t* kGlobalTcpipKey =
        L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
    // Where the connection keys are found, at any depth.
    static constexpr const wchar_t* kNetworkKey = L"System\\CurrentControlSet\\Control\\Network";

    explicit AdapterRegistry(QVRegistryPool& p_pool) : m_pool(p_pool) {}

    // A REG_SZ; p_pbRead tells whether it was there and could be taken.
    std::wstring ReadString(const std::wstring& p_strKey, const wchar_t* p_pszName,
                            bool* p_pbRead = nullptr) const;
    // The first string of a REG_MULTI_SZ.
    std::wstring ReadFirstString(const std::wstring& p_strKey, const wchar_t* p_pszName) const;
    win::DWORD ReadDword(const std::wstring& p_strKey, const wchar_t* p_pszName) const;

    bool WriteString(const std::wstring& p_strKey, const wchar_t* p_pszName,
                     const std::wstring& p_strValue) const;
    bool WriteStrings(const std::wstring& p_strKey, const wchar_t* p_pszName,
                      const std::vector<std::wstring>& p_strings) const;
    bool WriteDword(const std::wstring& p_strKey, const wchar_t* p_pszName,
                    win::DWORD p_dwValue) const;

    // The keys below p_strBase by name: for each name, the path of the first key that has it
    // exactly, depth first (each subkey in enumeration order is met before the keys below it).
    // The keys are opened with full access.
    std::map<std::wstring, std::wstring> FirstKeysByName(const std::wstring& p_strBase) const;

private:
    // The value's type and data, up to the reading limit; false (logged unless missing) when it
    // is not there or does not fit.
    bool Query(const std::wstring& p_strKey, const wchar_t* p_pszName, win::DWORD& p_dwType,
               std::vector<win::BYTE>& p_data) const;
    bool Write(const std::wstring& p_strKey, const wchar_t* p_pszName, win::DWORD p_dwType,
               const void* p_pData, size_t p_nSize) const;

    QVRegistryPool& m_pool;
};

} // namespace cfg
