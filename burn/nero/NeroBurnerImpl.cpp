#include "burn/nero/NeroBurnerImpl.h"

#include "burn/BurnQuestion.h"
#include "burn/nero/NeroState.h"
#include "burn/nero/QVNeroCreator.h"
#include "foundation/log/Log.h"
#include "win/fs/Find.h"
#include "win/text/Encoding.h"
#include "win/ui/MessageBox.h"

#include <cwchar>
#include <stdexcept>

namespace burn {

namespace {

constexpr win::UINT kQuestion = win::MB_YESNO | win::MB_ICONERROR;         // 0x14
constexpr win::UINT kRetryBox = win::MB_RETRYCANCEL | win::MB_ICONWARNING; // 0x35

[[noreturn]] void ThrowCanceled() {
    QV_LOG_ERROR(L"Canceled!");
    throw std::runtime_error("Canceled!");
}

[[noreturn]] void ThrowText(const std::wstring& p_strText) {
    throw std::runtime_error(win::text::WideToAnsi(p_strText));
}

// The track is emptied after every attempt, so that a retry, or a later burn of the process,
// starts afresh.
struct TrackClearer {
    QVNero* m_pNero;
    ~TrackClearer() {
        if (m_pNero) m_pNero->ClearTrack();
    }
};

} // namespace

std::wstring NeroBurnerImpl::GetMessage() {
    return GetNeroText();
}

std::wstring NeroBurnerImpl::GetDrivePath() const {
    return m_pNero ? m_pNero->GetDrivePath() : std::wstring();
}

bool NeroBurnerImpl::IsCanceled() const {
    return m_pCancel && m_pCancel->load();
}

void NeroBurnerImpl::Run() {
    m_pNero = QVNeroCreator::GetNero();
    if (!m_pNero) {
        dbg::LogError(L"burn::NeroBurnerImpl::PrepareBurning", L"Unable to create NERO object!");
        throw std::runtime_error("Unable to create NERO object!");
    }
    // The job's drive, when it names one, is the device to burn and to compare; without one
    // any recorder with a disc will do, and a device is opened again when none is open.
    const wchar_t l_cTarget =
        m_strTargetDrive.empty() ? 0 : win::text::FoldCase(m_strTargetDrive[0]);
    if (l_cTarget ? m_pNero->GetOpenedDrive() != l_cTarget : m_pNero->GetOpenedDrive() == 0)
        m_pNero->OpenDevice(l_cTarget);
    if (m_pNero->GetOpenedDrive() == 0 || (l_cTarget && m_pNero->GetOpenedDrive() != l_cTarget)) {
        QV_LOG_ERROR(L"Invalid drive");
        throw std::runtime_error("Invalid drive");
    }
    m_pNero->SetTrackName(m_strVolumeName);
    g_pNeroWindow = m_hWindow;
    // The burner's cancel is the API's abort while this burn runs, and only then: the Nero
    // object outlives the burner.
    struct AbortScope {
        QVNero* m_pNero;
        AbortScope(QVNero* p_pNero, const std::atomic<bool>* p_pCancel) : m_pNero(p_pNero) {
            m_pNero->SetAbortFlag(p_pCancel);
        }
        ~AbortScope() { m_pNero->SetAbortFlag(nullptr); }
    } l_abort(m_pNero, m_pCancel);
    bool l_bRetry = false;
    do {
        HandleRewritable();
        AddFiles();
        DoBurn(l_bRetry);
    } while (l_bRetry);
}

void NeroBurnerImpl::HandleRewritable() {
    if (!m_pNero) {
        QV_LOG_ERROR(L"Invalid pointer!");
        throw std::runtime_error("Invalid pointer");
    }
    // Only Yes goes on: a box that could not be shown must not loop for ever. Unattended,
    // nobody can put in another disc, but erasing a rewritable one goes on by itself.
    for (;;) {
        if (IsCanceled()) ThrowCanceled();
        const QVNero::DiscState l_state = m_pNero->GetDiscState();
        if (l_state == QVNero::DiscState::Empty) return;
        if (l_state == QVNero::DiscState::NoDisc) {
            const int l_Result =
                AskUser(L"There is no disc in the drive!\r\nDo you want to insert one?", kQuestion,
                        win::IDNO);
            QV_LOG_VALUE(0, l_Result);
            if (l_Result != win::IDYES) ThrowCanceled();
            continue;
        }
        if (m_pNero->IsRewritable()) {
            const int l_Result = AskUser(
                L"The medium you inserted is not empty!\r\nDo you want Quovane to erase it?",
                kQuestion, win::IDYES);
            QV_LOG_VALUE(0, l_Result);
            if (l_Result != win::IDYES) ThrowCanceled();
            if (!m_pNero->EraseCDRW()) {
                const std::wstring l_strError = GetNeroError();
                QV_LOG_ERROR(L"Erasing failed: " + l_strError);
                if (AskUser(L"Erasing the medium failed!\r\n" + l_strError, kRetryBox,
                            win::IDCANCEL) != win::IDRETRY)
                    ThrowText(l_strError);
            }
            continue;
        }
        const int l_Result = AskUser(L"The CD is not empty!\r\nDo you want to insert a new CD?",
                                     kQuestion, win::IDNO);
        QV_LOG_VALUE(0, l_Result);
        if (l_Result != win::IDYES) ThrowCanceled();
    }
}

void NeroBurnerImpl::AddFiles() {
    // A listing that failed part way must not leave its entries for the next attempt.
    m_pNero->ClearTrack();
    win::WIN32_FIND_DATAW l_data;
    const std::wstring l_strPattern = m_strSourceFolder + L"\\*";
    win::HANDLE l_lHandle = win::FindFirstFile(l_strPattern.c_str(), &l_data);
    if (l_lHandle == win::INVALID_HANDLE_VALUE) {
        QV_LOG_ERROR(L"(l_lHandle == -1");
        throw std::runtime_error("Invalid handle!");
    }
    struct Closer {
        win::HANDLE m_h;
        ~Closer() { win::FindClose(m_h); }
    } l_closer{l_lHandle};
    do {
        if (IsCanceled()) {
            QV_LOG_ERROR(L"Backup process was canceled!");
            throw std::runtime_error("Backup process was canceled!");
        }
        if (std::wcscmp(l_data.cFileName, L".") == 0 || std::wcscmp(l_data.cFileName, L"..") == 0)
            continue;
        const std::wstring l_strPath = m_strSourceFolder + L"\\" + l_data.cFileName;
        // A listed entry that cannot be examined would be missing from the disc.
        if (!m_pNero->AddEntry(l_strPath)) {
            QV_LOG_ERROR(L"Unable to add " + l_strPath);
            ThrowText(L"Unable to read " + l_strPath);
        }
    } while (win::FindNextFile(l_lHandle, &l_data));
}

void NeroBurnerImpl::DoBurn(bool& p_bRetry) {
    p_bRetry = false;
    TrackClearer l_clearer{m_pNero};
    if (!m_pNero->HasEntries()) SetNeroError(L"There is nothing to burn: the folder is empty");
    if (m_pNero->Burn()) return;
    // A burn the user cancelled asks nothing more.
    if (IsCanceled()) ThrowCanceled();
    // Unattended, a failure is not retried for ever.
    const int result = AskUser(GetNeroError(), kRetryBox, win::IDCANCEL);
    QV_LOG_VALUE(0, result);
    // Anything but Retry (Cancel, or a box that could not be shown) ends the burn as failed.
    if (result != win::IDRETRY) {
        QV_LOG_MESSAGE(0, L"Abort burning!");
        throw std::runtime_error("Abort burning!");
    }
    p_bRetry = true;
}

} // namespace burn
