#include "foundation/error/QVErrorInteractive.h"

#include "foundation/error/ApplicationTitle.h"
#include "foundation/error/ContinueCancelPrompt.h"
#include "foundation/error/Unattended.h"
#include "foundation/log/Log.h"
#include "win/ui/MessageBox.h"

QVErrorInteractive::QVErrorInteractive(const std::wstring& p_strMessage, win::UINT p_uType)
    : QVErrorInteractive(p_strMessage, L"Error", p_uType) {}

QVErrorInteractive::QVErrorInteractive(const std::wstring& p_strMessage,
                                       const std::wstring& p_strCaption, win::UINT p_uType)
    : m_strMessage(p_strMessage), m_strCaption(p_strCaption), m_uType(p_uType) {}

QVErrorInteractive::QVErrorInteractive(const QVErrorInteractive& p_other)
    : m_strMessage(p_other.m_strMessage), m_strCaption(p_other.m_strCaption),
      m_uType(p_other.m_uType) {}

QVErrorInteractive::~QVErrorInteractive() {
    try {
        Log();
    } catch (...) {
    }
}

int QVErrorInteractive::CancelAnswer(win::UINT p_uType) {
    switch (p_uType & win::MB_TYPEMASK) {
    case win::MB_CANCELTRYCONTINUE:
        return kCancelAnswer; // the continue/cancel question's Cancel
    case win::MB_YESNO:
        return win::IDNO;
    case win::MB_ABORTRETRYIGNORE:
        return win::IDABORT;
    default: {
        int l_nCancel = win::CancelAnswerOf(p_uType);
        return l_nCancel ? l_nCancel : win::IDCANCEL;
    }
    }
}

int QVErrorInteractive::Show() const {
    try {
        if (g_bUnattended) return g_nUnattendedAnswer;
        if ((m_uType & win::MB_TYPEMASK) == win::MB_CANCELTRYCONTINUE) {
            ContinueCancelPrompt l_prompt = GetContinueCancelPrompt();
            if (l_prompt) return l_prompt(m_strMessage);
            // Without the dialog, a plain box of the same buttons asks the same question.
            int l_nAnswer = win::MessageBox(nullptr, m_strMessage.c_str(),
                                            GetApplicationTitle().c_str(), m_uType);
            return l_nAnswer == win::IDCONTINUE ? kContinueAnswer : kCancelAnswer;
        }
        int l_nAnswer =
            win::MessageBox(nullptr, m_strMessage.c_str(), GetApplicationTitle().c_str(), m_uType);
        return l_nAnswer ? l_nAnswer : CancelAnswer(m_uType);
    } catch (...) {
        return CancelAnswer(m_uType);
    }
}

void QVErrorInteractive::Log() const {
    QV_LOG_ERROR(m_strMessage);
}
