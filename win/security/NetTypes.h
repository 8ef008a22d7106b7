/*
 * Defines the records that callers and the network calls exchange through untyped byte buffers,
 * where a level number tells which struct the buffer holds. The order and types of the fields are
 * a contract: NetUser.cpp reads and fills level 4 through the structs of levels 1 and 2, and
 * NetShare.cpp reads level 2 through the struct of level 502. A field inserted or moved in one
 * struct of such a family must not break the common beginning.
 */
#pragma once
// Types, codes and constants of the network-management calls (accounts, local groups,
// shares), with their Windows values. Their buffers are one block each, freed with
// NetApiBufferFree.

#include "win/core/Types.h"
#include "win/security/SecurityTypes.h"

namespace win {

using NET_API_STATUS = DWORD;

// Must stay zero: callers write "if (NET_API_STATUS l_n = ...)" and take any other value as a
// failure.
constexpr NET_API_STATUS NERR_Success = 0;
constexpr NET_API_STATUS NERR_UnknownDevDir = 2116;
constexpr NET_API_STATUS NERR_DuplicateShare = 2118;
constexpr NET_API_STATUS NERR_BufTooSmall = 2123;
constexpr NET_API_STATUS NERR_GroupNotFound = 2220;
constexpr NET_API_STATUS NERR_UserNotFound = 2221;
// NetUserAdd also answers this when the new user's name is taken by something other than a user.
constexpr NET_API_STATUS NERR_GroupExists = 2223;
constexpr NET_API_STATUS NERR_UserExists = 2224;
constexpr NET_API_STATUS NERR_NotPrimary = 2226;
constexpr NET_API_STATUS NERR_PasswordTooShort = 2245;
constexpr NET_API_STATUS NERR_NetNameNotFound = 2310;
constexpr NET_API_STATUS NERR_InvalidComputer = 2351;

// Tells NetUserEnum to drop its size limit instead of comparing record sizes with this number.
constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFF;

// Account flags.
constexpr DWORD UF_SCRIPT = 0x0001;
constexpr DWORD UF_ACCOUNTDISABLE = 0x0002;
constexpr DWORD UF_HOMEDIR_REQUIRED = 0x0008;
constexpr DWORD UF_LOCKOUT = 0x0010;
// Lifts the minimum password length in CheckPassword, but not the maximum.
constexpr DWORD UF_PASSWD_NOTREQD = 0x0020;
constexpr DWORD UF_PASSWD_CANT_CHANGE = 0x0040;
constexpr DWORD UF_ENCRYPTED_TEXT_PASSWORD_ALLOWED = 0x0080;
constexpr DWORD UF_NORMAL_ACCOUNT = 0x0200;
constexpr DWORD UF_DONT_EXPIRE_PASSWD = 0x10000;
constexpr DWORD UF_NOT_DELEGATED = 0x100000;
// Covers the bits 0x0100, 0x0200, 0x0800, 0x1000 and 0x2000, so UF_NORMAL_ACCOUNT lies inside it
// and the other flags above lie outside.
constexpr DWORD UF_ACCOUNT_TYPE_MASK = 0x3B00;

// A filter value, not an account flag: the same number among the UF_ flags is UF_ACCOUNTDISABLE.
constexpr DWORD FILTER_NORMAL_ACCOUNT = 0x0002;

constexpr DWORD USER_PRIV_GUEST = 0;
constexpr DWORD USER_PRIV_USER = 1;
// The highest privilege; ApplyLevel1 refuses anything above it, so the three values must stay in
// this order.
constexpr DWORD USER_PRIV_ADMIN = 2;

constexpr DWORD LG_INCLUDE_INDIRECT = 0x0001;

// The fields a parm_err names when a call answers ERROR_INVALID_PARAMETER.
constexpr DWORD USER_NAME_PARMNUM = 1;
constexpr DWORD USER_PASSWORD_PARMNUM = 3;
constexpr DWORD USER_PRIV_PARMNUM = 5;
constexpr DWORD USER_COMMENT_PARMNUM = 7;
constexpr DWORD USER_FLAGS_PARMNUM = 8;
constexpr DWORD LOCALGROUP_NAME_PARMNUM = 1;
constexpr DWORD LOCALGROUP_COMMENT_PARMNUM = 2;
constexpr DWORD SHARE_NETNAME_PARMNUM = 1;
constexpr DWORD SHARE_TYPE_PARMNUM = 3;
constexpr DWORD SHARE_PATH_PARMNUM = 9;
constexpr DWORD SHARE_FILE_SD_PARMNUM = 501;

struct USER_INFO_0 {
    wchar_t* usri0_name;
};

// These eight fields also open levels 2 and 4, which lets FillLevel1 and ApplyLevel1 work on all
// of them through this type.
struct USER_INFO_1 {
    wchar_t* usri1_name;
    wchar_t* usri1_password;
    DWORD usri1_password_age;
    DWORD usri1_priv;
    wchar_t* usri1_home_dir;
    wchar_t* usri1_comment;
    DWORD usri1_flags;
    wchar_t* usri1_script_path;
};

// Repeats level 1 and continues to the code page; level 4 repeats all of it in turn.
struct USER_INFO_2 {
    wchar_t* usri2_name;
    wchar_t* usri2_password;
    DWORD usri2_password_age;
    DWORD usri2_priv;
    wchar_t* usri2_home_dir;
    wchar_t* usri2_comment;
    DWORD usri2_flags;
    wchar_t* usri2_script_path;
    DWORD usri2_auth_flags;
    wchar_t* usri2_full_name;
    wchar_t* usri2_usr_comment;
    wchar_t* usri2_parms;
    wchar_t* usri2_workstations;
    DWORD usri2_last_logon;
    DWORD usri2_last_logoff;
    DWORD usri2_acct_expires;
    DWORD usri2_max_storage;
    DWORD usri2_units_per_week;
    BYTE* usri2_logon_hours;
    DWORD usri2_bad_pw_count;
    DWORD usri2_num_logons;
    wchar_t* usri2_logon_server;
    DWORD usri2_country_code;
    DWORD usri2_code_page;
};

// The fields up to usri4_code_page must match USER_INFO_2 in order and type, because FillLevel2
// writes them through that struct. Those after it belong to this level alone.
struct USER_INFO_4 {
    wchar_t* usri4_name;
    wchar_t* usri4_password;
    DWORD usri4_password_age;
    DWORD usri4_priv;
    wchar_t* usri4_home_dir;
    wchar_t* usri4_comment;
    DWORD usri4_flags;
    wchar_t* usri4_script_path;
    DWORD usri4_auth_flags;
    wchar_t* usri4_full_name;
    wchar_t* usri4_usr_comment;
    wchar_t* usri4_parms;
    wchar_t* usri4_workstations;
    DWORD usri4_last_logon;
    DWORD usri4_last_logoff;
    DWORD usri4_acct_expires;
    DWORD usri4_max_storage;
    DWORD usri4_units_per_week;
    BYTE* usri4_logon_hours;
    DWORD usri4_bad_pw_count;
    DWORD usri4_num_logons;
    wchar_t* usri4_logon_server;
    DWORD usri4_country_code;
    DWORD usri4_code_page;
    PSID usri4_user_sid;
    DWORD usri4_primary_group_id;
    wchar_t* usri4_profile;
    wchar_t* usri4_home_dir_drive;
    DWORD usri4_password_expired;
};

constexpr DWORD TIMEQ_FOREVER = 0xFFFFFFFF;
constexpr DWORD USER_MAXSTORAGE_UNLIMITED = 0xFFFFFFFF;
constexpr DWORD DOMAIN_GROUP_RID_USERS = 513;

struct LOCALGROUP_INFO_0 {
    wchar_t* lgrpi0_name;
};

struct LOCALGROUP_INFO_1 {
    wchar_t* lgrpi1_name;
    wchar_t* lgrpi1_comment;
};

struct LOCALGROUP_INFO_1002 {
    wchar_t* lgrpi1002_comment;
};

struct LOCALGROUP_USERS_INFO_0 {
    wchar_t* lgrui0_name;
};

struct LOCALGROUP_MEMBERS_INFO_0 {
    PSID lgrmi0_sid;
};

struct LOCALGROUP_MEMBERS_INFO_3 {
    wchar_t* lgrmi3_domainandname;
};

// Shares.
constexpr DWORD STYPE_DISKTREE = 0;
constexpr DWORD SHI_USES_UNLIMITED = 0xFFFFFFFF;
constexpr DWORD ACCESS_ALL = 0x8000;

struct SHARE_INFO_0 {
    wchar_t* shi0_netname;
};

struct SHARE_INFO_1 {
    wchar_t* shi1_netname;
    DWORD shi1_type;
    wchar_t* shi1_remark;
};

// Matches the first eight fields of SHARE_INFO_502, so NetShareAdd can read either level through
// the larger struct as long as it stops at the password.
struct SHARE_INFO_2 {
    wchar_t* shi2_netname;
    DWORD shi2_type;
    wchar_t* shi2_remark;
    DWORD shi2_permissions;
    DWORD shi2_max_uses;
    DWORD shi2_current_uses;
    wchar_t* shi2_path;
    wchar_t* shi2_passwd;
};

struct SHARE_INFO_502 {
    wchar_t* shi502_netname;
    DWORD shi502_type;
    wchar_t* shi502_remark;
    DWORD shi502_permissions;
    DWORD shi502_max_uses;
    DWORD shi502_current_uses;
    wchar_t* shi502_path;
    wchar_t* shi502_passwd;
    // Holds a place in the layout: with 64-bit pointers it sits at offset 56 and the descriptor at
    // 64, and without it the descriptor would move to 56.
    DWORD shi502_reserved;
    PSECURITY_DESCRIPTOR shi502_security_descriptor;
};

// Pairs with NetApiBufferFree, which takes the whole block; strings inside a block are never freed
// one by one.
NET_API_STATUS NetApiBufferAllocate(DWORD p_nBytes, void** p_ppBuffer);
NET_API_STATUS NetApiBufferFree(void* p_pBuffer);

} // namespace win
