/*
 * Puts a burner's question to the user, or returns the caller's answer when the program runs
 * unattended; the button's name is used only for the log.
 */
#include "burn/BurnQuestion.h"

#include "foundation/error/Unattended.h"
#include "foundation/log/Log.h"
#include "win/ui/MessageBox.h"

namespace burn {

namespace {

std::wstring ButtonName(int p_nAnswer) {
    switch (p_nAnswer) {
    case win::IDOK:
        return L"OK";
    case win::IDCANCEL:
        return L"Cancel";
    case win::IDABORT:
        return L"Abort";
    case win::IDRETRY:
        return L"Retry";
    case win::IDIGNORE:
        return L"Ignore";
    case win::IDYES:
        return L"Yes";
    case win::IDNO:
        return L"No";
    // Any other value is logged as its number.
    default:
        return std::to_wstring(p_nAnswer);
    }
}

} // namespace

int AskUser(const std::wstring& p_strText, win::UINT p_uType, int p_nUnattended) {
    if (g_bUnattended) {
        QV_LOG_MESSAGE(0, L"Unattended, answered " + ButtonName(p_nUnattended) + L": " + p_strText);
        return p_nUnattended;
    }
    // A box that cannot be shown returns 0, which is no button, so callers must handle an answer
    // they did not offer.
    return win::MessageBox(nullptr, p_strText.c_str(), L"Quovane Error", p_uType);
}

} // namespace burn
