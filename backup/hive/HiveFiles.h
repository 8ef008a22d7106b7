#pragma once
// Registry keys as hive files of a backup: one key with its whole subtree in one file, made
// through a fresh temporary folder and moved with the copy library.

#include <string>

namespace qvn::hive {

// "<folder><base><n>.rgs"; the folder ends in "\".
std::wstring HiveFileName(const std::wstring& p_strFolder, const std::wstring& p_strBaseName,
                          int p_nNumber);

enum class Outcome {
    Done,        // saved, or restored
    KeyMissing,  // save: the key is not on the machine; no file, its number is used up
    HiveMissing, // restore: no hive file of this number (its key was missing at the save)
    Failed       // the reason is in p_strError (and in the log)
};

// Saves root\subkey as <p_strDestFolder><base><n>.rgs, replacing an earlier file of that name
// (also a read-only one) once the new one is written and checked: a failed save leaves the
// earlier file as it was. A missing key removes the earlier file of its number.
Outcome SaveKey(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                const std::wstring& p_strBaseName, int p_nNumber,
                const std::wstring& p_strDestFolder, std::wstring& p_strError);

// Replaces root\subkey by the contents of <p_strFolder><base><n>.rgs. The key is replaced in one
// step from a hive that was read and checked; a hive that cannot be restored leaves the key as
// it was.
Outcome RestoreKey(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strBaseName, int p_nNumber,
                   const std::wstring& p_strFolder, std::wstring& p_strError);

} // namespace qvn::hive
