#include "foundation/treecopier/ErrorText.h"

#include "win/core/Errors.h"

namespace qvfile {

namespace {

struct Text {
    unsigned long dwCode;
    const wchar_t* psz;
};

const Text kTexts[] = {
    {win::ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
    {win::ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
    {win::ERROR_ACCESS_DENIED, L"Access is denied."},
    {win::ERROR_NOT_READY, L"The device is not ready."},
    {win::ERROR_SHARING_VIOLATION,
     L"The process cannot access the file because it is being used by another process."},
    {win::ERROR_WRITE_PROTECT, L"The media is write protected."},
    {win::ERROR_HANDLE_DISK_FULL, L"The disk is full."},
    {win::ERROR_DISK_FULL, L"There is not enough space on the disk."},
    {win::ERROR_BAD_NETPATH, L"The network path was not found."},
    {win::ERROR_BAD_NET_NAME, L"The network name cannot be found."},
    {win::ERROR_FILE_EXISTS, L"The file exists."},
    {win::ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
    {win::ERROR_INVALID_NAME,
     L"The filename, directory name, or volume label syntax is incorrect."},
    {win::ERROR_DIRECTORY, L"The directory name is invalid."},
    {win::ERROR_NOT_SUPPORTED, L"The request is not supported."},
    {win::ERROR_OPERATION_ABORTED, L"The I/O operation has been aborted."},
    {win::ERROR_CANCELLED, L"The operation was canceled by the user."},
    {win::ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
    {win::WSAETIMEDOUT,
     L"A connection attempt failed because the connected party did not properly respond after "
     L"a period of time."},
    {win::WSAECONNREFUSED,
     L"No connection could be made because the target machine actively refused it."},
    {win::WSAEHOSTUNREACH, L"A socket operation was attempted to an unreachable host."},
    {win::ERROR_INTERNET_TIMEOUT, L"The operation timed out."},
    {win::ERROR_INTERNET_EXTENDED_ERROR, L"The server returned extended information."},
    {win::ERROR_INTERNET_INVALID_URL, L"The URL is invalid."},
    {win::ERROR_INTERNET_LOGIN_FAILURE,
     L"The request to connect and log on to an FTP server failed."},
    {win::ERROR_INTERNET_OPERATION_CANCELLED, L"The operation was canceled."},
    {win::ERROR_INTERNET_CANNOT_CONNECT, L"The attempt to connect to the server failed."},
    {win::ERROR_INTERNET_CONNECTION_ABORTED,
     L"The connection with the server has been terminated."},
    {win::ERROR_INTERNET_CONNECTION_RESET, L"The connection with the server has been reset."},
};

} // namespace

std::wstring ErrorText(unsigned long p_dwCode) {
    for (const auto& l_t : kTexts)
        if (l_t.dwCode == p_dwCode)
            return std::wstring(l_t.psz) + L" (" + std::to_wstring(p_dwCode) + L")";
    return L"Error " + std::to_wstring(p_dwCode) + L".";
}

} // namespace qvfile
