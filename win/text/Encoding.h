#pragma once
// Every conversion between the program's wide text and bytes lives here: Windows-1252 (the
// machine's one "ANSI" code page), UTF-8 (host file names and host text) and UTF-16 LE.

#include <string>

namespace win::text {

// Windows-1252. A character without a 1252 form becomes "?", as WideCharToMultiByte does.
std::string WideToAnsi(const std::wstring& p_str, bool* p_pbLossy = nullptr);
std::wstring AnsiToWide(const std::string& p_str);
// The Windows-1252 byte of one character; -1 when the code page has none.
int AnsiByteOf(wchar_t p_ch);
// One byte of Windows-1252.
wchar_t AnsiCharToWide(char p_ch);

std::string WideToUtf8(const std::wstring& p_str);
// Invalid sequences become U+FFFD.
std::wstring Utf8ToWide(const std::string& p_str);

// UTF-16 LE without byte-order mark. An unpaired surrogate is kept as it is read.
std::string WideToUtf16Le(const std::wstring& p_str);
std::wstring Utf16LeToWide(const std::string& p_bytes);

// Windows' upper-case mapping of one character (the table NTFS and CompareString use for
// names): ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
wchar_t FoldCase(wchar_t p_ch);
std::wstring ToUpper(const std::wstring& p_str);
std::wstring ToLower(const std::wstring& p_str);

// Name comparison without regard to case, as Windows compares file, key and section names.
bool EqualNoCase(const std::wstring& p_a, const std::wstring& p_b);
int CompareNoCase(const std::wstring& p_a, const std::wstring& p_b);

} // namespace win::text
