#pragma once
// A copy object: a file or a folder tree on a drive, a share or an FTP server ("Ftp://user:
// password@address/path"), which it copies into a target folder on a worker thread of its own
// while the caller polls.

#include "foundation/treecopier/GFileOperationClass.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qvfile {

class CopyPlan;
class FtpSession;

class GAbstractFile : public GFileOperationClass {
public:
    GAbstractFile();
    // Stops a running copy and waits for its worker.
    ~GAbstractFile() override;

    // Binds the object to the path and reads what it names; false (and GetErrorOccured) when
    // it does not exist or cannot be read. Stops a running copy first.
    virtual bool Set(const std::wstring& p_strPath);
    // Starts copying into the target folder, keeping names, and returns at once; false when no
    // copy could be started (nothing bound, a copy already running).
    virtual bool Copy(const std::wstring& p_strTargetFolder);
    // Asks a running copy to stop and returns at once. The copy ends soon after (within one
    // block of data), with ERROR_OPERATION_ABORTED; the file it was writing is not left
    // behind, and a file it was to replace stays as it was.
    virtual void Cancel();
    // True once the copy has ended, and while none was started.
    virtual bool GetCopyComplete() const;
    virtual int GetProgressInPercent() const;
    virtual bool GetErrorOccured() const;
    virtual std::wstring GetErrorMessage() const;
    // The Win32 code of the failure GetErrorOccured reports (the first one of a folder); 0
    // without one.
    virtual unsigned long GetErrorCode() const;
    // Removes the file, or the folder with its contents.
    virtual bool Delete() = 0;
    virtual void SetCopyOptions(CopyOptions p_nOptions);
    // The bound path, as given to Set.
    virtual std::wstring GetFilename() const;
    // Bytes of the file, or of every file a folder object lists.
    virtual unsigned long long GetSize();
    virtual bool GetUpdateOnly() const;
    // Seconds an FTP server may leave a command or a transfer without an answer before the
    // operation fails (60 unless set); set before Set.
    void SetTimeout(long p_nSeconds);

protected:
    // Reads what the path names into the plan; a Win32 code and, for a failure, the text.
    virtual unsigned long Read(const std::wstring& p_strPath, CopyPlan& p_plan,
                               std::wstring& p_strError) = 0;

    // Waits for a running copy to end, asking it to stop first when p_bStop.
    void StopCopy(bool p_bStop);
    // A failed copy or delete is an error line of the log; a path that Set cannot find, a
    // question the program asks all the time, only a message.
    void SetError(unsigned long p_dwCode, const std::wstring& p_strMessage,
                  bool p_bLogError = true);
    void ClearError();
    const CopyPlan& Plan() const { return *m_pPlan; }
    CopyPlan& Plan() { return *m_pPlan; }
    // The FTP connection of this object, made on first use and reused for every file.
    FtpSession& Ftp();
    unsigned Options() const { return m_nOptions; }

private:
    void RunCopy(std::wstring p_strTarget, unsigned p_nOptions);

    std::wstring m_strFilename;
    unsigned m_nOptions = DefaultOptions;
    std::unique_ptr<CopyPlan> m_pPlan;
    std::unique_ptr<FtpSession> m_pFtp;
    std::thread m_worker;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<unsigned long long> m_nDone{0};
    std::atomic<unsigned long long> m_nTotal{0};
    mutable std::mutex m_mutex; // guards the error fields, written by the worker
    bool m_bError = false;
    unsigned long m_dwError = 0;
    std::wstring m_strError;
};

} // namespace qvfile
