#pragma once
// The keys of a profile section and of a list's [Indirect] section: the eight path kinds with
// their entry flags, read with the suffixes 0 to 9, and the other keys of a section.

#include <string>

namespace qvn {

struct PathKind {
    const wchar_t* pszKey;
    int nFlags;
    bool bFtp; // reached through the FTP item of USE_FTP with the same suffix
};

// In the order a section is read.
constexpr PathKind kPathKinds[] = {
    {L"PATH", 0x01, false},
    {L"PATH_OPT", 0x09, false},
    {L"PATH_NOV", 0x02, false},
    {L"PATH_NOV_OPT", 0x0A, false},
    {L"PATH_FTP", 0x41, true},
    {L"PATH_INDIRECT", 0x20, false},
    {L"PATH_INDIRECT_FTP", 0x60, true},
    {L"PATH_FTP_OPT", 0x49, true},
};

// Suffixes of a profile section: the base name is suffix 0, keys past 9 are not read.
constexpr int kPathSuffixes = 10;

constexpr const wchar_t* kKeyUseFtp = L"USE_FTP";
constexpr const wchar_t* kKeyServerConnections = L"ServerConnections";
constexpr const wchar_t* kKeyCntRegEntries = L"CntRegEntries";
constexpr const wchar_t* kKeyHkey = L"HKEY";
constexpr const wchar_t* kKeyRegKey = L"REG_KEY";
constexpr const wchar_t* kKeyExecute = L"EXECUTE";
constexpr const wchar_t* kKeyExecBeforeSave = L"EXEC_BEFORE_SAVE";
constexpr const wchar_t* kKeyExecBeforeRestore = L"EXEC_BEFORE_RESTORE";
constexpr const wchar_t* kKeyMsgAfterEntireInst = L"MSG_AFTER_ENTIRE_INST";

// The section of a list file, and its path key.
constexpr const wchar_t* kIndirectSection = L"Indirect";
constexpr const wchar_t* kIndirectKey = L"Path";

} // namespace qvn
