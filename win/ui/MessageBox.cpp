/*
 * Passes each message box to one replaceable handler and supplies two handlers, one for the
 * console and one that follows a script. MessageBox copies the handler out of a mutex-guarded
 * slot, builds a request with nulls replaced, and turns the answer into the last error. Both
 * handlers take the buttons of a box from ButtonsOf, so its order decides the console numbering
 * and the fallback answers. A handler has to be installed before the first box, or MessageBox
 * fails.
 */
#include "win/ui/MessageBox.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/text/Encoding.h"

#include <iostream>
#include <string>
#include <unistd.h>

namespace win {

namespace {

// Allocated once and never freed, like the slot below, so a box shown while static objects are
// being destroyed still finds both. The slot is to be touched only with this mutex held.
std::mutex& HandlerMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
std::shared_ptr<MessageBoxHandler>& HandlerSlot() {
    static auto* s_p = new std::shared_ptr<MessageBoxHandler>;
    return *s_p;
}

} // namespace

int MessageBox(HWND p_hOwner, const wchar_t* p_pszText, const wchar_t* p_pszCaption, UINT p_uType) {
    std::shared_ptr<MessageBoxHandler> l_pHandler;
    {
        std::lock_guard<std::mutex> l_lock(HandlerMutex());
        // The copy keeps the handler alive through Show even if another thread replaces it
        // meanwhile. The lock ends before Show, so a handler may itself open a box or install
        // another handler without a deadlock.
        l_pHandler = HandlerSlot();
    }
    if (!l_pHandler) return Fail(ERROR_NOT_READY, 0);
    MessageBoxRequest l_request;
    l_request.hOwner = p_hOwner;
    l_request.strText = p_pszText ? p_pszText : L"";
    // Only a null caption becomes "Error"; an empty one stays empty.
    l_request.strCaption = p_pszCaption ? p_pszCaption : L"Error";
    l_request.uType = p_uType;
    int l_nAnswer = l_pHandler->Show(l_request);
    // Set after Show, so it replaces any error code the handler left behind.
    SetLastError(l_nAnswer ? ERROR_SUCCESS : ERROR_CANCELLED);
    return l_nAnswer;
}

std::shared_ptr<MessageBoxHandler>
SetMessageBoxHandler(std::shared_ptr<MessageBoxHandler> p_pHandler) {
    std::lock_guard<std::mutex> l_lock(HandlerMutex());
    // This reference keeps the old handler from being destroyed by the assignment while the mutex
    // is held.
    auto l_pOld = HandlerSlot();
    HandlerSlot() = std::move(p_pHandler);
    return l_pOld;
}

// Only the low four bits count: 0x124 (Yes/No, question icon, second button as default) masks to 4
// and gives Yes, No. The list is never empty, since MB_OK and unknown types give OK; callers index
// it and call front() on that basis.
std::vector<int> ButtonsOf(UINT p_uType) {
    switch (p_uType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int CancelAnswerOf(UINT p_uType) {
    switch (p_uType & MB_TYPEMASK) {
    case MB_OK:
        return IDOK; // Escape closes an OK box with IDOK
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    default:
        return 0; // Abort/Retry/Ignore and Yes/No have no cancel button
    }
}

std::wstring ButtonName(int p_nId) {
    switch (p_nId) {
    case IDOK:
        return L"OK";
    case IDCANCEL:
        return L"Cancel";
    case IDABORT:
        return L"Abort";
    case IDRETRY:
        return L"Retry";
    case IDIGNORE:
        return L"Ignore";
    case IDYES:
        return L"Yes";
    case IDNO:
        return L"No";
    case IDTRYAGAIN:
        return L"Try Again";
    case IDCONTINUE:
        return L"Continue";
    default:
        return L"?";
    }
}

int ConsoleMessageBoxHandler::Show(const MessageBoxRequest& p_request) {
    std::vector<int> l_buttons = ButtonsOf(p_request.uType);
    // MB_DEFBUTTON2 is 0x100, which shifts down to index 1. An index past the last button falls
    // back to the first.
    size_t l_nDefault = (p_request.uType & MB_DEFMASK) >> 8;
    if (l_nDefault >= l_buttons.size()) l_nDefault = 0;
    std::string l_strPrompt = "[" + text::WideToUtf8(p_request.strCaption) + "] " +
                              text::WideToUtf8(p_request.strText) + "\n";
    for (size_t l_i = 0; l_i < l_buttons.size(); ++l_i)
        l_strPrompt += "  " + std::to_string(l_i + 1) + ") " +
                       text::WideToUtf8(ButtonName(l_buttons[l_i])) +
                       (l_i == l_nDefault ? " (default)" : "") + "\n";
    std::cerr << l_strPrompt << std::flush;
    // When input is not a terminal the default is taken without reading, so piped data is left for
    // the rest of the program.
    if (!::isatty(STDIN_FILENO)) return l_buttons[l_nDefault];
    std::string l_strLine;
    if (!std::getline(std::cin, l_strLine) || l_strLine.empty()) return l_buttons[l_nDefault];
    // stoul throws on text without a number and on one too large; both end in the default, as does
    // a number outside the list. The printed numbers start at 1, hence the l_n - 1.
    try {
        size_t l_n = std::stoul(l_strLine);
        if (l_n >= 1 && l_n <= l_buttons.size()) return l_buttons[l_n - 1];
    } catch (...) {
    }
    return l_buttons[l_nDefault];
}

ScriptedMessageBoxHandler::ScriptedMessageBoxHandler(FailureCallback p_onFailure)
    : m_onFailure(std::move(p_onFailure)) {}

ScriptedMessageBoxHandler& ScriptedMessageBoxHandler::Expect(const std::wstring& p_strTextPart,
                                                             int p_nAnswer) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_expected.push_back({p_strTextPart, p_nAnswer});
    // Returning the object lets a script be written as a chain of calls.
    return *this;
}

int ScriptedMessageBoxHandler::Show(const MessageBoxRequest& p_request) {
    FailureCallback l_onFailure;
    std::wstring l_strWhat;
    int l_nAnswer = 0;
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        // Recorded before the match, so Shown also lists the unexpected boxes.
        m_shown.push_back(p_request);
        // Only the front expectation is compared. A box that does not match leaves it in place, so
        // a later box can still meet it.
        if (!m_expected.empty() &&
            (m_expected.front().strTextPart.empty() ||
             p_request.strText.find(m_expected.front().strTextPart) != std::wstring::npos)) {
            l_nAnswer = m_expected.front().nAnswer;
            m_expected.pop_front();
            return l_nAnswer;
        }
        l_strWhat =
            L"unexpected message box \"" + p_request.strCaption + L"\": " + p_request.strText;
        if (!m_expected.empty())
            l_strWhat += L" (expected one with \"" + m_expected.front().strTextPart + L"\")";
        // Copied here and called after the lock ends, so the callback may use Shown or Pending,
        // which take the same mutex.
        l_onFailure = m_onFailure;
    }
    if (l_onFailure) l_onFailure(l_strWhat);
    // A Yes/No box has no cancel answer, so it gets its first button, IDYES.
    l_nAnswer = CancelAnswerOf(p_request.uType);
    return l_nAnswer ? l_nAnswer : ButtonsOf(p_request.uType).front();
}

std::vector<MessageBoxRequest> ScriptedMessageBoxHandler::Shown() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_shown;
}

// Zero at the end of a test means that the whole script was used.
size_t ScriptedMessageBoxHandler::Pending() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_expected.size();
}

} // namespace win
