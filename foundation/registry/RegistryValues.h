#pragma once
// Reading and writing values through the key pool, by root name, subkey and value name. Reads
// open with KEY_READ and create nothing; writes open with KEY_ALL_ACCESS, which creates the
// missing keys of the path. A pooled key that was deleted and made again since it was opened
// (a restore does that) is opened afresh and the operation tried once more.

#include "win/core/Types.h"

#include <string>
#include <vector>

// True on success; the output is unchanged on failure.
bool RegReadString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strName, std::wstring& p_strValue);
// Appends the strings; true only when at least one was appended.
bool RegReadMultiString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                        const std::wstring& p_strName, std::vector<std::wstring>& p_strings);
// Appends the bytes; true only when at least one was appended.
bool RegReadBinary(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strName, std::vector<win::BYTE>& p_data);
bool RegReadDword(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                  const std::wstring& p_strName, win::DWORD& p_dwValue);

bool RegWriteString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                    const std::wstring& p_strName, const std::wstring& p_strValue);
bool RegWriteMultiString(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                         const std::wstring& p_strName, const std::vector<std::wstring>& p_strings);
bool RegWriteDword(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strName, win::DWORD p_dwValue);
bool RegWriteBinary(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                    const std::wstring& p_strName, const std::vector<win::BYTE>& p_data);
