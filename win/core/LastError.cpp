/*
 * Keeps the last Win32 error separately for each thread and translates errno values into Win32
 * codes. The translation only returns the code; a caller that wants it as the last error must pass
 * it to SetLastError.
 */
#include "win/core/LastError.h"

#include "win/core/Errors.h"

#include <cerrno>

namespace win {

namespace {
thread_local DWORD t_dwLastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_dwLastError;
}

void SetLastError(DWORD p_dwError) {
    t_dwLastError = p_dwError;
}

DWORD Win32FromErrno(int p_nErrno) {
    switch (p_nErrno) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Windows answers access denied when a folder is opened as if it were a file, so EISDIR joins
    // the permission errors.
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
        return ERROR_BUSY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case EIO:
        return ERROR_GEN_FAILURE;
    // An errno without a case still becomes an error, never ERROR_SUCCESS, so an unknown failure
    // is not taken for success.
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace win
