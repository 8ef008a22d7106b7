#pragma once
// The data-disc format (MsftDiscFormat2Data): writes an image stream onto the disc in its
// recorder and reports the write's progress to the connected event sinks.

#include "win/burn/DiscWriter.h"
#include "win/burn/imapi/DiscFormat2DataEvents.h"
#include "win/burn/imapi/DiscRecorder2.h"
#include "win/burn/imapi/ImapiTypes.h"
#include "win/com/Stream.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win {

class DiscFormat2Data {
public:
    static HRESULT Create(std::shared_ptr<DiscFormat2Data>& p_pFormat);

    // VARIANT_TRUE for a recorder that writes data discs (not a reader).
    HRESULT IsRecorderSupported(DiscRecorder2* p_pRecorder, VARIANT_BOOL* p_pbSupported);
    HRESULT IsCurrentMediaSupported(DiscRecorder2* p_pRecorder, VARIANT_BOOL* p_pbSupported);
    HRESULT put_Recorder(std::shared_ptr<DiscRecorder2> p_pRecorder);
    HRESULT put_ClientName(const std::wstring& p_strName);
    HRESULT get_SupportedMediaTypes(std::vector<IMAPI_MEDIA_PHYSICAL_TYPE>* p_pTypes);
    // The disc now in the drive; E_IMAPI_RECORDER_MEDIA_NO_MEDIA without one.
    HRESULT get_CurrentPhysicalMediaType(IMAPI_MEDIA_PHYSICAL_TYPE* p_pType);
    HRESULT get_MediaHeuristicallyBlank(VARIANT_BOOL* p_pbBlank);
    HRESULT get_FreeSectorsOnMedia(LONG* p_pnSectors);
    HRESULT get_TotalSectorsOnMedia(LONG* p_pnSectors);
    HRESULT put_ForceMediaToBeClosed(VARIANT_BOOL p_bClose);
    // Writes the stream; returns when the write has ended. The Update events arrive on this
    // thread while it runs.
    HRESULT Write(std::shared_ptr<IStream> p_pStream);
    // Asks a running write to stop (from any thread).
    HRESULT CancelWrite();

    // The connection point of DDiscFormat2DataEvents.
    HRESULT Advise(std::shared_ptr<DiscFormat2DataEvents> p_pSink, DWORD* p_pdwCookie);
    HRESULT Unadvise(DWORD p_dwCookie);

    // Ours: the text the writer gave for the last failure of Write.
    std::wstring LastWriteError() const;

private:
    DiscFormat2Data() = default;
    HRESULT CurrentMedia(burn::MediaInfo& p_media);
    void Fire(const burn::WriteProgress& p_progress);

    std::shared_ptr<DiscRecorder2> m_pRecorder;
    std::wstring m_strClientName;
    bool m_bClose = true;
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bWriting{false};
    mutable std::mutex m_mutex;
    std::map<DWORD, std::shared_ptr<DiscFormat2DataEvents>> m_sinks;
    DWORD m_dwNextCookie = 1;
    std::wstring m_strLastWriteError;
};

} // namespace win
