#pragma once
// Inside the file layer: how Windows file facts are kept on the host. Attributes live in mode
// bits, because the tests and the program run as root, for whom permissions stop nothing:
//   read-only = owner write bit clear, hidden = sticky bit, system = set-group-id bit,
//   archive = others' execute bit.

#include "win/core/Types.h"

#include <string>
#include <sys/stat.h>

namespace win::fs {

DWORD AttributesFromStat(const struct stat& p_st);
// The mode that holds the attributes, keeping the other bits of p_mode.
mode_t ModeWithAttributes(mode_t p_mode, DWORD p_dwAttributes);

// Whether the host path is itself a link, which Windows shows as a reparse point.
bool IsHostLink(const std::string& p_strHost);

FILETIME FileTimeFromTimespec(const struct timespec& p_ts);
struct timespec TimespecFromFileTime(const FILETIME& p_ft);

// Copies the bytes, the modification time and the attributes of one host file to another
// (created or truncated). Returns a Win32 code.
DWORD CopyHostFile(const std::string& p_strFrom, const std::string& p_strTo);

} // namespace win::fs
