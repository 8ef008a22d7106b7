#pragma once
// The scrambled form of the passwords in the security-settings XML ("PasswordEncr"): four
// hexadecimal digits per UTF-16 unit of the password, each unit mixed with a character of a
// fixed table of 51 and with the unit before it, so that equal characters look different and
// a password cannot be read at a glance. It hides a password from a glance, no more: anyone
// with this program reads it back. The table is part of the file format; files scrambled with
// another table do not read back.

#include <optional>
#include <string>

// Empty for an empty password.
std::wstring ScramblePassword(const std::wstring& p_strPlain);
// The password of a scrambled text; none when the text is not one (not a multiple of four
// hexadecimal digits).
std::optional<std::wstring> UnscramblePassword(const std::wstring& p_strScrambled);
