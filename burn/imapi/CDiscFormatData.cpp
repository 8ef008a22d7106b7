/*
 * Prepares a DiscFormat2Data for one recorder and writes an image stream with it, keeping a
 * readable text for a failed step. Initialize has to come before Burn, which returns false when no
 * format has been made. During the write the event sink calls Update, which copies the sink's text
 * into m_strMessage and notifies this object's own observer in turn. m_mutex guards the two texts
 * and is free again before each Notify, because the observer may read them back from within that
 * call.
 */
#include "burn/imapi/CDiscFormatData.h"

#include "burn/com/ObserverAttachment.h"
#include "burn/imapi/HResultText.h"
#include "foundation/log/Log.h"

namespace burn {

CDiscFormatData::~CDiscFormatData() {
    // Released ahead of the other members, so that the sink, if this was its last reference,
    // unadvises before the stream and the format are let go.
    m_pEventSink.reset();
}

// Hands back false so that a failing step can store its text and leave in one return statement.
bool CDiscFormatData::Fail(const std::wstring& p_strText) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_strErrorMsg = p_strText;
    return false;
}

std::wstring CDiscFormatData::GetErrorMessage() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strErrorMsg;
}

std::wstring CDiscFormatData::GetMessage() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strMessage;
}

bool CDiscFormatData::Initialize(CDiscRecorder* p_pDiscRecorder,
                                 const std::wstring& p_strClientName) {
    if (!p_pDiscRecorder)
        return Fail(L"Error - CDiscFormatData::Initialize - pDiscRecorder is NULL");
    m_hResult = win::DiscFormat2Data::Create(m_pDiscFormat);
    if (win::FAILED(m_hResult))
        return Fail(
            FormatHResult(L"Unable to Initialize IDiscFormat2Data - Error:0x%08x", m_hResult));
    // Starts as false, so a query that fails without setting it also ends as "Recorder not
    // supported".
    win::VARIANT_BOOL l_bSupported = win::VARIANT_FALSE;
    m_hResult =
        m_pDiscFormat->IsRecorderSupported(p_pDiscRecorder->GetInterface().get(), &l_bSupported);
    if (l_bSupported == win::VARIANT_FALSE) return Fail(L"Recorder not supported");
    m_hResult = m_pDiscFormat->put_Recorder(p_pDiscRecorder->GetInterface());
    if (win::FAILED(m_hResult))
        return Fail(
            FormatHResult(L"IDiscFormat2Data->put_Recorder Failed - Error:0x%08x", m_hResult));
    m_hResult = m_pDiscFormat->put_ClientName(p_strClientName);
    if (win::FAILED(m_hResult))
        return Fail(
            FormatHResult(L"IDiscFormat2Data->put_ClientName Failed - Error:0x%08x", m_hResult));
    m_hResult = m_pDiscFormat->get_SupportedMediaTypes(&m_supportedMediaTypes);
    if (win::FAILED(m_hResult))
        return Fail(FormatHResult(
            L"IDiscFormat2Data->get_SupportedMediaTypes Failed - Error:0x%08x", m_hResult));
    return true;
}

bool CDiscFormatData::Burn(std::shared_ptr<win::IStream> p_pDataStream) {
    if (!p_pDataStream || !m_pDiscFormat) return false;
    m_pDataStream = p_pDataStream;
    // Each write gets a new sink; an earlier one is released here and unadvises itself if nothing
    // else holds it.
    m_pEventSink = CDiscFormatDataEvent::CreateEventSink();
    if (!m_pEventSink) {
        Fail(L"Unable to create event sink");
        QV_LOG_ERROR(L"Unable to create event sink");
        return false;
    }
    if (!m_pEventSink->ConnectDiscFormatData(m_pDiscFormat)) {
        Fail(L"Unable to connect event sink with interface");
        QV_LOG_ERROR(L"Unable to connect event sink with interface");
        return false;
    }
    m_pDiscFormat->put_ForceMediaToBeClosed(m_bCloseMedia ? win::VARIANT_TRUE : win::VARIANT_FALSE);
    m_pEventSink->SetNotificationWindow(m_hNotificationWnd);
    win::HRESULT l_hResult;
    {
        // While attached, the sink holds this object and this object holds the sink; the end of
        // the block breaks that cycle, on failure too. shared_from_this requires that a shared_ptr
        // already owns this object.
        com::ObserverAttachment l_attachment(m_pEventSink, shared_from_this());
        QV_LOG_MESSAGE(5, L"Start Writing");
        l_hResult = m_pDiscFormat->Write(m_pDataStream);
        m_hResult = l_hResult;
        QV_LOG_NAMED_VALUE(5, L"hResult", l_hResult);
    }
    if (win::SUCCEEDED(l_hResult)) {
        Notify(GetMessage());
        return true;
    }
    std::wstring l_strError =
        FormatHResult(L"IDiscFormat2Data->Write Failed! Error:0x%08x", l_hResult);
    // What the writer knows of the failure (the file that could not be read, the disc that
    // is too small) goes on a second line.
    const std::wstring l_strDetail = m_pDiscFormat->LastWriteError();
    if (!l_strDetail.empty()) l_strError += L"\n" + l_strDetail;
    {
        // The failure goes into both texts because Notify does not pass its argument on: the
        // observer learns of it by reading GetMessage.
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_strErrorMsg = l_strError;
        m_strMessage = l_strError;
    }
    QV_LOG_ERROR(l_strError);
    Notify(l_strError);
    return false;
}

void CDiscFormatData::Update() {
    QV_LOG_MESSAGE(5, L"Start");
    if (m_pEventSink) {
        // Fetched before m_mutex is taken, so the sink's lock and this one are not held together.
        const std::wstring l_strMessage = m_pEventSink->GetCurrentAction();
        {
            std::lock_guard<std::mutex> l_lock(m_mutex);
            m_strMessage = l_strMessage;
        }
        QV_LOG_NAMED_VALUE(5, L"m_strMessage", l_strMessage);
    }
    Notify(GetMessage());
}

} // namespace burn
