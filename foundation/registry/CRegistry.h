#pragma once
// One open registry key: a root (predefined or connected) and the key opened or created last
// below it. Every operation answers a BOOL and keeps the Win32 result in the error field; no
// exception leaves the class. A null name or buffer fails with ERROR_INVALID_PARAMETER before
// the registry is asked. The destructor closes the key and then the root.
//
// String values are read into a buffer of 1024 characters, so a value of up to 1023
// characters reads and a longer one fails.

#include "win/core/Types.h"
#include "win/registry/RegTypes.h"

#include <atomic>
#include <string>
#include <vector>

class CRegistry {
public:
    static constexpr const wchar_t* kRuntimeClassName = L"CRegistry";
    // Characters of the buffer GetStringValue reads into (the NUL included).
    static constexpr win::DWORD kStringBufferChars = 1024;

    CRegistry();
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    virtual const wchar_t* GetRuntimeClassName() const { return kRuntimeClassName; }

    virtual win::BOOL Close();
    virtual win::BOOL Connect(win::HKEY p_hRoot, const wchar_t* p_pszComputerName = nullptr);
    virtual win::BOOL Create(const wchar_t* p_pszSubkey, const wchar_t* p_pszClass = nullptr,
                             win::DWORD p_dwOptions = win::REG_OPTION_NON_VOLATILE,
                             win::REGSAM p_access = win::KEY_ALL_ACCESS,
                             win::SECURITY_ATTRIBUTES* p_pSecurity = nullptr,
                             win::DWORD* p_pdwDisposition = nullptr);
    // With a "\": opens the parent and deletes the last element with everything below it;
    // without: that subkey of the current key (or of the root when none is open). An empty
    // subkey, or one whose last element is empty ("A\B\"), is refused.
    virtual win::BOOL DeleteKey(const wchar_t* p_pszSubkey);
    virtual win::BOOL DeleteValue(const wchar_t* p_pszName);
    virtual win::BOOL EnumerateKeys(win::DWORD p_dwIndex, std::wstring& p_strName,
                                    std::wstring& p_strClass);
    virtual win::BOOL EnumerateValues(win::DWORD p_dwIndex, std::wstring& p_strName,
                                      win::DWORD& p_dwType, win::BYTE* p_pData,
                                      win::DWORD& p_dwSize);
    virtual win::BOOL Flush();
    virtual win::BOOL GetBinaryValue(const wchar_t* p_pszName, std::vector<win::BYTE>& p_data);
    virtual std::wstring GetKeyClass() const;
    virtual std::wstring GetMachineName() const;
    virtual win::BOOL GetDwordValue(const wchar_t* p_pszName, win::DWORD& p_dwValue);
    virtual win::LONG GetErrorCode() const;
    virtual std::wstring GetKeyName() const;
    virtual win::DWORD GetSubkeyCount() const;
    virtual win::DWORD GetValueCount() const;
    virtual std::wstring GetRootName() const;
    virtual win::BOOL GetSecurity(win::SECURITY_INFORMATION p_info,
                                  win::PSECURITY_DESCRIPTOR p_pDescriptor, win::DWORD& p_dwSize);
    virtual win::BOOL GetStringValue(const wchar_t* p_pszName, std::wstring& p_strValue);
    virtual win::BOOL GetMultiStringValue(const wchar_t* p_pszName,
                                          std::vector<std::wstring>& p_strings);
    virtual win::BOOL GetValue(const wchar_t* p_pszName, std::vector<std::wstring>& p_strings);
    virtual win::BOOL GetValue(const wchar_t* p_pszName, std::wstring& p_strValue);
    virtual win::BOOL GetValue(const wchar_t* p_pszName, win::DWORD& p_dwValue);
    virtual win::BOOL GetValue(const wchar_t* p_pszName, std::vector<win::BYTE>& p_data);
    virtual win::BOOL LoadHive(const wchar_t* p_pszSubkey, const wchar_t* p_pszFile);
    virtual win::BOOL NotifyChange(win::BOOL p_bWatchSubtree, win::DWORD p_dwFilter,
                                   win::HANDLE p_hEvent, win::BOOL p_bAsynchronous);
    virtual win::BOOL Open(const wchar_t* p_pszSubkey, win::REGSAM p_access = win::KEY_READ);
    virtual win::BOOL QueryInfo();
    virtual win::BOOL QueryValue(const wchar_t* p_pszName, win::DWORD& p_dwType, win::BYTE* p_pData,
                                 win::DWORD& p_dwSize);
    virtual win::BOOL ReplaceHive(const wchar_t* p_pszSubkey, const wchar_t* p_pszNewFile,
                                  const wchar_t* p_pszOldFile);
    // Tries once more with the restore privilege enabled when the first try fails.
    virtual win::BOOL RestoreKey(const wchar_t* p_pszFile, win::DWORD p_dwFlags = 0);
    // Enables the backup privilege first.
    virtual win::BOOL SaveKey(const wchar_t* p_pszFile,
                              win::SECURITY_ATTRIBUTES* p_pSecurity = nullptr);
    virtual win::BOOL SetBinaryValue(const wchar_t* p_pszName,
                                     const std::vector<win::BYTE>& p_data);
    virtual win::BOOL SetDwordValue(const wchar_t* p_pszName, win::DWORD p_dwValue);
    virtual win::BOOL SetSecurity(win::SECURITY_INFORMATION p_info,
                                  win::PSECURITY_DESCRIPTOR p_pDescriptor);
    virtual win::BOOL SetStringValue(const wchar_t* p_pszName, const std::wstring& p_strValue);
    virtual win::BOOL SetMultiStringValue(const wchar_t* p_pszName,
                                          const std::vector<std::wstring>& p_strings);
    virtual win::BOOL SetValue(const wchar_t* p_pszName, win::DWORD p_dwType,
                               const win::BYTE* p_pData, win::DWORD p_dwSize);
    virtual win::BOOL SetValue(const wchar_t* p_pszName, const std::wstring& p_strValue);
    virtual win::BOOL SetValue(const wchar_t* p_pszName,
                               const std::vector<std::wstring>& p_strings);
    virtual win::BOOL SetValue(const wchar_t* p_pszName, win::DWORD p_dwValue);
    virtual win::BOOL SetValue(const wchar_t* p_pszName, const std::vector<win::BYTE>& p_data);
    virtual win::BOOL UnloadHive(const wchar_t* p_pszSubkey);

    // The name of a predefined root ("HKEY_LOCAL_MACHINE", ...), "Unknown" for any other.
    static std::wstring RootNameOf(win::HKEY p_hRoot);

private:
    // Keeps the result and answers whether it is success.
    win::BOOL Result(win::LONG p_nError);
    win::BOOL CloseKey();

    win::HKEY m_hKey = nullptr;
    win::HKEY m_hRootKey = nullptr;
    // Atomic because pooled keys are shared by threads; the other fields change only in
    // Connect, Open, Create and QueryInfo.
    std::atomic<win::LONG> m_nError{0};
    std::wstring m_strClassName;
    std::wstring m_strComputerName;
    std::wstring m_strKeyName;
    std::wstring m_strRootName;
    win::DWORD m_nSubkeys = 0;
    win::DWORD m_nValues = 0;
    win::DWORD m_nMaxSubkeyName = 0;
    win::DWORD m_nMaxClass = 0;
    win::DWORD m_nMaxValueName = 0;
    win::DWORD m_nMaxValueData = 0;
    win::DWORD m_nSecurityDescriptor = 0;
    win::FILETIME m_ftLastWrite;
};
