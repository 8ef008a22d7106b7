/*
 * Declares the handle types and numeric constants that the registry calls take and return. The
 * predefined HKEY values form an unbroken range from 0x80000000 to 0x80000006, and IsPredefined in
 * KeyHandle.cpp tests only its two ends. The access masks feed EffectiveAccess there, which turns
 * generic bits into KEY_READ and KEY_WRITE.
 */
#pragma once
// Registry types and constants with their Windows values.

#include "win/core/Types.h"
#include "win/fs/FileTypes.h" // GENERIC_READ, GENERIC_WRITE, GENERIC_ALL, DELETE

#include <cstdint>

namespace win {

// Needs no definition here: HKEY is a pointer type of its own, so the compiler rejects passing an
// unrelated pointer type as a key without a cast.
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;
using SECURITY_INFORMATION = DWORD;
using PSECURITY_DESCRIPTOR = void*;
struct SECURITY_ATTRIBUTES;

namespace detail {
// Going through uintptr_t widens with zeros, so 0x80000002 stays that same number in a 64-bit
// pointer and falls inside the range IsPredefined tests.
inline HKEY PredefinedKey(std::uint32_t p_n) {
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(p_n));
}
} // namespace detail

inline HKEY const HKEY_CLASSES_ROOT = detail::PredefinedKey(0x80000000u);
inline HKEY const HKEY_CURRENT_USER = detail::PredefinedKey(0x80000001u);
inline HKEY const HKEY_LOCAL_MACHINE = detail::PredefinedKey(0x80000002u);
inline HKEY const HKEY_USERS = detail::PredefinedKey(0x80000003u);
inline HKEY const HKEY_PERFORMANCE_DATA = detail::PredefinedKey(0x80000004u);
inline HKEY const HKEY_CURRENT_CONFIG = detail::PredefinedKey(0x80000005u);
inline HKEY const HKEY_DYN_DATA = detail::PredefinedKey(0x80000006u);

// Access rights (the generic ones and DELETE are the file calls' own).
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM ACCESS_SYSTEM_SECURITY = 0x01000000;
// A request rather than a right: EffectiveAccess replaces the whole mask by the full set when this
// bit is present.
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM GENERIC_EXECUTE = 0x20000000;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
// READ_CONTROL 0x20000 with query 0x1, enumerate 0x8 and notify 0x10 makes 0x20019.
constexpr REGSAM KEY_READ = 0x00020019;
// READ_CONTROL 0x20000 with set value 0x2 and create subkey 0x4 makes 0x20006.
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = 0x00020019;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
// The same number as REG_DWORD, so one switch cannot have a case for both.
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// RegCreateKeyEx options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 4;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// RegRestoreKey flags.
constexpr DWORD REG_WHOLE_HIVE_VOLATILE = 1;
constexpr DWORD REG_REFRESH_HIVE = 2;
constexpr DWORD REG_NO_LAZY_FLUSH = 4;
constexpr DWORD REG_FORCE_RESTORE = 8;

// RegNotifyChangeKeyValue filters.
constexpr DWORD REG_NOTIFY_CHANGE_NAME = 1;
constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 2;
constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 4;
constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 8;

// Parts of a security descriptor.
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 1;
// Each part is one bit, so the owner and the DACL together are 1 | 4 = 5.
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 4;
constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 8;

} // namespace win
