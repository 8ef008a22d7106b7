// The copy run of a save and of a restore: drive and space checks, the copy loop with its
// error question, the staging folder of a disc and the burn.

#include "backup/QVBackup.h"
#include "backup/QVBackupSwap.h"

#include "burn/BurnerInterface.h"
#include "burn/CreateBurner.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/settings/EnvPath.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/Translate.h"
#include "foundation/treecopier/GAbstractFile.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "win/core/Errors.h"
#include "win/fs/FileOps.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <cwchar>
#include <exception>
#include <vector>

namespace {

constexpr unsigned kBackupDriveNotFound = 122; // "Backup drive not found!"
constexpr win::DWORD kCopyPollMs = 100;

} // namespace

QVBackup::RunResult QVBackup::SaveAll() {
    m_bRestore = false; // a job reused after a restore checks the space of its save again
    m_bIncomplete = false;
    m_bBurn = m_bTargetOnCd;
    if (m_bBurn) PrepareStagingFolder();

    // Whatever ends the run before the swap (a failure, a cancel, an exception) leaves the
    // build to the destructor, which removes it: the previous backup stays as it was.
    QVBackupSwap l_swap;
    struct Building {
        QVBackup& job;
        ~Building() { job.m_pSwap = nullptr; }
    } l_building{*this};
    if (!m_bBurn) {
        RecoverTargets();
        m_pSwap = &l_swap;
    }
    CreateFileList(false);
    if (m_pSwap) BuildBeside(l_swap);
    if (!CopyAllFiles()) return RunResult::Failed;
    if (!SaveAllRegEntries()) return RunResult::Failed;
    if (m_bBurn) Burn();
    // Incomplete too: the user chose to go on, and the backup records say it is not valid.
    std::wstring l_strError;
    if (l_swap.Commit(l_strError) != win::ERROR_SUCCESS) {
        QV_LOG_ERROR(L"The new backup could not replace the previous one: " + l_strError);
        return RunResult::Failed;
    }
    return m_bIncomplete ? RunResult::Incomplete : RunResult::Complete;
}

QVBackup::RunResult QVBackup::RestoreAll() {
    m_bBurn = false;
    m_bRestore = true;
    m_bIncomplete = false;
    RecoverTargets();
    CreateFileList(true);
    // Keys are not put back over a machine whose files did not come back with them.
    if (!CopyAllFiles()) return RunResult::Failed;
    if (!RestoreAllRegEntries()) return RunResult::Failed;
    return m_bIncomplete ? RunResult::Incomplete : RunResult::Complete;
}

void QVBackup::PrepareStagingFolder() {
    DeleteStagingFolder(); // one left by an earlier save of this job
    std::wstring l_strTmp = ReadProgramIniValue(L"TmpDirBurner", ExpandEnvToken(L"%TEMP%"));
    std::wstring l_strDir = CreateTempDirectory(l_strTmp, L"qvn");
    // Without a folder of its own the backup would be gathered in, burned from and finally
    // deleted with whatever "\" names: the drive's root.
    if (l_strDir.empty())
        throw QVErrorInteractive(
            L"Unable to create a folder for the disc's files in\r\n" + l_strTmp, 0x30);
    try {
        m_strStagingDir = l_strDir;
        if (m_strStagingDir.back() != L'\\') m_strStagingDir += L'\\';
        m_bStagingOwned = true;

        std::wstring l_strAutorun = ReadProgramIniValue(L"AutorunInf", L"Autorun.inf");
        std::wstring l_strScriptFolder = ReadProgramIniValue(L"ScriptFolder", L"C:\\Quovane\\");
        if (!l_strScriptFolder.empty() && l_strScriptFolder.back() != L'\\')
            l_strScriptFolder += L'\\';
        std::wstring l_strCdAutorun = ReadProgramIniValue(L"CDAutorun", L"CDAutorun.vbs");
        std::wstring l_strUpgrade = ReadProgramIniValue(L"QvnUpgrade", L"UpgradingQVN.vbs");
        // The disc starts the script that is put on it.
        std::wstring l_strOpen = L"wscript " + l_strCdAutorun;
        if (!win::WritePrivateProfileString(L"autorun", L"OPEN", l_strOpen.c_str(),
                                            (m_strStagingDir + l_strAutorun).c_str()))
            throw XCancel(QV_LOG_POSITION());
        // The scripts are a convenience of the disc; a missing one does not stop the save.
        win::CopyFile((l_strScriptFolder + l_strCdAutorun).c_str(),
                      (m_strStagingDir + l_strCdAutorun).c_str(), win::FALSE);
        win::CopyFile((l_strScriptFolder + l_strUpgrade).c_str(),
                      (m_strStagingDir + l_strUpgrade).c_str(), win::FALSE);
    } catch (const XCancel&) {
        throw;
    } catch (...) {
        throw XCancel(QV_LOG_POSITION());
    }
}

void QVBackup::Burn() {
    std::shared_ptr<burn::BurnerInterface> l_pBurner;
    try {
        l_pBurner = MakeBurner();
    } catch (const std::exception& l_e) {
        l_pBurner.reset();
        QVErrorInternal(win::text::AnsiToWide(l_e.what()), 0);
    }
    if (!l_pBurner) {
        QVErrorInternal(L"QVBackup::SaveAll: no burner", 0);
        throw XCancel(QV_LOG_POSITION());
    }
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_pBurner = l_pBurner;
    }
    // Called outside the lock: the monitor thread asks the burner for its messages meanwhile.
    try {
        l_pBurner->SetSourceFolder(m_strStagingDir);
        l_pBurner->SetVolumeName(m_strVolumeName);
        l_pBurner->SetTargetDrive(FindCdRomDrive()); // the drive IsCdDrive found the target on
        l_pBurner->Burn();
    } catch (const std::exception& l_e) {
        throw XCancel(win::text::AnsiToWide(l_e.what()));
    }
}

std::shared_ptr<burn::BurnerInterface> QVBackup::MakeBurner() {
    return burn::CreateBurner();
}

void QVBackup::RecoverTargets() {
    std::vector<std::wstring> l_parents;
    auto l_add = [&](const std::wstring& p_strFolder) {
        const std::wstring l_strParent = QVBackupSwap::ParentOf(p_strFolder);
        if (l_strParent.empty() || IsCdDrive(l_strParent)) return;
        for (const std::wstring& l_str : l_parents)
            if (win::text::EqualNoCase(l_str, l_strParent)) return;
        l_parents.push_back(l_strParent);
    };
    for (const QVFileListEntry& l_entry : m_FileList) l_add(l_entry.strTargetDir);
    for (const RegEntryType& l_entry : m_RegEntries) l_add(l_entry.strFolder);
    for (const std::wstring& l_strParent : l_parents) QVBackupSwap::Recover(l_strParent);
}

void QVBackup::BuildBeside(QVBackupSwap& p_swap) {
    auto l_add = [&](const std::wstring& p_strFolder) {
        const std::wstring l_strRoot = GetPathRoot(p_strFolder);
        std::wstring l_strFolder = p_strFolder;
        while (l_strFolder.size() > l_strRoot.size() &&
               (l_strFolder.back() == L'\\' || l_strFolder.back() == L'/'))
            l_strFolder.pop_back();
        if (l_strRoot.empty() || !win::text::EqualNoCase(l_strFolder, l_strRoot)) {
            p_swap.AddFolder(l_strFolder);
            return;
        }
        // A target that is a drive or share root: each folder the run writes directly below
        // it. Files at the root itself are replaced one by one by the copy library.
        for (const FinalQueueEntry& l_queued : m_FinalQueue) {
            const std::wstring& l_strTarget = l_queued.strTarget;
            if (l_strTarget.size() <= l_strRoot.size() ||
                !win::text::EqualNoCase(l_strTarget.substr(0, l_strRoot.size()), l_strRoot))
                continue;
            const std::wstring l_strRest = l_strTarget.substr(l_strRoot.size());
            const std::wstring l_strFirst = l_strRest.substr(0, l_strRest.find_first_of(L"\\/"));
            if (!l_strFirst.empty()) p_swap.AddFolder(l_strRoot + l_strFirst);
        }
    };
    for (const QVFileListEntry& l_entry : m_FileList) l_add(l_entry.strTargetDir);
    for (const RegEntryType& l_entry : m_RegEntries) l_add(l_entry.strFolder);
    for (FinalQueueEntry& l_queued : m_FinalQueue)
        l_queued.strTarget = p_swap.Staged(l_queued.strTarget);
}

std::wstring QVBackup::HiveFolder(const std::wstring& p_strFolder) const {
    if (m_bBurn) {
        // On a disc save the hive files go to the section folder's place in the staging tree.
        std::wstring l_strRoot = GetPathRoot(p_strFolder);
        if (!l_strRoot.empty()) return m_strStagingDir + p_strFolder.substr(l_strRoot.size());
        return p_strFolder;
    }
    return m_pSwap ? m_pSwap->Staged(p_strFolder) : p_strFolder;
}

bool QVBackup::CopyAllFiles() {
    if (!m_bBurn && !IsDriveAvailable(GetTargetRootPath())) {
        try {
            std::wstring l_strText = LoadResourceString(kBackupDriveNotFound);
            if (l_strText.empty()) l_strText = L"Backup drive not found!";
            QVErrorInteractive(
                Translate(l_strText) + L"\r\n" + dbg::MaskCredentials(m_strTargetRoot), 0x30)
                .Show();
        } catch (...) {
            QVErrorInternal(L"QVBackup::CopyAllFiles: drive message", 0);
        }
        ClearFinalQueue();
        return false;
    }

    try {
        CheckDriveSpace(TreeSize());
    } catch (...) {
        ClearFinalQueue();
        throw;
    }

    try {
        for (FinalQueueEntry& l_entry : m_FinalQueue) {
            if (m_bCancel) throw XCancel(QV_LOG_POSITION());
            qvfile::GAbstractFile& l_object = *l_entry.pObjectToCopy;
            SetStatus(L"Copying: " + l_object.GetFilename());
            QV_LOG_NAMED_VALUE(5, L"l_CurrentEntry.pObjectToCopy->GetFilename()",
                               dbg::MaskCredentials(l_object.GetFilename()));
            QV_LOG_NAMED_VALUE(5, L"l_CurrentEntry.strTarget",
                               dbg::MaskCredentials(l_entry.strTarget));
            // A copy that cannot even start is a failure too, not a copied object.
            bool l_bFailed =
                !WaitForCopy(l_object, l_entry.strTarget) || l_object.GetErrorOccured();
            while (l_bFailed) {
                // A cancelled copy asks nothing: the run ends.
                if (m_bCancel) throw XCancel(QV_LOG_POSITION());
                if (!AskOnError(l_object.GetFilename() + L"\r\n" + l_object.GetErrorMessage())) {
                    // A full target takes no further file either, and a backup that lacks
                    // this one must not replace the previous one.
                    const unsigned long l_dwError = l_object.GetErrorCode();
                    if (l_dwError == win::ERROR_DISK_FULL ||
                        l_dwError == win::ERROR_HANDLE_DISK_FULL)
                        throw XCancel(L"QVBackup::CopyAllFiles: the target is full");
                    MarkIncomplete();
                    break;
                }
                l_bFailed = !WaitForCopy(l_object, l_entry.strTarget) || l_object.GetErrorOccured();
            }
        }
    } catch (...) {
        ClearFinalQueue();
        return false;
    }
    ClearFinalQueue();
    return true;
}

bool QVBackup::WaitForCopy(qvfile::GAbstractFile& p_object, const std::wstring& p_strTarget) {
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_pRunning = &p_object;
    }
    bool l_bStarted = p_object.Copy(p_strTarget);
    while (!p_object.GetCopyComplete()) {
        // Also a cancel that came while the copy was starting.
        if (m_bCancel) p_object.Cancel();
        m_nProgress = p_object.GetProgressInPercent();
        PumpMessages();
        win::Sleep(kCopyPollMs);
    }
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_pRunning = nullptr;
    }
    m_nProgress = p_object.GetProgressInPercent();
    return l_bStarted;
}

void QVBackup::CheckDriveSpace(double p_dBytesNeeded) {
    if (m_bRestore) return;
    std::wstring l_strPath = m_bBurn ? m_strStagingDir : GetTargetRootPath();
    if (l_strPath.empty()) return;
    double l_dFree = GetFreeDiskSpace(l_strPath);
    if (!(p_dBytesNeeded > l_dFree)) return;
    if (l_dFree < 0) l_dFree = 0; // a drive that does not say counts as full

    // 64-bit kilobytes: a 32-bit figure wraps above 4 TiB.
    unsigned long long l_nFreeKb = static_cast<unsigned long long>(l_dFree / 1024);
    unsigned long long l_nNeededKb = static_cast<unsigned long long>(p_dBytesNeeded / 1024);
    wchar_t l_szText[160];
    std::swprintf(l_szText, sizeof l_szText / sizeof l_szText[0],
                  L"Only %llu KBytes left on target,\r\n %llu KBytes are needed!", l_nFreeKb,
                  l_nNeededKb);
    if (QVErrorInteractive(l_szText, 0x36).Show() == 7) throw XCancel(QV_LOG_POSITION());
}

bool QVBackup::AskOnError(const std::wstring& p_strText) {
    int l_nAnswer = QVErrorInteractive(dbg::MaskCredentials(p_strText), 0x32).Show();
    if (l_nAnswer == 3) throw XCancel();
    return l_nAnswer == 4;
}
