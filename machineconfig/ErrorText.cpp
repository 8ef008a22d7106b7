/*
 * Turns a Win32 code into log text without the message's trailing line ends; a code with no
 * message gives just "error 5".
 */
#include "machineconfig/ErrorText.h"

#include "foundation/util/SystemUtil.h"

namespace cfg {

std::wstring Win32ErrorText(win::DWORD p_dwError) {
    std::wstring l_strText = FormatSystemError(p_dwError);
    while (!l_strText.empty() && (l_strText.back() == L'\n' || l_strText.back() == L'\r'))
        l_strText.pop_back();
    std::wstring l_str = L"error " + std::to_wstring(p_dwError);
    return l_strText.empty() ? l_str : l_str + L" (" + l_strText + L")";
}

} // namespace cfg
