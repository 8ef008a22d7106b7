#pragma once
// Small readers of ini values.

#include <string>

// "At most N characters" below is a buffer of N as GetPrivateProfileString counts it: N - 1
// characters of the value.
// [Quovane] of the program ini (g_strProgramIniPath), at most 260 characters.
std::wstring ReadProgramIniValue(const std::wstring& p_strKey, const std::wstring& p_strDefault);
// At most 260 characters, empty when missing; empty without reading when the file is missing.
std::wstring ReadIniString(const std::wstring& p_strSection, const std::wstring& p_strKey,
                           const std::wstring& p_strIniPath);
// The whole value, however long (no buffer cuts it); the default (whole too) when the file or
// the key is missing.
std::wstring ReadWholeIniString(const std::wstring& p_strSection, const std::wstring& p_strKey,
                                const std::wstring& p_strIniPath,
                                const std::wstring& p_strDefault = std::wstring());
// "Key" with 0 stays "Key"; with 2 it becomes "Key2". An empty text stays empty.
std::wstring AppendIndex(const std::wstring& p_strText, int p_nIndex);

// The placeholder address that stands for "no cell controller".
constexpr const wchar_t* kNoCellController = L"11.1.1.1";
// [CellController] Address of g_strComputerIniPath is set and is not the placeholder;
// otherwise the placeholder is written there and the answer is false.
bool IsCellControllerConfigured();
