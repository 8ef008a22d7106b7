#pragma once
// The data-disc format as the IMAPI2 burner uses it: set up for a recorder, then one write of
// an image stream, whose progress texts it passes on to its one observer.

#include "burn/com/ObserverInterface.h"
#include "burn/com/ObserverSubject.h"
#include "burn/imapi/CDiscFormatDataEvent.h"
#include "burn/imapi/CDiscRecorder.h"
#include "win/burn/imapi/DiscFormat2Data.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace burn {

class CDiscFormatData : public com::ObserverSubject,
                        public com::ObserverInterface,
                        public std::enable_shared_from_this<CDiscFormatData> {
public:
    ~CDiscFormatData() override;

    // False with the error message set when the format cannot serve the recorder.
    bool Initialize(CDiscRecorder* p_pDiscRecorder, const std::wstring& p_strClientName);
    // Writes the stream; false with the error message set (it is also the progress text).
    bool Burn(std::shared_ptr<win::IStream> p_pDataStream);
    // The sink has a new text.
    void Update() override;

    const std::shared_ptr<win::DiscFormat2Data>& GetInterface() const { return m_pDiscFormat; }
    std::wstring GetErrorMessage() const;
    std::wstring GetMessage() const;
    win::HRESULT GetHResult() const { return m_hResult; }
    void SetCloseMedia(bool p_bClose) { m_bCloseMedia = p_bClose; }
    // The window the sink posts its progress messages to; none by default, as a worker thread
    // has no main window.
    void SetNotificationWindow(win::HWND p_hWnd) { m_hNotificationWnd = p_hWnd; }

private:
    bool Fail(const std::wstring& p_strText);

    std::shared_ptr<win::DiscFormat2Data> m_pDiscFormat;
    std::vector<win::IMAPI_MEDIA_PHYSICAL_TYPE> m_supportedMediaTypes;
    win::HRESULT m_hResult = win::S_OK;
    mutable std::mutex m_mutex; // the texts are written on the event thread, read anywhere
    std::wstring m_strErrorMsg;
    std::wstring m_strMessage;
    bool m_bCloseMedia = true;
    std::shared_ptr<CDiscFormatDataEvent> m_pEventSink;
    std::shared_ptr<win::IStream> m_pDataStream;
    win::HWND m_hNotificationWnd = nullptr;
};

} // namespace burn
