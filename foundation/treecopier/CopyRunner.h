#pragma once
// Inside the copy library: one copy of a plan into a target folder, run on the copy object's
// worker thread. Local trees are copied on host paths found once for the two roots.

#include "foundation/treecopier/CopyPlan.h"
#include "foundation/treecopier/FtpSession.h"
#include "win/fs/DriveRoom.h"

#include <atomic>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace qvfile {

class HostTarget;

class CopyRunner {
public:
    // Each file counts this many bytes more in the progress, so that small files move it too.
    static constexpr unsigned long long kFileWeight = 4096;

    CopyRunner(const CopyPlan& p_plan, unsigned p_nOptions, const std::atomic<bool>& p_bStop,
               std::atomic<unsigned long long>& p_nDone, FtpSession& p_ftp);

    // Returns a Win32 code; p_strError is the message for the user.
    unsigned long Run(const std::wstring& p_strTarget, std::wstring& p_strError);

private:
    unsigned long PrepareLocalTarget(const std::wstring& p_strTarget, std::string& p_strHost,
                                     std::wstring& p_strError);
    unsigned long LocalSourceRoot(std::string& p_strHost, std::wstring& p_strError);
    unsigned long ToLocal(const std::string& p_strTargetHost, std::wstring& p_strError);
    unsigned long ToFtp(const FtpAddress& p_target, std::wstring& p_strError);
    unsigned long CopyHostFile(int p_fdRoot, const CopyEntry& p_entry, HostTarget& p_target);
    // A local tree into a target this copy made: its folders on several threads at once (see
    // FolderCopies.cpp). False when the plan is not one for that; nothing is copied then.
    bool CopyFoldersAtOnce(int p_fdRoot, const std::string& p_strTargetHost);
    unsigned long CopyFtpFile(const CopyEntry& p_entry, HostTarget& p_target);
    unsigned long UploadFile(int p_fdRoot, const CopyEntry& p_entry, const FtpAddress& p_to);
    // The target folder's entries on the server, listed once per folder; leftover temporary
    // files of a killed run are removed on the way.
    unsigned long TargetFolder(const FtpAddress& p_folder,
                               const std::vector<FtpSession::Item>*& p_pItems);
    // Records a failed file; true when the copy goes on.
    bool FileFailed(const std::wstring& p_strSource, unsigned long p_dwCode,
                    const std::wstring& p_strDetail);
    std::wstring SourceName(const CopyEntry& p_entry) const;
    // A time the source did not tell: the time of the copy.
    static struct timespec TimeOrNow(const struct timespec& p_ts);
    bool Stopped() const { return m_bStop.load(); }

    const CopyPlan& m_plan;
    unsigned m_nOptions;
    const std::atomic<bool>& m_bStop;
    std::atomic<unsigned long long>& m_nDone;
    FtpSession& m_ftp;
    win::fs::DriveRoom m_room;  // of a local target
    bool m_bTargetMade = false; // the local target folder was made by this copy
    std::map<std::wstring, std::vector<FtpSession::Item>> m_ftpFolders;
    unsigned long m_nFailed = 0;
    unsigned long m_dwFirstError = 0;
    std::wstring m_strFirstError;
};

} // namespace qvfile
