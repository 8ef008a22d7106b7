/*
 * Turns a Win32 error code into its English system text in the caller's buffer. FormatMessage
 * checks the flags, looks the code up in a fixed table, adds CR LF and copies the result if it
 * fits with its NUL. Each failure answers 0 and leaves the buffer untouched, with the reason as
 * the last error. Success also sets the last error, to ERROR_SUCCESS, so a caller that still needs
 * the code it is describing must have saved it before the call.
 */
#include "win/core/FormatMessage.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"

#include <map>
#include <string>

namespace win {

namespace {

// The table is built on the first call and is const from then on, so threads can look codes up at
// the same time without a lock. Its keys are plain Win32 codes: 5 finds a text, but the same error
// as an HRESULT, 0x80070005, does not. Entries are written without a line end, because
// FormatMessage adds it; one placed here would appear twice. If a code were listed twice, the map
// would keep the first text.
const std::map<DWORD, const wchar_t*>& Messages() {
    static const std::map<DWORD, const wchar_t*> s_messages = {
        {ERROR_SUCCESS, L"The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, L"Incorrect function."},
        {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, L"The system cannot open the file."},
        {ERROR_ACCESS_DENIED, L"Access is denied."},
        {ERROR_INVALID_HANDLE, L"The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, L"Not enough storage is available to process this command."},
        {ERROR_INVALID_DATA, L"The data is invalid."},
        {ERROR_OUTOFMEMORY, L"Not enough storage is available to complete this operation."},
        {ERROR_INVALID_DRIVE, L"The system cannot find the drive specified."},
        {ERROR_NOT_SAME_DEVICE, L"The system cannot move the file to a different disk drive."},
        {ERROR_NO_MORE_FILES, L"There are no more files."},
        {ERROR_WRITE_PROTECT, L"The media is write protected."},
        {ERROR_NOT_READY, L"The device is not ready."},
        {ERROR_WRITE_FAULT, L"The system cannot write to the specified device."},
        {ERROR_READ_FAULT, L"The system cannot read from the specified device."},
        {ERROR_GEN_FAILURE, L"A device attached to the system is not functioning."},
        {ERROR_SHARING_VIOLATION,
         L"The process cannot access the file because it is being used by another process."},
        {ERROR_HANDLE_DISK_FULL, L"The disk is full."},
        {ERROR_NOT_SUPPORTED, L"The request is not supported."},
        {ERROR_BAD_NETPATH, L"The network path was not found."},
        {ERROR_NETWORK_ACCESS_DENIED, L"Network access is denied."},
        {ERROR_BAD_NET_NAME, L"The network name cannot be found."},
        {ERROR_FILE_EXISTS, L"The file exists."},
        {ERROR_INVALID_PASSWORD, L"The specified network password is not correct."},
        {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
        {ERROR_DISK_FULL, L"There is not enough space on the disk."},
        {ERROR_CALL_NOT_IMPLEMENTED, L"This function is not supported on this system."},
        {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
        {ERROR_FILE_TOO_LARGE, L"The file size exceeds the limit allowed and cannot be saved."},
        {ERROR_INVALID_NAME, L"The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_MOD_NOT_FOUND, L"The specified module could not be found."},
        {ERROR_DIR_NOT_EMPTY, L"The directory is not empty."},
        {ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
        {ERROR_ENVVAR_NOT_FOUND,
         L"The system could not find the environment option that was entered."},
        {ERROR_MORE_DATA, L"More data is available."},
        {WAIT_TIMEOUT, L"The wait operation timed out."},
        {ERROR_NO_MORE_ITEMS, L"No more data is available."},
        {ERROR_DIRECTORY, L"The directory name is invalid."},
        {ERROR_OPERATION_ABORTED, L"The I/O operation has been aborted because of either a thread "
                                  L"exit or an application request."},
        {ERROR_BADKEY, L"The configuration registry key is invalid."},
        {ERROR_CANTOPEN, L"The configuration registry key could not be opened."},
        {ERROR_CANTREAD, L"The configuration registry key could not be read."},
        {ERROR_CANTWRITE, L"The configuration registry key could not be written."},
        {ERROR_SERVICE_DOES_NOT_EXIST,
         L"The specified service does not exist as an installed service."},
        {ERROR_NO_MEDIA_IN_DRIVE, L"No media in drive."},
        {ERROR_CANCELLED, L"The operation was canceled by the user."},
        {ERROR_NOT_ALL_ASSIGNED,
         L"Not all privileges or groups referenced are assigned to the caller."},
        {ERROR_NO_SUCH_PRIVILEGE, L"A specified privilege does not exist."},
        {ERROR_PRIVILEGE_NOT_HELD, L"A required privilege is not held by the client."},
        {ERROR_NO_SUCH_USER, L"The specified account does not exist."},
        {ERROR_LOGON_FAILURE, L"The user name or password is incorrect."},
        {ERROR_NONE_MAPPED, L"No mapping between account names and security IDs was done."},
        {ERROR_INVALID_LEVEL, L"The system call level is not correct."},
        {ERROR_NO_TOKEN, L"An attempt was made to reference a token that does not exist."},
        {ERROR_UNKNOWN_REVISION, L"The revision level is unknown."},
        {ERROR_NO_IMPERSONATION_TOKEN,
         L"An attempt has been made to operate on an impersonation token by a thread that is "
         L"not currently impersonating a client."},
        {ERROR_PASSWORD_EXPIRED, L"The specified account password has expired."},
        {ERROR_ACCOUNT_DISABLED, L"This user can't sign in because this account is currently "
                                 L"disabled."},
        {ERROR_INVALID_ACL, L"The access control list (ACL) structure is invalid."},
        {ERROR_INVALID_SID, L"The security ID structure is invalid."},
        {ERROR_INVALID_SECURITY_DESCR, L"The security descriptor structure is invalid."},
        {ERROR_ALLOTTED_SPACE_EXCEEDED,
         L"No more memory is available for security information updates."},
        {ERROR_BAD_IMPERSONATION_LEVEL, L"Either a required impersonation level was not "
                                        L"provided, or the provided impersonation level is "
                                        L"invalid."},
        {ERROR_SPECIAL_ACCOUNT, L"Cannot perform this operation on built-in accounts."},
        {ERROR_NO_SUCH_ALIAS, L"The specified local group does not exist."},
        {ERROR_MEMBER_IN_ALIAS, L"The specified account name is already a member of the group."},
        {ERROR_ALIAS_EXISTS, L"The specified local group already exists."},
        {ERROR_NO_SUCH_MEMBER, L"A new member could not be added to or removed from the local "
                               L"group because the member does not exist."},
        {ERROR_INVALID_MEMBER, L"A new member could not be added to a local group because the "
                               L"member has the wrong account type."},
        {ERROR_TIMEOUT, L"This operation returned because the timeout period expired."},
    };
    return s_messages;
}

} // namespace

// The unnamed parameters are the source, the language and the arguments. They have no effect: the
// text is the same for every language asked for, and nothing is inserted into it. p_nSize counts
// characters of wchar_t, not bytes.
DWORD FormatMessage(DWORD p_dwFlags, const void*, DWORD p_dwMessageId, DWORD, wchar_t* p_pBuffer,
                    DWORD p_nSize, va_list*) {
    // Allocation is refused because with that flag p_pBuffer would be the address of a pointer to
    // fill in, not a buffer, and copying text there would overwrite the caller's memory. Other
    // flags, such as FORMAT_MESSAGE_IGNORE_INSERTS, are accepted and change nothing.
    if (!(p_dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (p_dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) ||
        !p_pBuffer)
        return Fail(ERROR_INVALID_PARAMETER, DWORD(0));
    // ERROR_SUCCESS has an entry, so code 0 gives a text as well and is no sign of a missing
    // error.
    auto l_it = Messages().find(p_dwMessageId);
    if (l_it == Messages().end()) return Fail(ERROR_MR_MID_NOT_FOUND, DWORD(0));
    std::wstring l_str = std::wstring(l_it->second) + L"\r\n";
    // The extra 1 is for the NUL. "Access is denied." has 17 characters and 19 with CR LF, so it
    // needs a p_nSize of at least 20; with 19 the call fails and no shortened text is written. A
    // size of 0 fails here too.
    if (l_str.size() + 1 > p_nSize) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD(0));
    l_str.copy(p_pBuffer, l_str.size());
    // std::wstring::copy writes no terminator, so it is added here, in the place the size check
    // kept free.
    p_pBuffer[l_str.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    // The count includes CR LF but not the NUL, 19 in the example above. It is at least 2 on
    // success, so 0 can only mean failure. A caller that shows the text within a line has to cut
    // off the last two characters itself.
    return static_cast<DWORD>(l_str.size());
}

} // namespace win
