#pragma once
// Security identifiers: made, checked, compared and written as text, as Windows does it.

#include "win/security/SecurityTypes.h"

#include <initializer_list>
#include <string>

namespace win {

// Up to eight sub-authorities (ERROR_INVALID_PARAMETER beyond); freed with FreeSid.
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* p_pAuthority, BYTE p_nSubAuthorities,
                              DWORD p_n0, DWORD p_n1, DWORD p_n2, DWORD p_n3, DWORD p_n4,
                              DWORD p_n5, DWORD p_n6, DWORD p_n7, PSID* p_ppSid);
// Null, as Windows answers.
void* FreeSid(PSID p_pSid);
BOOL IsValidSid(PSID p_pSid);
// FALSE for two valid SIDs that differ; FALSE with ERROR_INVALID_SID when one is not valid.
BOOL EqualSid(PSID p_pSid1, PSID p_pSid2);
DWORD GetLengthSid(PSID p_pSid);
// ERROR_INSUFFICIENT_BUFFER when the SID does not fit in p_nDestLength bytes.
BOOL CopySid(DWORD p_nDestLength, PSID p_pDest, PSID p_pSource);
BYTE* GetSidSubAuthorityCount(PSID p_pSid);
DWORD* GetSidSubAuthority(PSID p_pSid, DWORD p_nIndex);

// "S-1-5-21-..." in a block freed with LocalFree.
BOOL ConvertSidToStringSid(PSID p_pSid, wchar_t** p_ppszSid);
// A SID text or an alias of the descriptor string format ("BA", "WD", ...), into a block freed
// with LocalFree. ERROR_INVALID_SID for anything else; ERROR_NONE_MAPPED for an alias that
// names no account on this computer.
BOOL ConvertStringSidToSid(const wchar_t* p_pszSid, PSID* p_ppSid);

namespace security {

// A SID as its bytes; empty stands for none.
using SidBytes = std::string;

SidBytes MakeSid(const SID_IDENTIFIER_AUTHORITY& p_authority, std::initializer_list<DWORD> p_subs);
// The machine's own accounts: its SID and one more sub-authority.
SidBytes AppendRid(const SidBytes& p_domain, DWORD p_nRid);
// The SID at p_p when it is valid and, with p_nAvailable given, fits in that many bytes.
bool ReadSid(const void* p_p, SidBytes& p_out, size_t p_nAvailable = 0);
// The byte count of a SID whose header is valid.
size_t SidSize(const void* p_p);
std::wstring SidToText(const SidBytes& p_sid);
// Only the "S-R-I-S..." form, revision 1, at most fifteen sub-authorities of 32 bits.
bool TextToSid(const std::wstring& p_strText, SidBytes& p_out);
// The domain part (all but the last sub-authority) and the relative id.
bool SplitRid(const SidBytes& p_sid, SidBytes& p_domain, DWORD& p_nRid);

} // namespace security

} // namespace win
