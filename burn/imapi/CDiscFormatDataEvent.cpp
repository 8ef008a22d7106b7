/*
 * Receives the progress events of a write and turns them into a text and a record of figures.
 * CreateEventSink joins the sink with an inner event object, and ConnectDiscFormatData registers
 * that object with the format. The inner object passes each event to OnUpdate, which stores the
 * figures, posts a message if a window is set and, for an action that has a text, stores the text
 * and notifies the observer. Text and record share m_mutex, as they may be read on another thread
 * than the one delivering events.
 */
#include "burn/imapi/CDiscFormatDataEvent.h"

#include "burn/imapi/WriteActionTexts.h"
#include "foundation/log/Log.h"
#include "foundation/util/PumpMessages.h"
#include "win/burn/imapi/DiscFormat2DataEventArgs.h"
#include "win/ui/MessageQueue.h"

namespace burn {

std::shared_ptr<CDiscFormatDataEvent> CDiscFormatDataEvent::CreateEventSink() {
    std::shared_ptr<CDiscFormatDataEvent> l_pSink(new CDiscFormatDataEvent);
    // Made second because it needs a shared pointer to the sink. It keeps a weak one: a strong one
    // would form a cycle, and the destructor that unadvises would never run.
    l_pSink->m_pEvents = std::make_shared<XFormatDataEvents>(l_pSink);
    return l_pSink;
}

CDiscFormatDataEvent::~CDiscFormatDataEvent() {
    // A cookie of 0 is taken to mean that no connection was made, so there is nothing to undo.
    if (m_dwCookie && m_pSource) m_pSource->Unadvise(m_dwCookie);
}

bool CDiscFormatDataEvent::ConnectDiscFormatData(
    const std::shared_ptr<win::DiscFormat2Data>& p_pFormat) {
    if (!p_pFormat) return false;
    m_pSource = p_pFormat;
    return win::SUCCEEDED(m_pSource->Advise(m_pEvents, &m_dwCookie));
}

std::wstring CDiscFormatDataEvent::GetCurrentAction() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strCurrentAction;
}

CDiscFormatDataEvent::ProgressRecord CDiscFormatDataEvent::GetLastRecord() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_lastRecord;
}

win::HRESULT
CDiscFormatDataEvent::XFormatDataEvents::Update(win::DiscFormat2Data* p_pObject,
                                                win::DiscFormat2DataEventArgs* p_pProgress) {
    // The lock keeps the sink alive until the event is handled, even if its last other owner lets
    // go meanwhile; once the sink is gone, events are answered with S_OK and dropped.
    std::shared_ptr<CDiscFormatDataEvent> l_pOwner = m_pOwner.lock();
    return l_pOwner ? l_pOwner->OnUpdate(p_pObject, p_pProgress) : win::S_OK;
}

win::HRESULT CDiscFormatDataEvent::OnUpdate(win::DiscFormat2Data*,
                                            win::DiscFormat2DataEventArgs* p_pProgress) {
    QV_LOG_MESSAGE(5, L"Start");
    PumpMessages();
    win::IMAPI_FORMAT2_DATA_WRITE_ACTION l_action;
    // An event without arguments or a readable action changes nothing and is still answered with
    // success.
    if (!p_pProgress || win::FAILED(p_pProgress->get_CurrentAction(&l_action))) return win::S_OK;

    // Elapsed, remaining, total time; start LBA, sector count, last read and written LBA;
    // total, used and free buffer.
    ProgressRecord l_record{};
    // Only figures that belong to the action are asked for, the others stay 0: writing fills all
    // ten, finalization the first three, any other action none.
    if (l_action == win::IMAPI_FORMAT2_DATA_WRITE_ACTION_WRITING_DATA ||
        l_action == win::IMAPI_FORMAT2_DATA_WRITE_ACTION_FINALIZATION) {
        p_pProgress->get_ElapsedTime(&l_record[0]);
        p_pProgress->get_RemainingTime(&l_record[1]);
        p_pProgress->get_TotalTime(&l_record[2]);
    }
    if (l_action == win::IMAPI_FORMAT2_DATA_WRITE_ACTION_WRITING_DATA) {
        p_pProgress->get_StartLba(&l_record[3]);
        p_pProgress->get_SectorCount(&l_record[4]);
        p_pProgress->get_LastReadLba(&l_record[5]);
        p_pProgress->get_LastWrittenLba(&l_record[6]);
        p_pProgress->get_TotalSystemBuffer(&l_record[7]);
        p_pProgress->get_UsedSystemBuffer(&l_record[8]);
        p_pProgress->get_FreeSystemBuffer(&l_record[9]);
    }
    {
        // The record is built outside the lock and stored in one step, so GetLastRecord cannot
        // return figures of two events mixed.
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_lastRecord = l_record;
    }
    // The message carries the action only: a pointer to this record would be gone before a
    // receiver could read it.
    if (m_hNotificationWnd)
        win::PostMessage(m_hNotificationWnd, kProgressMessage, static_cast<win::WPARAM>(l_action),
                         0);

    // By now this action has been recorded and posted; it leaves the text alone and does not reach
    // the observer.
    if (l_action == win::IMAPI_FORMAT2_DATA_WRITE_ACTION_VALIDATING_MEDIA) return win::S_OK;
    // An action the table does not know keeps the text of the last one.
    const wchar_t* l_pszText = WriteActionText(static_cast<long>(l_action));
    if (!l_pszText) return win::S_OK;
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_strCurrentAction = l_pszText;
    }
    QV_LOG_NAMED_VALUE(5, L"m_strCurrentAction", std::wstring(l_pszText));
    // Called with m_mutex free, since the observer calls GetCurrentAction from within its Update
    // and that takes the same mutex.
    Notify(l_pszText);
    return win::S_OK;
}

} // namespace burn
