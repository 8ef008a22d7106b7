#pragma once
// One queued file or folder of a backup job. The same entry serves a save and a restore: it
// names the place on the machine and the folder that stands for it in the backup.

#include <string>

// Entry flag bits.
namespace qvn {
constexpr int kEntryNormal = 0x01;      // PATH: adds copy option 4
constexpr int kEntryNoVerify = 0x02;    // NOV: adds copy option 1
constexpr int kEntryOptional = 0x08;    // OPT: a missing source is skipped without a question
constexpr int kEntryWholeFolder = 0x10; // the source's last element directly in strTargetDir
constexpr int kEntryIndirect = 0x20;    // the source is a list file naming the real entries
constexpr int kEntryFtp = 0x40;         // the source lies on an FTP device
} // namespace qvn

struct QVFileListEntry {
    // The source as the profile names it: file, folder or wildcard pattern; local, UNC, or for
    // FTP entries the path on the device with '/' separators.
    std::wstring strFilename;
    // The folder that stands for the entry in the backup (the section folder).
    std::wstring strTargetDir;
    // The FTP item of the components file that reaches the source; empty for local sources.
    std::wstring strFTP;
    // What a save reads and a restore writes: strFilename, or the Ftp:// address of an FTP
    // entry (which carries the device's user and password: never shown or logged as it is).
    std::wstring strURL;
    // Exclusion filter for the copy library, items joined with ';'.
    std::wstring strExclusion;
    int nFlags = 0;
};
