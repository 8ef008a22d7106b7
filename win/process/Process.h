#pragma once
// Processes. An emulated program is a host executable stored at its Windows path in the
// machine root: a script with a "#!" line (run by the interpreter that line names, so that a
// copied file needs no execute bit) or a host binary. It runs as a real child process in a
// process group of its own, with its working folder mapped to the host and the emulated
// environment, and its command line cut into arguments as a Windows program would cut it.
//
// Scripts: a program whose extension machine.ini [ScriptHosts] names (".vbs=/bin/sh") runs
// through that host interpreter with the script's host path; so does a script that the
// Windows Script Host (WScript.exe, CScript.exe) is asked to run. An extension without a host
// fails with ERROR_NO_ASSOCIATION.
//
// Exit codes: a Windows code has 32 bits (an installer's 1603 or 3010), a host exit status 8.
// A program gives its full code by writing it in decimal to descriptor 3 (the environment's
// QUOVANE_EXIT_CODE_FD names it) before it ends, e.g. "echo 3010 >&3; exit 0"; without such a
// code its exit status is its exit code.

#include "win/core/Types.h"

namespace win {

constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

struct SECURITY_ATTRIBUTES {
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    void* lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    const wchar_t* lpDesktop = nullptr;
    const wchar_t* lpTitle = nullptr;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    HANDLE hStdInput = nullptr;
    HANDLE hStdOutput = nullptr;
    HANDLE hStdError = nullptr;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

// Starts the program. Without p_pszApplicationName the program is the first element of the
// command line: up to the closing quote when quoted, else up to the first blank (so an
// unquoted "C:\Program Files\x.exe" names "C:\Program"). A name without extension gets ".exe".
// p_pEnvironment, when given, is a block of "NAME=value" texts, each NUL-terminated, ending
// with an empty one (wide characters, CREATE_UNICODE_ENVIRONMENT). The process handle and the
// thread handle both become signalled when the program ends; close both.
// Errors: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no such program), ERROR_DIRECTORY (the
// working folder), ERROR_ACCESS_DENIED (a folder, or a binary the host may not run),
// ERROR_BAD_EXE_FORMAT (neither a script nor a host binary), ERROR_NO_ASSOCIATION (a script
// without a host), ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED (standard handles given).
BOOL CreateProcess(const wchar_t* p_pszApplicationName, wchar_t* p_pszCommandLine,
                   SECURITY_ATTRIBUTES* p_pProcessAttributes,
                   SECURITY_ATTRIBUTES* p_pThreadAttributes, BOOL p_bInheritHandles,
                   DWORD p_dwCreationFlags, void* p_pEnvironment,
                   const wchar_t* p_pszCurrentDirectory, STARTUPINFO* p_pStartupInfo,
                   PROCESS_INFORMATION* p_pProcessInformation);

// Ends the program and everything it started that still runs in its process group, so that
// nothing a script or a setup program started runs on. The program's exit code becomes
// p_uExitCode. A program that had already ended: FALSE with ERROR_ACCESS_DENIED, and nothing
// is ended.
BOOL TerminateProcess(HANDLE p_hProcess, UINT p_uExitCode);

// STILL_ACTIVE while the program runs; then its exit status (a program ended by a host signal
// other than through TerminateProcess: 128 + the signal's number).
BOOL GetExitCodeProcess(HANDLE p_hProcess, DWORD* p_pdwExitCode);

DWORD GetProcessId(HANDLE p_hProcess);

} // namespace win
