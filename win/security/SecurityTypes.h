/*
 * Describes data that is passed around as raw bytes, so the order, width and value of each item
 * here are a fixed format. A SID is a short header with a varying number of sub-authorities. An
 * ACL is a header followed by entries that carry their own sizes, each allowed or denied entry
 * ending in a SID. A descriptor joins an owner, a group and two such lists under a control word,
 * and the token structures refer to SIDs by pointer.
 */
#pragma once
// Security types and constants with their Windows layouts and values: SIDs, access control
// lists and their entries, security descriptors, tokens and access masks.

#include "win/core/Types.h"
#include "win/registry/RegTypes.h" // SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, READ_CONTROL, ...

namespace win {

using PSID = void*;

// Most significant byte first, so authority 5 is 0, 0, 0, 0, 0, 5. Sub-authorities, by contrast,
// are DWORDs in the machine's own byte order.
struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};

constexpr BYTE SID_REVISION = 1;
// ReadSid and TextToSid refuse more; the largest SID is therefore 8 + 4 * 15 = 68 bytes.
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
// Revision, count, authority and fifteen sub-authorities.
constexpr DWORD SECURITY_MAX_SID_SIZE = 68;

inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NULL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 0}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_LOCAL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 2}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_CREATOR_SID_AUTHORITY = {{0, 0, 0, 0, 0, 3}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};

// A RID has meaning only below its authority: 0 is Everyone in S-1-1-0, but Creator Owner in
// S-1-3-0.
constexpr DWORD SECURITY_WORLD_RID = 0;
constexpr DWORD SECURITY_LOCAL_RID = 0;
constexpr DWORD SECURITY_CREATOR_OWNER_RID = 0;
constexpr DWORD SECURITY_NETWORK_RID = 2;
// This and the well-known RIDs that follow go below SECURITY_NT_AUTHORITY; INTERACTIVE is S-1-5-4.
constexpr DWORD SECURITY_INTERACTIVE_RID = 4;
constexpr DWORD SECURITY_SERVICE_RID = 6;
constexpr DWORD SECURITY_AUTHENTICATED_USER_RID = 11;
constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;
constexpr DWORD SECURITY_LOCAL_SERVICE_RID = 19;
constexpr DWORD SECURITY_NETWORK_SERVICE_RID = 20;
// The first sub-authority of machine and domain SIDs; three more numbers follow, then the RID of
// the account.
constexpr DWORD SECURITY_NT_NON_UNIQUE = 21;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
constexpr DWORD DOMAIN_USER_RID_ADMIN = 500;
constexpr DWORD DOMAIN_USER_RID_GUEST = 501;
// Aliases follow SECURITY_BUILTIN_DOMAIN_RID, so Administrators is S-1-5-32-544 on every machine.
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;
constexpr DWORD DOMAIN_ALIAS_RID_GUESTS = 546;
constexpr DWORD DOMAIN_ALIAS_RID_POWER_USERS = 547;

enum SID_NAME_USE {
    SidTypeUser = 1,
    SidTypeGroup,
    SidTypeDomain,
    SidTypeAlias,
    SidTypeWellKnownGroup,
    SidTypeDeletedAccount,
    SidTypeInvalid,
    SidTypeUnknown,
    SidTypeComputer,
};

// Access control lists: the header, then its entries back to back.
struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    // Counts the header and all entries in bytes. As a WORD it limits a list to 65535 bytes.
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
};
using PACL = ACL*;

constexpr DWORD ACL_REVISION = 2;

struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    // The distance in bytes to the next entry, header included.
    WORD AceSize;
};

// An allowed or denied entry: header, mask, then the SID in place of SidStart.
struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    DWORD Mask;
    // Already the first four bytes of the SID, so an entry takes sizeof(ACCESS_ALLOWED_ACE) - 4
    // plus the SID: 12 - 4 + 16 = 24 bytes for a SID with two sub-authorities.
    DWORD SidStart;
};
using ACCESS_DENIED_ACE = ACCESS_ALLOWED_ACE;

constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0x0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 0x1;

constexpr BYTE OBJECT_INHERIT_ACE = 0x01;
constexpr BYTE CONTAINER_INHERIT_ACE = 0x02;
constexpr BYTE NO_PROPAGATE_INHERIT_ACE = 0x04;
// The entry is only there to be inherited and takes no part in access checks on the object that
// carries it.
constexpr BYTE INHERIT_ONLY_ACE = 0x08;
constexpr BYTE INHERITED_ACE = 0x10;
// The five flags above together: 1 + 2 + 4 + 8 + 16 = 0x1F.
constexpr BYTE VALID_INHERIT_FLAGS = 0x1F;

// The absolute form: the parts are pointers.
struct SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    WORD Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};

using SECURITY_DESCRIPTOR_CONTROL = WORD;
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = 20; // the self-relative header
constexpr WORD SE_OWNER_DEFAULTED = 0x0001;
constexpr WORD SE_GROUP_DEFAULTED = 0x0002;
// Tells a NULL list from a missing one. Present with a null pointer grants everyone full access,
// while a present list without entries grants none.
constexpr WORD SE_DACL_PRESENT = 0x0004;
constexpr WORD SE_DACL_DEFAULTED = 0x0008;
constexpr WORD SE_SACL_PRESENT = 0x0010;
constexpr WORD SE_DACL_AUTO_INHERIT_REQ = 0x0100;
constexpr WORD SE_SACL_AUTO_INHERIT_REQ = 0x0200;
constexpr WORD SE_DACL_AUTO_INHERITED = 0x0400;
constexpr WORD SE_SACL_AUTO_INHERITED = 0x0800;
constexpr WORD SE_DACL_PROTECTED = 0x1000;
constexpr WORD SE_SACL_PROTECTED = 0x2000;
// Decides how the bytes after the control word are read: as offsets when set, as pointers when
// clear.
constexpr WORD SE_SELF_RELATIVE = 0x8000;

// Access masks beyond the registry's and the file calls' own.
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
// STANDARD_RIGHTS_REQUIRED with SYNCHRONIZE: 0x000F0000 | 0x00100000.
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr DWORD FILE_ALL_ACCESS = 0x001F01FF;
constexpr DWORD FILE_GENERIC_READ = 0x00120089;
constexpr DWORD FILE_GENERIC_WRITE = 0x00120116;
constexpr DWORD FILE_GENERIC_EXECUTE = 0x001200A0;

struct GENERIC_MAPPING {
    DWORD GenericRead;
    DWORD GenericWrite;
    DWORD GenericExecute;
    DWORD GenericAll;
};

// Privilege is a variable array: PrivilegeCount says how many elements follow, and sizeof covers
// just one.
struct PRIVILEGE_SET {
    DWORD PrivilegeCount;
    DWORD Control;
    struct {
        DWORD LowPart;
        LONG HighPart;
        DWORD Attributes;
    } Privilege[1];
};

// Tokens.
constexpr DWORD TOKEN_ASSIGN_PRIMARY = 0x0001;
constexpr DWORD TOKEN_DUPLICATE = 0x0002;
constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
constexpr DWORD TOKEN_ALL_ACCESS = 0x000F01FF;

enum SECURITY_IMPERSONATION_LEVEL {
    SecurityAnonymous,
    SecurityIdentification,
    SecurityImpersonation,
    SecurityDelegation,
};

enum TOKEN_TYPE {
    TokenPrimary = 1,
    TokenImpersonation,
};

enum TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups,
    TokenPrivileges,
    TokenOwner,
    TokenPrimaryGroup,
    TokenDefaultDacl,
    TokenSource,
    TokenType,
    TokenImpersonationLevel,
};

// Sid is a pointer, so copying this struct does not copy the SID; its memory must outlive the
// copy.
struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};

struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
};

// As in PRIVILEGE_SET, memory for GroupCount elements has to be allocated, not just for the one
// declared.
struct TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
};

constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
constexpr DWORD SE_GROUP_ENABLED = 0x00000004;
constexpr DWORD SE_GROUP_OWNER = 0x00000008;
// The group still matches denied entries but no longer allowed ones.
constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x00000010;

} // namespace win
