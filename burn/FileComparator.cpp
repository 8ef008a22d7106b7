#include "burn/FileComparator.h"

#include "burn/BurnQuestion.h"
#include "burn/Verify.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/PumpMessages.h"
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
    for (int l_i = 0; l_i < l_nTotalCount; ++l_i) {
        const std::wstring l_strSource = l_dir.GetIdxedFilename(l_i);
        const std::wstring l_strDisc = DiscPathOf(l_strSource, m_strSourceDir, m_strBackupDrive);
        PumpMessages();
        // A disc path that cannot be formed is a difference: comparing the source with itself
        // would pass whatever the disc holds.
        while (l_strDisc.empty() || !utilities::Verify(l_strSource, l_strDisc)) {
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
