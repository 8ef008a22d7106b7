/*
 * Finds a recorder, lays the queued files and folders out as one disc image and writes that image
 * to the disc. PrepareBurning comes before Burn, because Burn works with the recorder opened
 * there. Burn ties the recorder to a format object, has CreateMediaFileSystem turn the entries
 * into a stream, checks the stream's size and writes it. Progress texts of both the building and
 * the writing end up in m_strMessage, which g_BurnMutex guards together with the setting of
 * m_pFormatData. Failures that end the burn are thrown as std::runtime_error.
 */
#include "burn/imapi/ImapiBurnerImpl.h"

#include "burn/com/ObserverAttachment.h"
#include "burn/imapi/BurnMutex.h"
#include "burn/imapi/CDirObject.h"
#include "burn/imapi/CDiscMaster.h"
#include "burn/imapi/CFileObject.h"
#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "win/burn/imapi/FileSystemImage.h"
#include "win/burn/imapi/FileSystemImageResult.h"
#include "win/burn/imapi/FsiDirectoryItem.h"
#include "win/com/ErrorInfo.h"
#include "win/text/Encoding.h"

#include <sstream>
#include <stdexcept>

namespace burn {

namespace {

// std::runtime_error carries narrow text, so the wide message is converted here; callers log the
// wide one first.
[[noreturn]] void Throw(const std::wstring& p_strText) {
    throw std::runtime_error(win::text::WideToAnsi(p_strText));
}

// "F:", "f:\" and "F:\" name one drive.
bool SameDrive(const std::wstring& p_strA, const std::wstring& p_strB) {
    // The size checks come first so that an empty path, as from a recorder without a volume,
    // matches nothing instead of being indexed.
    return p_strA.size() >= 2 && p_strB.size() >= 2 && p_strA[1] == L':' && p_strB[1] == L':' &&
           std::towupper(p_strA[0]) == std::towupper(p_strB[0]);
}

// Rounds up to whole megabytes: 1 byte gives 1, 1048576 bytes give 1, and 1048577 give 2.
std::wstring Megabytes(win::ULONGLONG p_nBytes) {
    return std::to_wstring((p_nBytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

void ImapiBurnerImpl::AddDirectory(const std::wstring& p_strPath) {
    m_entries.push_back(std::make_shared<CDirObject>(p_strPath));
}

void ImapiBurnerImpl::AddFile(const std::wstring& p_strPath) {
    m_entries.push_back(std::make_shared<CFileObject>(p_strPath));
}

void ImapiBurnerImpl::SetMessage(const std::wstring& p_strMessage) {
    std::lock_guard<std::mutex> l_lock(g_BurnMutex);
    m_strMessage = p_strMessage;
}

std::wstring ImapiBurnerImpl::GetMessage() const {
    std::lock_guard<std::mutex> l_lock(g_BurnMutex);
    return m_strMessage;
}

// Empty until PrepareBurning has set the recorder.
std::wstring ImapiBurnerImpl::GetDrivePath() const {
    return m_pRecorder ? m_pRecorder->GetVolumePath() : std::wstring();
}

// Without a flag set by SetCancelFlag the burn cannot be canceled here. The check only happens
// where it is called: before each entry and once before the write.
void ImapiBurnerImpl::ThrowIfCanceled() const {
    if (!m_pCancel || !m_pCancel->load()) return;
    QV_LOG_ERROR(L"Canceled!");
    throw std::runtime_error("Canceled!");
}

void ImapiBurnerImpl::CancelWrite() {
    std::shared_ptr<CDiscFormatData> l_pFormat;
    {
        // The copy keeps the format alive after the lock is released, so the cancel call itself
        // runs without holding up threads that want the progress text.
        std::lock_guard<std::mutex> l_lock(g_BurnMutex);
        l_pFormat = m_pFormatData;
    }
    if (l_pFormat && l_pFormat->GetInterface()) l_pFormat->GetInterface()->CancelWrite();
}

void ImapiBurnerImpl::Update() {
    if (!m_pFormatData) return;
    // Fetched before g_BurnMutex is taken, so the lock covers only the assignment.
    const std::wstring l_strMessage = m_pFormatData->GetMessage();
    std::lock_guard<std::mutex> l_lock(g_BurnMutex);
    m_strMessage = l_strMessage;
}

std::wstring ImapiBurnerImpl::GetRecorderUniqueId() {
    CDiscMaster l_master;
    if (!l_master.Initialize()) {
        QV_LOG_ERROR(l_master.GetErrorMessage());
        throw std::runtime_error("Unable to initialize disc master!");
    }
    const long l_nCount = l_master.GetTotalDevices();
    // Zero also stands for a count that could not be read, so both cases end here.
    if (l_nCount == 0) {
        QV_LOG_ERROR(L"No burner available!");
        throw std::runtime_error("No burner available!");
    }
    if (m_strTargetDrive.empty()) return l_master.GetDeviceUniqueId(0);
    // The recorder is the one whose drive the job burns to, not just the first one.
    for (long l_i = 0; l_i < l_nCount; ++l_i) {
        const std::wstring l_strId = l_master.GetDeviceUniqueId(l_i);
        CDiscRecorder l_recorder;
        // A recorder that has no id or does not open is passed over, so one faulty device does not
        // hide the wanted one. The recorder opened here is only a probe; PrepareBurning opens the
        // chosen one again.
        if (!l_strId.empty() && l_recorder.Initialize(l_strId) &&
            SameDrive(l_recorder.GetVolumePath(), m_strTargetDrive))
            return l_strId;
    }
    QV_LOG_ERROR(L"No burner available! (" + m_strTargetDrive + L")");
    throw std::runtime_error("No burner available!");
}

void ImapiBurnerImpl::PrepareBurning() {
    m_strRecorderUniqueId = GetRecorderUniqueId();
    m_pRecorder = std::make_shared<CDiscRecorder>();
    if (!m_pRecorder->Initialize(m_strRecorderUniqueId)) {
        QV_LOG_ERROR(L"Unable to access disc recorder!");
        throw std::runtime_error("Unable to access disc recorder!");
    }
}

void ImapiBurnerImpl::Burn() {
    SetMessage(L"Burning!");
    {
        auto l_pFormat = std::make_shared<CDiscFormatData>();
        std::lock_guard<std::mutex> l_lock(g_BurnMutex);
        // Published under the lock because CancelWrite may pick it up from another thread.
        m_pFormatData = l_pFormat;
    }
    // shared_from_this requires that a shared_ptr already owns this object.
    com::ObserverAttachment l_attachment(m_pFormatData, shared_from_this());
    bool l_bResult = m_pFormatData->Initialize(m_pRecorder.get(), L"Quovane");
    if (l_bResult) {
        // Must be read before CreateMediaFileSystem, which fits the image to this media type.
        m_pFormatData->GetInterface()->get_CurrentPhysicalMediaType(&m_mediaType);
        // The recorder is ours for the write; released however the step ends.
        struct ExclusiveScope {
            CDiscRecorder& recorder;
            ~ExclusiveScope() { recorder.ReleaseExclusiveAccess(); }
        } l_exclusive{*m_pRecorder};
        m_pRecorder->AcquireExclusiveAccess(L"Quovane");
        m_pImageStream = CreateMediaFileSystem();
        CheckFitsOnMedia(m_pImageStream);
        // Catches a cancel that came while the result image was made, after the last check in the
        // entry loop.
        ThrowIfCanceled();
        l_bResult = m_pFormatData->GetInterface() && m_pFormatData->Burn(m_pImageStream);
        QV_LOG_NAMED_VALUE(3, L"result", l_bResult);
    }
    // Reached by a failed Initialize as well as a failed write; the format object holds the text
    // for both. The exclusive scope has already ended here.
    if (!l_bResult) {
        const std::wstring l_strError = m_pFormatData->GetErrorMessage();
        QV_LOG_ERROR(l_strError);
        Throw(l_strError);
    }
}

void ImapiBurnerImpl::CheckFitsOnMedia(const std::shared_ptr<win::IStream>& p_pImage) {
    win::LONG l_nFreeSectors = 0;
    // Without a readable disc the write itself reports what is wrong.
    if (win::FAILED(m_pFormatData->GetInterface()->get_FreeSectorsOnMedia(&l_nFreeSectors))) return;
    win::STATSTG l_stat;
    // An image whose size cannot be had is let through to the write. STATFLAG_NONAME leaves out
    // the stream's name, which nobody here would use or free.
    if (win::FAILED(p_pImage->Stat(&l_stat, win::STATFLAG_NONAME))) return;
    // Widened before multiplying, since the bytes can exceed 32 bits: 2295104 free sectors give
    // 4700372992 bytes. An image of exactly that size still fits.
    const win::ULONGLONG l_nFree = static_cast<win::ULONGLONG>(l_nFreeSectors) * 2048;
    if (l_stat.cbSize <= l_nFree) return;
    const std::wstring l_strError = L"The backup (" + Megabytes(l_stat.cbSize) +
                                    L" MB) does not fit on the disc (" + Megabytes(l_nFree) +
                                    L" MB free)!";
    QV_LOG_ERROR(l_strError);
    Throw(l_strError);
}

// Builds the image in memory objects only; nothing is written to the disc until Burn passes the
// returned stream on.
std::shared_ptr<win::IStream> ImapiBurnerImpl::CreateMediaFileSystem() {
    std::shared_ptr<win::FileSystemImage> l_pImage;
    if (win::FAILED(win::FileSystemImage::Create(l_pImage)) || !l_pImage) {
        QV_LOG_ERROR(L"Failed to create IFileSystemImage Interface");
        Throw(L"Failed to create IFileSystemImage Interface");
    }
    l_pImage->put_FileSystemsToCreate(
        static_cast<win::FsiFileSystems>(win::FsiFileSystemISO9660 | win::FsiFileSystemJoliet));
    l_pImage->put_VolumeName(m_strVolumeName);
    // The image's size limit follows from the media type, so this goes before any entry is added.
    l_pImage->ChooseImageDefaultsForMediaType(m_mediaType);
    std::shared_ptr<win::FsiDirectoryItem> l_pRoot;
    if (win::FAILED(l_pImage->get_Root(&l_pRoot)) || !l_pRoot) {
        QV_LOG_ERROR(L"Failed IFileSystemImage->getRoot");
        Throw(L"Failed IFileSystemImage->getRoot");
    }
    for (const std::shared_ptr<CBaseObject>& l_pEntry : m_entries) {
        ThrowIfCanceled();
        PumpMessages();
        std::wostringstream l_message;
        l_message << L"Adding " << l_pEntry->GetName() << std::endl;
        SetMessage(l_message.str());
        // The entry's type picks the way in: a CFileObject is added as a stream, anything else as
        // a folder tree.
        if (auto* l_pFile = dynamic_cast<CFileObject*>(l_pEntry.get())) {
            // The file object keeps this stream too, so it stays open as long as m_entries holds
            // the entry, through the write.
            std::shared_ptr<win::IStream> l_pStream = l_pFile->GetStream();
            // A file that cannot be read must not be left off the disc without a word.
            if (!l_pStream) {
                const std::wstring l_strError = L"Unable to read file: " + l_pFile->GetPath();
                QV_LOG_ERROR(l_strError);
                Throw(l_strError);
            }
            if (win::FAILED(l_pRoot->AddFile(l_pFile->GetName(), l_pStream))) {
                std::wstring l_strDetail;
                // Asked for right after the failed call, because a later COM call may replace the
                // thread's error information.
                win::GetErrorDescription(&l_strDetail);
                const std::wstring l_strError = L"Failed IFsiDirectoryItem->AddFile: " +
                                                l_pFile->GetName() + L"\n" + l_strDetail;
                QV_LOG_ERROR(l_strError);
                Throw(l_strError);
            }
            continue;
        }
        // A folder that cannot be added (a file in it unreadable, or the image too large for
        // the disc) fails the burn, naming what failed.
        if (win::FAILED(l_pRoot->AddTree(l_pEntry->GetPath(), win::VARIANT_TRUE))) {
            std::wstring l_strDetail;
            win::GetErrorDescription(&l_strDetail);
            const std::wstring l_strError =
                L"Failed IFsiDirectoryItem->AddTree: " + l_pEntry->GetName() + L"\n" + l_strDetail;
            QV_LOG_ERROR(l_strError);
            Throw(l_strError);
        }
    }
    // Made only after all entries are in, as the result is a picture of the finished tree.
    std::shared_ptr<win::FileSystemImageResult> l_pResult;
    if (win::FAILED(l_pImage->CreateResultImage(&l_pResult)) || !l_pResult) {
        QV_LOG_ERROR(L"Failed IFileSystemImage->CreateResultImage!");
        Throw(L"Failed IFileSystemImage->CreateResultImage!");
    }
    std::shared_ptr<win::IStream> l_pStream;
    if (win::FAILED(l_pResult->get_ImageStream(&l_pStream)) || !l_pStream) {
        QV_LOG_ERROR(L"Failed IFileSystemImageResult->get_ImageStream!");
        Throw(L"Failed IFileSystemImageResult->get_ImageStream!");
    }
    return l_pStream;
}

} // namespace burn
