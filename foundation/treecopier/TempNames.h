#pragma once
// The names of what is still being written. The copy library writes each file under a
// temporary name in its own folder and gives it its name once it is complete; the backup job
// builds a save's folder beside the one it replaces and swaps the two at the end. Listings of
// the copy library leave these names out, and a leftover one (a stopped or killed run) is
// removed by the next copy into its folder or the next run of the job.

#include <string>

namespace qvfile {

// "<8 hex digits>.~qvtmp", another one at every call.
std::wstring TemporaryFileName();
std::string TemporaryFileNameUtf8();
// A folder being built to replace p_strName, and the folder it replaces while they swap.
std::wstring NewFolderName(const std::wstring& p_strName);
std::wstring OldFolderName(const std::wstring& p_strName);
// The record of a swap in progress, in the folder that holds the swapped folders.
std::wstring SwapJournalName();

// Any of the names above (compared without case).
bool IsTemporaryName(const std::wstring& p_strName);
bool IsTemporaryName(const std::string& p_strUtf8Name);
// A temporary file name only.
bool IsTemporaryFileName(const std::string& p_strUtf8Name);
// The folder name a NewFolderName or OldFolderName was made from; empty for any other name.
std::wstring SwappedFolderOf(const std::wstring& p_strName);
bool IsNewFolderName(const std::wstring& p_strName);

// Inside the copy library: the temporary files this process is writing (host paths, or FTP
// addresses without logon), which another copy into the same folder must not take for
// leftovers.
void SetLiveTemporary(const std::string& p_strPlace, bool p_bLive);
bool IsLiveTemporary(const std::string& p_strPlace);

} // namespace qvfile
