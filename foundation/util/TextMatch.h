#pragma once
// Small text functions: wildcard patterns, delimited tokens, address octets.

#include <string>

// "*" any run (also none), "?" exactly one character, anything else itself, with case; the
// whole text must match.
bool WildcardMatch(const std::wstring& p_strPattern, const std::wstring& p_strText);
// From the first p_c to the next, both included; empty when p_c occurs fewer than two times.
std::wstring ExtractDelimited(const std::wstring& p_strText, wchar_t p_c);
// The text after the last "." as written; "0" when that is not a number other than 0; empty
// for an empty text or one without ".".
std::wstring GetLastIpOctet(const std::wstring& p_strAddress);
