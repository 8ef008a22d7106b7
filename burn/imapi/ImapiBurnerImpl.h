#pragma once
// The disc work of one IMAPI2 burn, on the burner's worker thread: find the recorder, build the
// image of the staging folder's entries, write it. Lives for one burn.

#include "burn/com/ObserverInterface.h"
#include "burn/imapi/CBaseObject.h"
#include "burn/imapi/CDiscFormatData.h"
#include "burn/imapi/CDiscRecorder.h"
#include "win/burn/imapi/ImapiTypes.h"
#include "win/com/Stream.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>

namespace burn {

class ImapiBurnerImpl : public com::ObserverInterface,
                        public std::enable_shared_from_this<ImapiBurnerImpl> {
public:
    void SetVolumeName(const std::wstring& p_strName) { m_strVolumeName = p_strName; }
    // The drive the burn goes to ("F:\"); empty: the first recorder.
    void SetTargetDrive(const std::wstring& p_strDrive) { m_strTargetDrive = p_strDrive; }
    // The burner's cancel flag: a set flag ends the burn with "Canceled!" before the write,
    // and CancelWrite stops a write that runs. It must outlive the burn.
    void SetCancelFlag(const std::atomic<bool>* p_pCancel) { m_pCancel = p_pCancel; }
    void AddDirectory(const std::wstring& p_strPath);
    void AddFile(const std::wstring& p_strPath);

    // Chooses and opens the recorder; throws std::runtime_error.
    void PrepareBurning();
    // Builds and writes the image; throws std::runtime_error.
    void Burn();
    // The recorder's drive root, empty when it has none.
    std::wstring GetDrivePath() const;
    // A copy of the progress text (under the burn lock).
    std::wstring GetMessage() const;
    // The format has a new text.
    void Update() override;
    // Asks the running write to stop (from any thread; nothing happens outside a write).
    void CancelWrite();

    const std::list<std::shared_ptr<CBaseObject>>& GetEntries() const { return m_entries; }

private:
    std::wstring GetRecorderUniqueId();
    std::shared_ptr<win::IStream> CreateMediaFileSystem();
    void CheckFitsOnMedia(const std::shared_ptr<win::IStream>& p_pImage);
    void SetMessage(const std::wstring& p_strMessage);
    void ThrowIfCanceled() const;

    std::list<std::shared_ptr<CBaseObject>> m_entries;
    std::wstring m_strVolumeName;
    std::wstring m_strTargetDrive;
    std::wstring m_strRecorderUniqueId;
    win::IMAPI_MEDIA_PHYSICAL_TYPE m_mediaType = win::IMAPI_MEDIA_TYPE_UNKNOWN;
    std::shared_ptr<CDiscRecorder> m_pRecorder;
    std::shared_ptr<win::IStream> m_pImageStream;
    std::shared_ptr<CDiscFormatData> m_pFormatData; // set under g_BurnMutex
    const std::atomic<bool>* m_pCancel = nullptr;
    std::wstring m_strMessage; // guarded by g_BurnMutex
};

} // namespace burn
