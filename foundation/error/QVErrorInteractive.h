#pragma once
// An error meant for the user: a message and a message-box type. Shown as a message box (or
// as the continue/cancel question), answered by default when the program runs unattended,
// and written to the log when it is destroyed.

#include "win/core/Types.h"

#include <string>

class QVErrorInteractive {
public:
    QVErrorInteractive(const std::wstring& p_strMessage, win::UINT p_uType);
    QVErrorInteractive(const std::wstring& p_strMessage, const std::wstring& p_strCaption,
                       win::UINT p_uType);
    QVErrorInteractive(const QVErrorInteractive& p_other);
    QVErrorInteractive& operator=(const QVErrorInteractive& p_other) = default;
    virtual ~QVErrorInteractive();

    // Presents the error and returns the answer: g_nUnattendedAnswer while unattended; 6 or 7
    // from the continue/cancel question; else the pressed button. When nothing can be shown,
    // the cancel answer of the button set, so that no caller takes it for consent.
    int Show() const;
    // Writes the message as an error line.
    void Log() const;

    const std::wstring& GetMessage() const { return m_strMessage; }
    const std::wstring& GetCaption() const { return m_strCaption; }
    win::UINT GetType() const { return m_uType; }

    // The answer that stands for "cancel" in a box of the given type.
    static int CancelAnswer(win::UINT p_uType);

private:
    std::wstring m_strMessage;
    std::wstring m_strCaption;
    win::UINT m_uType;
};
