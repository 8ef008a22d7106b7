/*
 * Binds an object to a path and copies what it names on a worker thread. Set has the derived
 * class's Read fill the plan, Copy starts RunCopy on a thread, and RunCopy hands the plan, the FTP
 * session, the stop flag and the progress counter to a CopyRunner. The plan and session have no
 * lock, so Set joins the worker before it touches them. Flags and counters are atomics for
 * polling, and the error fields are guarded by m_mutex.
 */
#include "foundation/treecopier/GAbstractFile.h"
#include "foundation/log/LogText.h"

#include "foundation/treecopier/CopyPlan.h"
#include "foundation/treecopier/CopyRunner.h"
#include "foundation/treecopier/FtpAddress.h"
#include "foundation/treecopier/FtpSession.h"
#include "foundation/treecopier/Log.h"
#include "win/core/Errors.h"

#include <system_error>

namespace qvfile {

GAbstractFile::GAbstractFile()
    : m_pPlan(std::make_unique<CopyPlan>()), m_pFtp(std::make_unique<FtpSession>()) {}

// The worker uses this object's members, and destroying a std::thread that is still joinable would
// terminate the process.
GAbstractFile::~GAbstractFile() {
    StopCopy(true);
}

// A thread stays joinable after its function has returned, so this also collects a worker that
// finished long ago; assigning a new thread over it would terminate the process. The flag is
// lowered after the join, or the next copy would start out cancelled.
void GAbstractFile::StopCopy(bool p_bStop) {
    if (p_bStop) m_bStop = true;
    if (m_worker.joinable()) m_worker.join();
    m_bStop = false;
}

void GAbstractFile::SetError(unsigned long p_dwCode, const std::wstring& p_strMessage,
                             bool p_bLogError) {
    // Masked before it is stored or logged, because FTP paths can carry a user and password.
    std::wstring l_strMessage = dbg::MaskCredentials(p_strMessage);
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_bError = true;
        m_dwError = p_dwCode;
        m_strError = l_strMessage;
    }
    if (p_bLogError)
        QVFILE_LOG_ERROR(l_strMessage);
    else
        QVFILE_LOG(3, l_strMessage);
}

void GAbstractFile::ClearError() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_bError = false;
    m_dwError = 0;
    m_strError.clear();
}

FtpSession& GAbstractFile::Ftp() {
    return *m_pFtp;
}

bool GAbstractFile::Set(const std::wstring& p_strPath) {
    StopCopy(true);
    ClearError();
    m_strFilename = p_strPath;
    Plan().Clear();
    Plan().strGiven = p_strPath;
    QVFILE_LOG_VALUE(5, L"p_strPath", p_strPath);
    std::wstring l_strError;
    unsigned long l_dw = Read(p_strPath, Plan(), l_strError);
    if (l_dw != win::ERROR_SUCCESS) {
        std::wstring l_strGiven = p_strPath;
        // Read may have filled part of the plan before it failed, as GFile does with the FTP
        // address.
        Plan().Clear();
        Plan().strGiven = l_strGiven;
        SetError(l_dw, l_strError, false);
        return false;
    }
    return true;
}

bool GAbstractFile::Copy(const std::wstring& p_strTargetFolder) {
    // Tested before StopCopy(false), which would otherwise block the caller until the running copy
    // ended.
    if (m_bRunning) return false; // one copy at a time
    StopCopy(false);
    ClearError();
    if (Plan().kind == CopyPlan::Kind::None) {
        SetError(win::ERROR_INVALID_FUNCTION,
                 L"Unable to copy " + m_strFilename + L": it was not found or could not be read.");
        return false;
    }
    m_nDone = 0;
    // The weight per file lets empty files count: three of them give a total of 3 * kFileWeight
    // instead of 0.
    m_nTotal = Plan().TotalBytes() + Plan().FileCount() * CopyRunner::kFileWeight;
    // Set before the thread exists: a short copy could otherwise clear the flag first and leave
    // the object running for good.
    m_bRunning = true;
    try {
        // Target and options are passed by value, so changes the caller makes during the copy do
        // not reach it.
        m_worker = std::thread(&GAbstractFile::RunCopy, this, p_strTargetFolder, m_nOptions);
    } catch (const std::system_error&) {
        m_bRunning = false;
        SetError(win::ERROR_NOT_ENOUGH_MEMORY,
                 L"Unable to start the copy of " + m_strFilename + L".");
        return false;
    }
    return true;
}

void GAbstractFile::RunCopy(std::wstring p_strTarget, unsigned p_nOptions) {
    QVFILE_LOG(3, L"Copy " + m_strFilename + L" to " + p_strTarget);
    CopyRunner l_runner(Plan(), p_nOptions, m_bStop, m_nDone, Ftp());
    std::wstring l_strError;
    unsigned long l_dw = l_runner.Run(p_strTarget, l_strError);
    if (l_dw != win::ERROR_SUCCESS) SetError(l_dw, l_strError);
    // Cleared last, so a caller that sees the copy complete also finds its error already stored.
    m_bRunning = false;
}

// Only raises the flag. Without a copy running it has no effect on the next one, since Copy lowers
// it through StopCopy.
void GAbstractFile::Cancel() {
    m_bStop = true;
}

// 10 gives 10 seconds for both waits; 120 gives 30 for the connect and 120 for a stall.
void GAbstractFile::SetTimeout(long p_nSeconds) {
    // A server that does not even connect in that time is gone as well.
    m_pFtp->SetTimeouts(p_nSeconds < 30 ? p_nSeconds : 30, p_nSeconds);
}

bool GAbstractFile::GetCopyComplete() const {
    return !m_bRunning;
}

// Rounds down, so 999 of 1000 is 99 and 100 appears only once everything is counted. With a total
// of 0 the answer is 0 while running and 100 when idle. A failed copy keeps the share it had
// reached.
int GAbstractFile::GetProgressInPercent() const {
    const unsigned long long l_nTotal = m_nTotal.load();
    const unsigned long long l_nDone = m_nDone.load();
    if (!m_bRunning && !GetErrorOccured() && l_nTotal > 0 && l_nDone >= l_nTotal) return 100;
    if (l_nTotal == 0) return m_bRunning ? 0 : 100;
    if (l_nDone >= l_nTotal) return 100;
    return static_cast<int>(l_nDone * 100 / l_nTotal);
}

bool GAbstractFile::GetErrorOccured() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_bError;
}

std::wstring GAbstractFile::GetErrorMessage() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strError;
}

unsigned long GAbstractFile::GetErrorCode() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_bError ? m_dwError : 0;
}

void GAbstractFile::SetCopyOptions(CopyOptions p_nOptions) {
    m_nOptions = p_nOptions;
}

std::wstring GAbstractFile::GetFilename() const {
    return m_strFilename;
}

unsigned long long GAbstractFile::GetSize() {
    return Plan().TotalBytes();
}

bool GAbstractFile::GetUpdateOnly() const {
    return (m_nOptions & UpdateOnly) != 0;
}

} // namespace qvfile
