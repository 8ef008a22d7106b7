#pragma once
// Message boxes. Every box of the program goes through win::MessageBox, which hands it to the
// installed handler: the dialogs' own one, a console one for command-line runs, or a script of
// expected boxes and answers in tests.

#include "win/core/Types.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// The box as its handler sees it.
struct MessageBoxRequest {
    HWND hOwner = nullptr;
    std::wstring strText;
    std::wstring strCaption;
    UINT uType = MB_OK;
};

class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    // The button id the user chose; 0 when the box could not be shown.
    virtual int Show(const MessageBoxRequest& p_request) = 0;
};

// Shows the box through the installed handler; 0 (with ERROR_NOT_READY) when there is none.
int MessageBox(HWND p_hOwner, const wchar_t* p_pszText, const wchar_t* p_pszCaption, UINT p_uType);

// Installs the process's handler (null removes it) and returns the previous one.
std::shared_ptr<MessageBoxHandler>
SetMessageBoxHandler(std::shared_ptr<MessageBoxHandler> p_pHandler);

// The buttons of a box type, in their order, and the answer Escape gives (the cancel button,
// or 0 when the box has none).
std::vector<int> ButtonsOf(UINT p_uType);
int CancelAnswerOf(UINT p_uType);
std::wstring ButtonName(int p_nId);

// A console box for command-line runs: prints caption, text and buttons to the standard error
// stream and reads the choice from standard input; without input it takes the default button.
class ConsoleMessageBoxHandler : public MessageBoxHandler {
public:
    int Show(const MessageBoxRequest& p_request) override;
};

// Answers boxes from a script of expectations, in order: each expectation names a piece of the
// text it expects and the button to press. A box the script does not expect is reported to the
// failure callback (a test fails on it) and answered with the box's cancel answer.
class ScriptedMessageBoxHandler : public MessageBoxHandler {
public:
    using FailureCallback = std::function<void(const std::wstring& p_strWhat)>;
    explicit ScriptedMessageBoxHandler(FailureCallback p_onFailure);

    // Expects a box whose text holds p_strTextPart (empty: any text), answered with p_nAnswer.
    ScriptedMessageBoxHandler& Expect(const std::wstring& p_strTextPart, int p_nAnswer);
    int Show(const MessageBoxRequest& p_request) override;

    // Every box shown so far, in order.
    std::vector<MessageBoxRequest> Shown() const;
    // The expectations not yet met.
    size_t Pending() const;

private:
    struct Expectation {
        std::wstring strTextPart;
        int nAnswer;
    };
    mutable std::mutex m_mutex;
    FailureCallback m_onFailure;
    std::deque<Expectation> m_expected;
    std::vector<MessageBoxRequest> m_shown;
};

} // namespace win
