/*
 * Starts host programs behind the Win32 process calls and answers questions about them by handle.
 * CreateProcess splits the command line, lets Resolve turn the program into a host executable with
 * its leading arguments, adds working folder and environment, and passes it all to Spawn. The
 * child becomes a HostProcess behind a process handle, with a ProcessThread that shares it behind
 * the thread handle. The other calls find that HostProcess again through ProcessOf. Everything
 * that can be refused is checked before Spawn, so those failures leave no child behind.
 */
#include "win/process/Process.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/machine/Environment.h"
#include "win/machine/Machine.h"
#include "win/machine/PathMap.h"
#include "win/process/CommandLine.h"
#include "win/process/HostProcess.h"
#include "win/process/ScriptHosts.h"
#include "win/process/Spawn.h"
#include "win/process/Threads.h"
#include "win/text/Encoding.h"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace win {

namespace {

// The first thread of a child: signalled with the process, as it ends with it here.
class ProcessThread : public WaitableObject {
public:
    explicit ProcessThread(std::shared_ptr<proc::HostProcess> p_pProcess)
        : m_pProcess(std::move(p_pProcess)) {}
    bool WaitSignalled(DWORD p_nMs) override { return m_pProcess->WaitSignalled(p_nMs); }

private:
    // Shared ownership: the process object lives on while only the thread handle is open, so waits
    // on that handle keep working after the process handle is closed.
    std::shared_ptr<proc::HostProcess> m_pProcess;
};

// The host program to start and what goes before the arguments of the command line.
struct Resolved {
    std::string strExecutable;
    std::vector<std::string> argvHead;
};

// Tests for the four bytes that open an ELF file; a file shorter than that, or one that cannot be
// read, is no host binary.
bool IsHostBinary(const std::string& p_strHostPath) {
    std::ifstream l_in(p_strHostPath, std::ios::binary);
    char l_magic[4] = {};
    return l_in.read(l_magic, 4) && l_magic[0] == 0x7f && l_magic[1] == 'E' && l_magic[2] == 'L' &&
           l_magic[3] == 'F';
}

// The interpreter a "#!" line names, with its one optional argument (as the host kernel
// reads it); empty when the file does not start with "#!".
std::vector<std::string> ShebangOf(const std::string& p_strHostPath) {
    std::ifstream l_in(p_strHostPath, std::ios::binary);
    std::string l_strLine;
    // A line shorter than two characters simply compares unequal, so an empty file needs no check
    // of its own.
    if (!l_in || !std::getline(l_in, l_strLine) || l_strLine.compare(0, 2, "#!") != 0) return {};
    // A script with Windows line ends would otherwise carry the carriage return into the
    // interpreter's name or its argument.
    if (!l_strLine.empty() && l_strLine.back() == '\r') l_strLine.pop_back();
    size_t l_nStart = l_strLine.find_first_not_of(" \t", 2);
    if (l_nStart == std::string::npos) return {};
    size_t l_nEnd = l_strLine.find_first_of(" \t", l_nStart);
    std::vector<std::string> l_result{l_strLine.substr(l_nStart, l_nEnd - l_nStart)};
    if (l_nEnd != std::string::npos) {
        size_t l_nArg = l_strLine.find_first_not_of(" \t", l_nEnd);
        if (l_nArg != std::string::npos) {
            size_t l_nArgEnd = l_strLine.find_last_not_of(" \t");
            // All that follows the interpreter is one argument, inner blanks included:
            // "#!/usr/bin/env tool -x" gives "/usr/bin/env" and "tool -x". Blanks at the end of
            // the line are cut off.
            l_result.push_back(l_strLine.substr(l_nArg, l_nArgEnd - l_nArg + 1));
        }
    }
    return l_result;
}

// Maps an existing file of the machine; a Win32 code when there is none.
DWORD MapExistingFile(const std::wstring& p_strPath, std::string& p_strHost) {
    path::Mapped l_mapped;
    DWORD l_dwError = path::Map(p_strPath, l_mapped);
    if (l_dwError != ERROR_SUCCESS) return l_dwError;
    // As on Windows, the caller learns whether just the file is missing or already the folder that
    // should hold it.
    if (!l_mapped.bExists)
        return l_mapped.bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    // A folder cannot be run. p_strHost is written only on success, so callers must look at the
    // code first.
    if (l_mapped.bIsDirectory) return ERROR_ACCESS_DENIED;
    p_strHost = l_mapped.strHost;
    return ERROR_SUCCESS;
}

// How a script file runs: through the host that machine.ini names for its extension.
DWORD ResolveScript(const std::string& p_strScriptHost, const std::wstring& p_strExtension,
                    Resolved& p_out) {
    auto l_host = proc::ScriptHostFor(p_strExtension);
    if (!l_host) return ERROR_NO_ASSOCIATION;
    p_out.strExecutable = (*l_host)[0];
    // The host's own words come first and the script's path after them; CreateProcess then appends
    // the arguments of the command line.
    p_out.argvHead = *l_host;
    p_out.argvHead.push_back(p_strScriptHost);
    return ERROR_SUCCESS;
}

// A name without an extension gets ".exe", so "tool" is looked up as "tool.exe". A name that ends
// in a separator is a folder and stays as it is.
std::wstring WithDefaultExtension(const std::wstring& p_strProgram) {
    if (proc::ExtensionOf(p_strProgram).empty() && !p_strProgram.empty() &&
        p_strProgram.back() != L'\\' && p_strProgram.back() != L'/')
        return p_strProgram + L".exe";
    return p_strProgram;
}

// Resolves the program; p_args are the arguments after the program, and lose the script's
// own path when the Windows Script Host is asked to run a script.
DWORD Resolve(const std::wstring& p_strProgram, std::vector<std::wstring>& p_args,
              Resolved& p_out) {
    std::wstring l_strProgram = WithDefaultExtension(p_strProgram);
    std::string l_strHost;
    DWORD l_dwError = MapExistingFile(l_strProgram, l_strHost);
    // Taken only when the mapping failed, so a file that the machine really has at this path wins
    // over the built-in script host.
    if (l_dwError != ERROR_SUCCESS && proc::IsWindowsScriptHost(l_strProgram)) {
        // The script host is part of Windows: its options start with "//", then the script.
        size_t l_n = 0;
        while (l_n < p_args.size() && p_args[l_n].compare(0, 2, L"//") == 0) ++l_n;
        // Only options, or nothing at all, were given: there is no script to run.
        if (l_n == p_args.size()) return ERROR_INVALID_PARAMETER;
        std::wstring l_strScript = p_args[l_n];
        std::string l_strScriptHost;
        l_dwError = MapExistingFile(l_strScript, l_strScriptHost);
        if (l_dwError != ERROR_SUCCESS) return l_dwError;
        // Drops the options and the script, which ResolveScript puts into argvHead itself. With
        // "//B", "job.js", "x" the script is at index 1, two elements go, and "x" is left for the
        // script.
        p_args.erase(p_args.begin(), p_args.begin() + static_cast<long>(l_n) + 1);
        return ResolveScript(l_strScriptHost, proc::ExtensionOf(l_strScript), p_out);
    }
    if (l_dwError != ERROR_SUCCESS) return l_dwError;
    std::wstring l_strExtension = proc::ExtensionOf(l_strProgram);
    // The extension decides before the content does: a file whose extension has a script host goes
    // there even if it starts with "#!".
    if (proc::ScriptHostFor(l_strExtension)) return ResolveScript(l_strHost, l_strExtension, p_out);
    auto l_shebang = ShebangOf(l_strHost);
    if (!l_shebang.empty()) {
        p_out.strExecutable = l_shebang[0];
        p_out.argvHead = l_shebang;
        // The interpreter gets the script's host path, since it opens the file itself and knows
        // nothing of the machine's paths.
        p_out.argvHead.push_back(l_strHost);
        return ERROR_SUCCESS;
    }
    // A file that is no script and has no "#!" line must be a host binary. Others, such as a
    // Windows PE image, cannot run here.
    if (!IsHostBinary(l_strHost)) return ERROR_BAD_EXE_FORMAT;
    p_out.strExecutable = l_strHost;
    p_out.argvHead = {l_strHost};
    return ERROR_SUCCESS;
}

// Null means the emulated current folder. Whatever is wrong with the folder, be it unmappable,
// missing or a file, the caller gets ERROR_DIRECTORY.
DWORD WorkingFolder(const wchar_t* p_pszCurrentDirectory, std::string& p_strHost) {
    std::wstring l_strPath =
        p_pszCurrentDirectory ? std::wstring(p_pszCurrentDirectory) : path::CurrentDirectory();
    path::Mapped l_mapped;
    if (path::Map(l_strPath, l_mapped) != ERROR_SUCCESS || !l_mapped.bExists ||
        !l_mapped.bIsDirectory)
        return ERROR_DIRECTORY;
    p_strHost = l_mapped.strHost;
    return ERROR_SUCCESS;
}

// The child's environment: the emulated one (or the block given), except that PATH stays the
// host's, so that a script finds the host's tools, QUOVANE_MACHINE names the root, so that a
// program of our own attaches to the same machine, and QUOVANE_EXIT_CODE_FD the descriptor of
// its full exit code.
std::vector<std::string> Environment(const void* p_pEnvironment) {
    std::vector<std::pair<std::wstring, std::wstring>> l_vars;
    if (p_pEnvironment) {
        // The block is a row of zero-terminated "name=value" texts that an empty text ends, so the
        // caller must supply that final zero.
        for (const wchar_t* l_p = static_cast<const wchar_t*>(p_pEnvironment); *l_p;) {
            std::wstring l_strEntry(l_p);
            l_p += l_strEntry.size() + 1;
            // The search starts at 1 because per-drive entries begin with an equals sign:
            // "=C:=C:\dir" is cut into "=C:" and "C:\dir". An entry without a separator is
            // dropped.
            size_t l_nEq = l_strEntry.find(L'=', 1);
            if (l_nEq == std::wstring::npos) continue;
            l_vars.emplace_back(l_strEntry.substr(0, l_nEq), l_strEntry.substr(l_nEq + 1));
        }
    } else {
        l_vars = env::All();
    }
    std::vector<std::string> l_result;
    for (const auto& l_var : l_vars) {
        if (l_var.first.empty() || l_var.first[0] == L'=') continue; // per-drive folders
        // These three are added below with values of our own. Leaving them in would give the child
        // two entries of one name; the comparison ignores case, so "Path" is caught too.
        if (text::EqualNoCase(l_var.first, L"PATH") ||
            text::EqualNoCase(l_var.first, L"QUOVANE_MACHINE") ||
            text::EqualNoCase(l_var.first, text::Utf8ToWide(proc::kExitCodeFdVariable)))
            continue;
        l_result.push_back(text::WideToUtf8(l_var.first) + "=" + text::WideToUtf8(l_var.second));
    }
    const char* l_pszPath = std::getenv("PATH");
    // The fallback keeps the standard tools within reach when this process has no PATH itself.
    l_result.push_back(std::string("PATH=") + (l_pszPath ? l_pszPath : "/usr/bin:/bin"));
    l_result.push_back("QUOVANE_MACHINE=" + machine::Root());
    l_result.push_back(std::string(proc::kExitCodeFdVariable) + "=" +
                       std::to_string(proc::kExitCodeFd));
    return l_result;
}

// The caller holds a share of the object while it works, so a CloseHandle in another thread cannot
// destroy it halfway. An empty result is reported as ERROR_INVALID_HANDLE.
std::shared_ptr<proc::HostProcess> ProcessOf(HANDLE p_hProcess) {
    return LookupHandleAs<proc::HostProcess>(p_hProcess);
}

} // namespace

// The application name, when given, decides what runs, but the first element of the command line
// is dropped all the same: with "C:\t\run.exe" and the line "run a b" the arguments are "a" and
// "b". The child's first argument is the resolved host path or interpreter, not the word from the
// line.
BOOL CreateProcess(const wchar_t* p_pszApplicationName, wchar_t* p_pszCommandLine,
                   SECURITY_ATTRIBUTES* p_pProcessAttributes,
                   SECURITY_ATTRIBUTES* p_pThreadAttributes, BOOL p_bInheritHandles,
                   DWORD p_dwCreationFlags, void* p_pEnvironment,
                   const wchar_t* p_pszCurrentDirectory, STARTUPINFO* p_pStartupInfo,
                   PROCESS_INFORMATION* p_pProcessInformation) {
    if (!p_pProcessInformation || !p_pStartupInfo) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!p_pszApplicationName && (!p_pszCommandLine || !*p_pszCommandLine))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!machine::IsAttached()) return Fail(ERROR_NOT_READY, FALSE);
    // Handles of the emulation are not host descriptors: a child cannot be given them.
    if ((p_pStartupInfo->dwFlags & STARTF_USESTDHANDLES) &&
        (p_pStartupInfo->hStdInput || p_pStartupInfo->hStdOutput || p_pStartupInfo->hStdError))
        return Fail(ERROR_NOT_SUPPORTED, FALSE);
    // The block is read as wide characters, so one that is not flagged as Unicode is refused
    // instead of misread.
    if (p_pEnvironment && !(p_dwCreationFlags & CREATE_UNICODE_ENVIRONMENT))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // Each start is used to collect children that ended after their handles were closed.
    proc::ReapOrphans();

    std::wstring l_strCommandLine =
        p_pszCommandLine ? std::wstring(p_pszCommandLine) : cmdline::Quote(p_pszApplicationName);
    std::vector<std::wstring> l_args = cmdline::Split(l_strCommandLine);
    std::wstring l_strProgram;
    if (p_pszApplicationName) {
        l_strProgram = p_pszApplicationName;
    } else if (!l_args.empty()) {
        l_strProgram = l_args[0];
    }
    // An empty command line beside an application name leaves no elements, and erasing from an
    // empty vector is undefined.
    if (!l_args.empty()) l_args.erase(l_args.begin());
    if (l_strProgram.empty()) return Fail(ERROR_FILE_NOT_FOUND, FALSE);

    Resolved l_resolved;
    // Has to come before the arguments are copied to the request, because it may remove the script
    // host's options and the script from l_args.
    DWORD l_dwError = Resolve(l_strProgram, l_args, l_resolved);
    if (l_dwError != ERROR_SUCCESS) return Fail(l_dwError, FALSE);
    proc::SpawnRequest l_request;
    l_dwError = WorkingFolder(p_pszCurrentDirectory, l_request.strWorkingFolder);
    if (l_dwError != ERROR_SUCCESS) return Fail(l_dwError, FALSE);
    l_request.strExecutable = l_resolved.strExecutable;
    l_request.argv = l_resolved.argvHead;
    for (const auto& l_strArg : l_args) l_request.argv.push_back(text::WideToUtf8(l_strArg));
    l_request.environ = Environment(p_pEnvironment);

    pid_t l_pid = 0;
    int l_fdPid = -1;
    int l_fdExitCode = -1;
    l_dwError = proc::Spawn(l_request, l_pid, l_fdPid, l_fdExitCode);
    if (l_dwError != ERROR_SUCCESS) return Fail(l_dwError, FALSE);
    // The object takes over both descriptors here and closes them in its destructor. The host pid
    // serves as the Windows process id.
    auto l_pProcess = std::make_shared<proc::HostProcess>(l_pid, l_fdPid, l_fdExitCode,
                                                          static_cast<DWORD>(l_pid));
    p_pProcessInformation->hProcess = RegisterHandle(l_pProcess);
    // The thread handle is an object of its own, so the caller has to close both handles before
    // the process object goes away.
    p_pProcessInformation->hThread = RegisterHandle(std::make_shared<ProcessThread>(l_pProcess));
    p_pProcessInformation->dwProcessId = l_pProcess->Id();
    p_pProcessInformation->dwThreadId = NewThreadId();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Returns once the kill is sent, without waiting for the end, so GetExitCodeProcess may still
// report STILL_ACTIVE right afterwards. A program that had already ended keeps its code and gives
// ERROR_ACCESS_DENIED.
BOOL TerminateProcess(HANDLE p_hProcess, UINT p_uExitCode) {
    auto l_pProcess = ProcessOf(p_hProcess);
    if (!l_pProcess) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!l_pProcess->Terminate(p_uExitCode)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Asking also reaps a child that has ended. A program whose own code equals STILL_ACTIVE looks as
// if it were running; a wait with time-out 0 tells the two apart.
BOOL GetExitCodeProcess(HANDLE p_hProcess, DWORD* p_pdwExitCode) {
    auto l_pProcess = ProcessOf(p_hProcess);
    if (!l_pProcess) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!p_pdwExitCode) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *p_pdwExitCode = l_pProcess->ExitCode().value_or(STILL_ACTIVE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// 0 stands for failure. On success the last error is left as it was.
DWORD GetProcessId(HANDLE p_hProcess) {
    auto l_pProcess = ProcessOf(p_hProcess);
    if (!l_pProcess) return Fail(ERROR_INVALID_HANDLE, DWORD(0));
    return l_pProcess->Id();
}

} // namespace win
