#pragma once
// The event sink of a write: turns each progress event of the data-disc format into a text
// and tells its one observer (the format wrapper).

#include "burn/com/ObserverSubject.h"
#include "win/burn/imapi/DiscFormat2Data.h"
#include "win/burn/imapi/DiscFormat2DataEvents.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace burn {

class CDiscFormatDataEvent : public com::ObserverSubject,
                             public std::enable_shared_from_this<CDiscFormatDataEvent> {
public:
    // The message posted to the notification window for each event: the action as wParam.
    static constexpr win::UINT kProgressMessage = 0x8000 + 842;

    // The values of a progress event, in the order the record keeps them.
    using ProgressRecord = std::array<win::LONG, 10>;

    static std::shared_ptr<CDiscFormatDataEvent> CreateEventSink();
    ~CDiscFormatDataEvent() override;

    // Connects to the format's events; false when it cannot.
    bool ConnectDiscFormatData(const std::shared_ptr<win::DiscFormat2Data>& p_pFormat);
    void SetNotificationWindow(win::HWND p_hWnd) { m_hNotificationWnd = p_hWnd; }
    std::wstring GetCurrentAction() const;
    // The record of the last event (for its receivers and the tests).
    ProgressRecord GetLastRecord() const;

    // The handler of one event, on the thread that delivers it.
    win::HRESULT OnUpdate(win::DiscFormat2Data* p_pObject,
                          win::DiscFormat2DataEventArgs* p_pProgress);

    // The part that is connected to the format (DDiscFormat2DataEvents).
    class XFormatDataEvents : public win::DiscFormat2DataEvents {
    public:
        explicit XFormatDataEvents(std::weak_ptr<CDiscFormatDataEvent> p_pOwner)
            : m_pOwner(std::move(p_pOwner)) {}
        win::HRESULT Update(win::DiscFormat2Data* p_pObject,
                            win::DiscFormat2DataEventArgs* p_pProgress) override;

    private:
        std::weak_ptr<CDiscFormatDataEvent> m_pOwner;
    };

private:
    CDiscFormatDataEvent() = default;

    win::DWORD m_dwCookie = 0;
    std::shared_ptr<win::DiscFormat2Data> m_pSource;
    win::HWND m_hNotificationWnd = nullptr;
    std::shared_ptr<XFormatDataEvents> m_pEvents;
    mutable std::mutex m_mutex;
    std::wstring m_strCurrentAction;
    ProgressRecord m_lastRecord{};
};

} // namespace burn
