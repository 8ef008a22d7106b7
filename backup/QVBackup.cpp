#include "backup/QVBackup.h"

#include "burn/BurnerInterface.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/GAbstractFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "foundation/util/TextReplace.h"
#include "network/IpAddressAdder.h"
#include "win/text/Encoding.h"

namespace {

std::wstring Trim(const std::wstring& p_str) {
    const wchar_t* l_pszBlanks = L" \t\r\n";
    size_t l_nFirst = p_str.find_first_not_of(l_pszBlanks);
    if (l_nFirst == std::wstring::npos) return L"";
    size_t l_nLast = p_str.find_last_not_of(l_pszBlanks);
    return p_str.substr(l_nFirst, l_nLast - l_nFirst + 1);
}

} // namespace

QVBackup::XCancel::XCancel() {
    QV_LOG_ERROR(std::wstring(L"Unknown Error"));
}

QVBackup::XCancel::XCancel(const std::wstring& p_strText) {
    QV_LOG_ERROR(p_strText);
}

QVBackup::QVBackup() = default;

QVBackup::~QVBackup() {
    try {
        Clear();
    } catch (...) {
    }
    // The temporary addresses that reached FTP devices are forgotten; pooled connections may
    // still use them, so they stay on the adapters until the process ends.
    net::IpAddressAdder::Instance().Clear();
}

void QVBackup::AddFile(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                       const std::wstring& p_strFTP, int p_nFlags) {
    if (p_strSource.empty() || p_strTarget.empty()) throw XCancel(QV_LOG_POSITION());
    try {
        QVFileListEntry l_entry;
        size_t l_nExclusion = p_strSource.find(L"|X");
        if (l_nExclusion != std::wstring::npos) {
            l_entry.strFilename = Trim(p_strSource.substr(0, l_nExclusion));
            l_entry.strExclusion = Trim(p_strSource.substr(l_nExclusion + 2));
            ReplaceAll(l_entry.strExclusion, L"|X", L";");
        } else {
            l_entry.strFilename = p_strSource;
        }
        l_entry.strTargetDir = p_strTarget;
        l_entry.strFTP = p_strFTP;
        l_entry.nFlags = p_nFlags;
        l_entry.strURL = l_entry.strFilename;
        if (!p_strFTP.empty()) AddFtpEntry(p_strFTP, l_entry);
        m_FileList.Insert(l_entry);

        std::wstring l_strRoot = GetRootOfPath(p_strTarget);
        if (!l_strRoot.empty() && (l_strRoot.back() == L'\\')) l_strRoot.pop_back();
        m_strTargetRoot = l_strRoot;
        // The target itself, not its root without the backslash: "F:" is no CD-ROM root.
        if (IsCdDrive(p_strTarget)) m_bTargetOnCd = true;
    } catch (const XCancel&) {
        throw;
    } catch (...) {
        // The entry is dropped; the error object that said why has logged itself.
    }
}

void QVBackup::AddRegEntry(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                           const std::wstring& p_strBaseName, const std::wstring& p_strFolder) {
    m_RegEntries.push_back(RegEntryType{p_strRoot, p_strSubkey, p_strBaseName, p_strFolder});
    if (IsCdDrive(p_strFolder)) m_bTargetOnCd = true;
}

int QVBackup::GetCopyOptions(int p_nFlags) {
    int l_nOptions = 0x30;
    if (p_nFlags & qvn::kEntryNormal) l_nOptions += 4;
    if (p_nFlags & qvn::kEntryNoVerify) l_nOptions += 1;
    return l_nOptions;
}

bool QVBackup::IsCdDrive(const std::wstring& p_strPath) {
    std::wstring l_strCd = FindCdRomDrive();
    if (l_strCd.empty()) return false;
    return win::text::EqualNoCase(p_strPath.substr(0, 3), l_strCd.substr(0, 3));
}

bool QVBackup::HasWildcards(const std::wstring& p_strPath) {
    return p_strPath.find_first_of(L"*?") != std::wstring::npos;
}

std::wstring QVBackup::GetTargetRootPath() const {
    if (m_strTargetRoot.empty()) return m_strTargetRoot;
    return m_strTargetRoot + L"\\";
}

void QVBackup::ClearFinalQueue() {
    try {
        m_FinalQueue.clear();
    } catch (...) {
        QVErrorInternal(L"QVBackup::ClearFinalQueue", 0);
    }
}

void QVBackup::Clear() {
    ClearFinalQueue();
    m_FileList.clear();
    m_RegEntries.clear();
    m_bCancel = false;
    // Both follow from the entries: a reused job must not burn because an old target did.
    m_bTargetOnCd = false;
    m_strTargetRoot.clear();
    DeleteStagingFolder();
}

void QVBackup::DeleteStagingFolder() {
    // Only a folder this job made: a staging path that went wrong must never take a drive's
    // root or somebody else's folder with it.
    if (!m_bStagingOwned) return;
    m_bStagingOwned = false;
    QV_LOG_MESSAGE(3, L"Brenner");
    qvfile::TreeCopier l_folder;
    if (l_folder.Set(m_strStagingDir)) l_folder.Delete();
    m_strStagingDir.clear();
}

void QVBackup::SetStatus(const std::wstring& p_strStatus) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_strStatus = p_strStatus;
}

std::wstring QVBackup::GetStatus() {
    QV_LOG_MESSAGE(3, L"Start");
    std::shared_ptr<burn::BurnerInterface> l_pBurner;
    std::wstring l_strStatus;
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        l_pBurner = m_pBurner;
        l_strStatus = m_strStatus;
    }
    // The burner is asked outside the lock: it may take its own locks while it burns.
    if (l_pBurner && l_pBurner->IsBusy()) return l_pBurner->GetMessages();
    return dbg::MaskCredentials(l_strStatus);
}

void QVBackup::SetCancel(bool p_bCancel) {
    QV_LOG_MESSAGE(0, L"Start");
    m_bCancel = p_bCancel;
    if (!p_bCancel) return;
    std::shared_ptr<burn::BurnerInterface> l_pBurner;
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        l_pBurner = m_pBurner;
        // Under the lock: the copy loop lets go of the object only after taking it.
        if (m_pRunning) m_pRunning->Cancel();
    }
    if (l_pBurner) l_pBurner->Cancel();
}
