/*
 * Writes an image stream to the disc in a chosen recorder and tells sinks how the write goes. A
 * recorder must be set with put_Recorder before the media getters or Write can work. Write runs on
 * the caller's thread: it passes options and image to burn::WriteImage, whose progress calls come
 * back through Fire to the sinks. CancelWrite can come from another thread and reaches the writer
 * through the atomic m_bCancel. The mutex guards the sinks, the cookie counter and the last error
 * text; the two atomics work without it.
 */
#include "win/burn/imapi/DiscFormat2Data.h"

#include "win/burn/imapi/DiscFormat2DataEventArgs.h"
#include "win/burn/imapi/FileSystemImageResult.h"
#include "win/burn/imapi/MediaTypes.h"
#include "win/core/Errors.h"
#include "win/machine/Machine.h"

namespace win {

namespace {

// Any stream as the image to write: its size from Stat, its bytes read in order.
class StreamImage : public burn::ImageSource {
public:
    // The size is asked once, here. If Stat fails, it stays 0 and the constructor reports nothing.
    explicit StreamImage(std::shared_ptr<IStream> p_pStream) : m_pStream(std::move(p_pStream)) {
        STATSTG l_stat;
        if (SUCCEEDED(m_pStream->Stat(&l_stat, STATFLAG_NONAME))) m_nSize = l_stat.cbSize;
    }
    ULONGLONG Size() override { return m_nSize; }
    // A short read is no error here: S_FALSE passes as ERROR_SUCCESS, and p_nRead tells how much
    // came. The count is passed on even when the stream fails.
    DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead, std::wstring& p_strError) override {
        ULONG l_nRead = 0;
        HRESULT l_hr = m_pStream->Read(p_pBuffer, p_nBytes, &l_nRead);
        p_nRead = l_nRead;
        if (FAILED(l_hr)) {
            p_strError = L"the image stream cannot be read";
            return ERROR_READ_FAULT;
        }
        return ERROR_SUCCESS;
    }

private:
    std::shared_ptr<IStream> m_pStream;
    ULONGLONG m_nSize = 0;
};

// Turns the writer's Win32 code into the IMAPI code that callers of Write expect. Codes without a
// case are wrapped: ERROR_READ_FAULT (30) becomes 0x8007001E.
HRESULT HResultOfWrite(DWORD p_dwError) {
    switch (p_dwError) {
    case ERROR_SUCCESS:
        return S_OK;
    case ERROR_NO_MEDIA_IN_DRIVE:
        return E_IMAPI_RECORDER_MEDIA_NO_MEDIA;
    case ERROR_NOT_SUPPORTED:
        return E_IMAPI_DF2DATA_MEDIA_IS_NOT_SUPPORTED;
    case ERROR_WRITE_PROTECT:
        return E_IMAPI_DF2DATA_MEDIA_NOT_BLANK;
    case ERROR_DISK_FULL:
        return E_IMAPI_DF2DATA_STREAM_TOO_LARGE_FOR_CURRENT_MEDIA;
    case ERROR_BUSY:
        return E_IMAPI_RECORDER_MEDIA_BUSY;
    case ERROR_CANCELLED:
        return E_IMAPI_REQUEST_CANCELLED;
    case ERROR_WRITE_FAULT:
        return E_IMAPI_RECORDER_INVALID_RESPONSE_FROM_DEVICE;
    default:
        return HRESULT_FROM_WIN32(p_dwError);
    }
}

} // namespace

HRESULT DiscFormat2Data::Create(std::shared_ptr<DiscFormat2Data>& p_pFormat) {
    if (!machine::IsAttached()) return REGDB_E_CLASSNOTREG;
    // The constructor is private, so std::make_shared could not call it.
    p_pFormat.reset(new DiscFormat2Data);
    return S_OK;
}

HRESULT DiscFormat2Data::IsRecorderSupported(DiscRecorder2* p_pRecorder,
                                             VARIANT_BOOL* p_pbSupported) {
    if (!p_pRecorder || !p_pbSupported) return E_POINTER;
    if (!p_pRecorder->IsInitialized()) return E_IMAPI_RECORDER_REQUIRED;
    *p_pbSupported = p_pRecorder->Info().bWriter ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Asks the drive about its present disc, then compares that kind with the ones the recorder
// writes. The recorder is the one passed in, so this works before put_Recorder. E_FAIL means that
// the media query itself failed.
HRESULT DiscFormat2Data::IsCurrentMediaSupported(DiscRecorder2* p_pRecorder,
                                                 VARIANT_BOOL* p_pbSupported) {
    if (!p_pRecorder || !p_pbSupported) return E_POINTER;
    if (!p_pRecorder->IsInitialized()) return E_IMAPI_RECORDER_REQUIRED;
    burn::MediaInfo l_media;
    if (burn::GetMediaInfo(p_pRecorder->Info().cLetter, l_media)) return E_FAIL;
    *p_pbSupported = p_pRecorder->Info().Writes(l_media.kind) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The checks come before the assignment, so a refused recorder leaves the former one in place.
// Write and the media getters rely on them: a stored recorder is initialised and can write.
HRESULT DiscFormat2Data::put_Recorder(std::shared_ptr<DiscRecorder2> p_pRecorder) {
    if (!p_pRecorder) return E_POINTER;
    if (!p_pRecorder->IsInitialized()) return E_IMAPI_RECORDER_REQUIRED;
    if (!p_pRecorder->Info().bWriter) return E_IMAPI_DF2DATA_RECORDER_NOT_SUPPORTED;
    m_pRecorder = std::move(p_pRecorder);
    return S_OK;
}

HRESULT DiscFormat2Data::put_ClientName(const std::wstring& p_strName) {
    if (p_strName.empty()) return E_INVALIDARG;
    m_strClientName = p_strName;
    return S_OK;
}

HRESULT DiscFormat2Data::get_SupportedMediaTypes(std::vector<IMAPI_MEDIA_PHYSICAL_TYPE>* p_pTypes) {
    if (!p_pTypes) return E_POINTER;
    if (!m_pRecorder) return E_IMAPI_RECORDER_REQUIRED;
    // The caller's old contents go only after the checks, so a failed call leaves the vector as it
    // was.
    p_pTypes->clear();
    for (burn::MediaKind l_kind : m_pRecorder->Info().writableKinds)
        p_pTypes->push_back(ImapiMediaType(l_kind));
    return S_OK;
}

// Shared first step of the media getters. Nothing is kept between calls, so each getter asks the
// drive again. A failed query gives E_FAIL, and an answer without a disc gives
// E_IMAPI_RECORDER_MEDIA_NO_MEDIA.
HRESULT DiscFormat2Data::CurrentMedia(burn::MediaInfo& p_media) {
    if (!m_pRecorder) return E_IMAPI_RECORDER_REQUIRED;
    if (burn::GetMediaInfo(m_pRecorder->Info().cLetter, p_media)) return E_FAIL;
    if (!p_media.HasDisc()) return E_IMAPI_RECORDER_MEDIA_NO_MEDIA;
    return S_OK;
}

HRESULT DiscFormat2Data::get_CurrentPhysicalMediaType(IMAPI_MEDIA_PHYSICAL_TYPE* p_pType) {
    if (!p_pType) return E_POINTER;
    burn::MediaInfo l_media;
    HRESULT l_hr = CurrentMedia(l_media);
    if (FAILED(l_hr)) return l_hr;
    *p_pType = ImapiMediaType(l_media.kind);
    return S_OK;
}

HRESULT DiscFormat2Data::get_MediaHeuristicallyBlank(VARIANT_BOOL* p_pbBlank) {
    if (!p_pbBlank) return E_POINTER;
    burn::MediaInfo l_media;
    HRESULT l_hr = CurrentMedia(l_media);
    if (FAILED(l_hr)) return l_hr;
    *p_pbBlank = l_media.bBlank ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Counts whole sectors and drops the rest: 5000 free bytes at 2048 bytes a sector give 2.
HRESULT DiscFormat2Data::get_FreeSectorsOnMedia(LONG* p_pnSectors) {
    if (!p_pnSectors) return E_POINTER;
    burn::MediaInfo l_media;
    HRESULT l_hr = CurrentMedia(l_media);
    if (FAILED(l_hr)) return l_hr;
    *p_pnSectors = static_cast<LONG>(l_media.FreeBytes() / burn::kSectorBytes);
    return S_OK;
}

HRESULT DiscFormat2Data::get_TotalSectorsOnMedia(LONG* p_pnSectors) {
    if (!p_pnSectors) return E_POINTER;
    burn::MediaInfo l_media;
    HRESULT l_hr = CurrentMedia(l_media);
    if (FAILED(l_hr)) return l_hr;
    *p_pnSectors = static_cast<LONG>(l_media.nCapacityBytes / burn::kSectorBytes);
    return S_OK;
}

// Takes effect at the next Write, which copies the setting into its options as it starts.
HRESULT DiscFormat2Data::put_ForceMediaToBeClosed(VARIANT_BOOL p_bClose) {
    m_bClose = p_bClose != VARIANT_FALSE;
    return S_OK;
}

// Runs inside Write, on its thread, for each progress report. Sinks are called in the order of
// their cookies, and what Update returns is ignored.
void DiscFormat2Data::Fire(const burn::WriteProgress& p_progress) {
    std::vector<std::shared_ptr<DiscFormat2DataEvents>> l_sinks;
    {
        // The sinks are copied under the lock and called outside it. A sink may thus call Advise
        // or Unadvise from Update without a deadlock, and the copied pointers keep it alive until
        // the round ends. A sink removed during the round can still get that one call.
        std::lock_guard<std::mutex> l_lock(m_mutex);
        for (const auto& l_entry : m_sinks) l_sinks.push_back(l_entry.second);
    }
    DiscFormat2DataEventArgs l_args(p_progress);
    for (const auto& l_pSink : l_sinks) l_pSink->Update(this, &l_args);
}

HRESULT DiscFormat2Data::Write(std::shared_ptr<IStream> p_pStream) {
    if (!p_pStream) return E_POINTER;
    if (!m_pRecorder) return E_IMAPI_RECORDER_REQUIRED;
    // Test and set are one step, so of two threads that call Write together just one goes on. A
    // sink that calls Write from Update gets this error too.
    if (m_bWriting.exchange(true)) return E_IMAPI_DF2DATA_WRITE_IN_PROGRESS;
    // Clears a cancel left from an earlier write, which would otherwise stop this one.
    m_bCancel = false;
    burn::WriteOptions l_options;
    l_options.bCloseMedia = m_bClose;
    // The writer gets the address of the flag, not its value, so a later CancelWrite is seen while
    // the write runs.
    l_options.pCancel = &m_bCancel;
    l_options.onProgress = [this](const burn::WriteProgress& p_progress) { Fire(p_progress); };
    std::wstring l_strError;
    DWORD l_dw;
    // A stream made by FileSystemImageResult gives up the image behind it, which keeps the
    // writer's own error text. Other streams go through StreamImage, where a failed read has one
    // fixed text.
    if (auto* l_pResult = dynamic_cast<ImageResultStream*>(p_pStream.get())) {
        l_dw = burn::WriteImage(m_pRecorder->Info().cLetter, *l_pResult->Image(), l_options,
                                l_strError);
    } else {
        StreamImage l_image(p_pStream);
        l_dw = burn::WriteImage(m_pRecorder->Info().cLetter, l_image, l_options, l_strError);
    }
    {
        // LastWriteError may be called from another thread. The text is replaced after a
        // successful write too, but calls that return before reaching the writer leave it alone.
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_strLastWriteError = l_strError;
    }
    // Cleared last, so a new write cannot begin before this one has stored its error text.
    m_bWriting = false;
    return HResultOfWrite(l_dw);
}

// Only raises the flag and returns at once; the write's own result comes from Write. S_FALSE means
// that no write was running.
HRESULT DiscFormat2Data::CancelWrite() {
    if (!m_bWriting) return S_FALSE;
    m_bCancel = true;
    return S_OK;
}

// Cookies count up from 1 and are not reused after Unadvise, so an old cookie does not hit a newer
// sink.
HRESULT DiscFormat2Data::Advise(std::shared_ptr<DiscFormat2DataEvents> p_pSink,
                                DWORD* p_pdwCookie) {
    if (!p_pSink || !p_pdwCookie) return E_POINTER;
    std::lock_guard<std::mutex> l_lock(m_mutex);
    *p_pdwCookie = m_dwNextCookie++;
    m_sinks[*p_pdwCookie] = std::move(p_pSink);
    return S_OK;
}

HRESULT DiscFormat2Data::Unadvise(DWORD p_dwCookie) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_sinks.erase(p_dwCookie) ? S_OK : E_INVALIDARG;
}

std::wstring DiscFormat2Data::LastWriteError() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strLastWriteError;
}

} // namespace win
