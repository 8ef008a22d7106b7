#include "foundation/util/SystemUtil.h"

#include "foundation/log/Log.h"
#include "win/core/Errors.h"
#include "win/core/FormatMessage.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/machine/Shutdown.h"
#include "win/process/Threads.h"
#include "win/security/Token.h"

std::wstring FormatSystemError(win::DWORD p_dwError) {
    wchar_t l_sz[1024] = {};
    win::DWORD l_n = win::FormatMessage(
        win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, p_dwError,
        win::MAKELANGID(win::LANG_NEUTRAL, win::SUBLANG_DEFAULT), l_sz, 1024, nullptr);
    return std::wstring(l_sz, l_n);
}

bool RebootSystem(win::UINT p_uFlags) {
    win::HANDLE l_hToken = nullptr;
    if (!win::OpenProcessToken(win::GetCurrentProcess(),
                               win::TOKEN_ADJUST_PRIVILEGES | win::TOKEN_QUERY, &l_hToken)) {
        QV_LOG_ERROR(L"Reboot: cannot open the process token: " +
                     FormatSystemError(win::GetLastError()));
        return false;
    }
    win::TOKEN_PRIVILEGES l_privileges;
    l_privileges.PrivilegeCount = 1;
    l_privileges.Privileges[0].Attributes = win::SE_PRIVILEGE_ENABLED;
    bool l_bEnabled =
        win::LookupPrivilegeValue(nullptr, win::SE_SHUTDOWN_NAME,
                                  &l_privileges.Privileges[0].Luid) &&
        win::AdjustTokenPrivileges(l_hToken, win::FALSE, &l_privileges, 0, nullptr, nullptr) &&
        win::GetLastError() == win::ERROR_SUCCESS;
    win::DWORD l_dwError = win::GetLastError();
    win::CloseHandle(l_hToken);
    if (!l_bEnabled) {
        QV_LOG_ERROR(L"Reboot: the shutdown privilege is not held: " +
                     FormatSystemError(l_dwError));
        return false;
    }
    if (!win::ExitWindowsEx(p_uFlags, 0)) {
        QV_LOG_ERROR(L"Reboot refused: " + FormatSystemError(win::GetLastError()));
        return false;
    }
    return true;
}
