#pragma once
// Inside the security facility: account passwords, kept only as crypt(3) SHA-512 hashes.

#include <string>

namespace win::security {

// The hash of a password, with a fresh salt; empty for the empty password (an account without
// one). False when the system cannot make a salt or a hash.
bool HashPassword(const std::wstring& p_strPassword, std::string& p_strHash);
// Whether the password is the one the hash was made of.
bool CheckPassword(const std::wstring& p_strPassword, const std::string& p_strHash);

} // namespace win::security
