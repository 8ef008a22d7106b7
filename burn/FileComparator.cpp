#include "burn/FileComparator.h"

#include "burn/BurnQuestion.h"
#include "burn/Verify.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/PumpMessages.h"
#include "win/fs/Files.h"
#include "win/text/Encoding.h"
#include "win/ui/MessageBox.h"

#include <algorithm>
#include <stdexcept>

namespace burn {

namespace {

std::wstring Canonical(std::wstring p_str) {
    std::replace(p_str.begin(), p_str.end(), L'/', L'\\');
    while (!p_str.empty() && p_str.back() == L'\\') p_str.pop_back();
    return p_str;
}

[[noreturn]] void ThrowCanceled() {
    throw std::runtime_error("Canceled!");
}

} // namespace

FileComparator::FileComparator(const std::wstring& p_strBackupDrive,
                               const std::wstring& p_strSourceDir,
                               const std::atomic<bool>* p_pCancel)
    : m_strBackupDrive(p_strBackupDrive), m_strSourceDir(p_strSourceDir), m_pCancel(p_pCancel) {
    QV_LOG_VALUE(0, m_strBackupDrive);
    QV_LOG_VALUE(0, m_strSourceDir);
}

std::wstring FileComparator::GetMessage() {
    return L"Comparing files " + std::to_wstring(m_nPercent.load()) + L"%";
}

std::wstring FileComparator::DiscPathOf(const std::wstring& p_strSource,
                                        const std::wstring& p_strSourceDir,
                                        const std::wstring& p_strBackupDrive) {
    const std::wstring l_strSource = Canonical(p_strSource);
    const std::wstring l_strFolder = Canonical(p_strSourceDir);
    if (l_strFolder.empty() || l_strSource.size() <= l_strFolder.size() + 1 ||
        l_strSource[l_strFolder.size()] != L'\\' ||
        !win::text::EqualNoCase(l_strSource.substr(0, l_strFolder.size()), l_strFolder))
        return std::wstring();
    return Canonical(p_strBackupDrive) + l_strSource.substr(l_strFolder.size());
}

void FileComparator::Run() {
    try {
        RunFiles();
    } catch (const std::runtime_error&) {
        throw;
    } catch (...) {
        QV_LOG_ERROR(L"Canceled");
        ThrowCanceled();
    }
}

void FileComparator::RunFiles() {
    QV_LOG_MESSAGE(0, L"Start");
    QV_LOG_VALUE(0, m_strBackupDrive);
    QV_LOG_VALUE(0, m_strSourceDir);
    qvfile::TreeCopier l_dir;
    // A folder that cannot be listed would compare nothing and pass: it is a failure.
    if (!l_dir.Set(m_strSourceDir)) {
        QV_LOG_ERROR(L"Cannot list " + m_strSourceDir);
        QV_LOG_ERROR(L"Canceled");
        ThrowCanceled();
    }
    const int l_nTotalCount = l_dir.GetNumberOfFiles();
    QV_LOG_VALUE(0, l_nTotalCount);
    // The files of one folder follow each other: each side's folder is looked up once.
    win::fs::FolderReader l_sourceFolder, l_discFolder;
    auto l_verify = [&](const std::wstring& p_strSource, const std::wstring& p_strDisc) {
        const size_t l_nSource = p_strSource.find_last_of(L"\\/");
        const size_t l_nDisc = p_strDisc.find_last_of(L"\\/");
        if (l_nSource == std::wstring::npos || l_nDisc == std::wstring::npos)
            return utilities::Verify(p_strSource, p_strDisc);
        const std::wstring l_strSourceFolder = p_strSource.substr(0, l_nSource);
        const std::wstring l_strDiscFolder = p_strDisc.substr(0, l_nDisc);
        if (l_sourceFolder.Folder() != l_strSourceFolder) l_sourceFolder.Open(l_strSourceFolder);
        if (l_discFolder.Folder() != l_strDiscFolder) l_discFolder.Open(l_strDiscFolder);
        return utilities::Verify(l_sourceFolder, p_strSource.substr(l_nSource + 1), l_discFolder,
                                 p_strDisc.substr(l_nDisc + 1));
    };
    for (int l_i = 0; l_i < l_nTotalCount; ++l_i) {
        const std::wstring l_strSource = l_dir.GetIdxedFilename(l_i);
        const std::wstring l_strDisc = DiscPathOf(l_strSource, m_strSourceDir, m_strBackupDrive);
        PumpMessages();
        // A disc path that cannot be formed is a difference: comparing the source with itself
        // would pass whatever the disc holds.
        while (l_strDisc.empty() || !l_verify(l_strSource, l_strDisc)) {
            const std::wstring l_strText =
                L"Verify error:\n" + l_strSource + L"\n" +
                (l_strDisc.empty() ? L"(no place on the disc)" : l_strDisc);
            QV_LOG_ERROR(l_strText);
            // Unattended, the difference is ignored, as the save ignores its copy errors: the
            // log keeps it.
            const int l_Result =
                AskUser(l_strText, win::MB_ABORTRETRYIGNORE | win::MB_ICONWARNING, win::IDIGNORE);
            QV_LOG_VALUE(0, l_Result);
            // Only Retry and Ignore go on: a box that could not be shown stops as Abort does.
            if (l_Result != win::IDRETRY && l_Result != win::IDIGNORE) {
                QV_LOG_ERROR(L"Canceled");
                ThrowCanceled();
            }
            // The disc may have been put back: its folders are looked up again.
            l_sourceFolder.Close();
            l_discFolder.Close();
            PumpMessages();
            if (m_pCancel && m_pCancel->load()) {
                QV_LOG_ERROR(L"Canceled");
                ThrowCanceled();
            }
            if (l_Result == win::IDIGNORE) break;
        }
        m_nPercent = std::min(100u, static_cast<unsigned>((l_i + 1) * 100.0 / l_nTotalCount));
    }
}

} // namespace burn
