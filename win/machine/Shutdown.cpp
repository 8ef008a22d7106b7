/*
 * Keeps a shutdown request as one line of text in the machine root: ExitWindowsEx writes the
 * flags, PendingShutdown reads them back and ClearPendingShutdown removes them. The file is the
 * only state they share, so a request outlives the process that made it.
 */
#include "win/machine/Shutdown.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"
#include "win/security/Token.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace win {

namespace {

std::string RequestFile() {
    std::string l_strRoot = machine::Root();
    return l_strRoot.empty() ? std::string() : l_strRoot + "/shutdown.request";
}

} // namespace

BOOL ExitWindowsEx(UINT p_uFlags, DWORD) {
    // EWX_FORCE is not in the mask, so flags of 4 pass as a log-off without the privilege, while 6
    // (reboot with force) needs it.
    const UINT l_uKind = p_uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF);
    if (l_uKind && !token::IsPrivilegeEnabled(SE_SHUTDOWN_NAME))
        return Fail(ERROR_PRIVILEGE_NOT_HELD, FALSE);
    std::string l_strFile = RequestFile();
    if (l_strFile.empty()) return Fail(ERROR_NOT_READY, FALSE);
    std::ofstream l_out(l_strFile, std::ios::trunc);
    l_out << p_uFlags << "\n";
    if (!l_out) return Fail(ERROR_WRITE_FAULT, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace machine {

std::optional<UINT> PendingShutdown() {
    std::string l_strFile = RequestFile();
    if (l_strFile.empty()) return std::nullopt;
    std::ifstream l_in(l_strFile);
    UINT l_uFlags = 0;
    // A recorded log-off returns 0, which is not the same as nullopt.
    if (!(l_in >> l_uFlags)) return std::nullopt;
    return l_uFlags;
}

void ClearPendingShutdown() {
    std::string l_strFile = RequestFile();
    if (!l_strFile.empty()) std::remove(l_strFile.c_str());
}

} // namespace machine
} // namespace win
