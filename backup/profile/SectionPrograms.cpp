// The programs a section runs around its save and restore, and the adaptation of the restored
// data to the running machine in import mode.

#include "backup/profile/QVMachineDataSection.h"

#include "foundation/log/Log.h"
#include "foundation/process/GExecute.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "machineconfig/QVMachineConfig.h"
#include "win/process/CommandLine.h"

#include <atomic>

namespace {

// Shared by the whole process and atomic, so SetProgramTimeout may run on one thread while
// ExecProgram reads the value on another. 600 holds until the first call of the setter.
std::atomic<int> g_nProgramTimeout{600};

bool IsBlank(wchar_t p_c) {
    return p_c == L' ' || p_c == L'\t';
}

// Text of nothing but blanks gives "". Blanks inside stay: "  a b " becomes "a b".
std::wstring TrimBlanks(const std::wstring& p_str) {
    size_t l_nFirst = p_str.find_first_not_of(L" \t");
    if (l_nFirst == std::wstring::npos) return std::wstring();
    return p_str.substr(l_nFirst, p_str.find_last_not_of(L" \t") - l_nFirst + 1);
}

} // namespace

void QVMachineDataSection::SetProgramTimeout(int p_nSeconds) {
    g_nProgramTimeout = p_nSeconds;
}

// Cuts a line into program and arguments by asking the disk. For "C:\Tools\run /s" the first blank
// is at 12, so "C:\Tools\run" is tried, then the same with ".exe"; if that one is a file, it
// becomes the program and "/s" the arguments.
void QVMachineDataSection::SplitProgramLine(const std::wstring& p_strLine,
                                            std::wstring& p_strProgram,
                                            std::wstring& p_strArguments) {
    const std::wstring l_strLine = TrimBlanks(p_strLine);
    // A leading quote already marks where the program ends, so no files are probed. The trim above
    // makes this test work for indented lines too.
    if (l_strLine.empty() || l_strLine.front() == L'"') {
        win::cmdline::SplitProgram(l_strLine, p_strProgram, p_strArguments);
        return;
    }
    // Unquoted: the shortest text before a blank that names a file, as Windows tries
    // "C:\Program.exe" before "C:\Program Files\x.exe".
    for (size_t l_nPos = 0; l_nPos <= l_strLine.size(); ++l_nPos) {
        // The end of the line counts as a cut as well, hence the <= in the loop: a path with
        // blanks and no arguments is tried whole, as the last candidate.
        if (l_nPos < l_strLine.size() && !IsBlank(l_strLine[l_nPos])) continue;
        const std::wstring l_strCandidate = l_strLine.substr(0, l_nPos);
        std::wstring l_strFound;
        if (IsFile(l_strCandidate))
            l_strFound = l_strCandidate;
        else if (IsFile(l_strCandidate + L".exe"))
            l_strFound = l_strCandidate + L".exe";
        if (l_strFound.empty()) continue;
        p_strProgram = l_strFound;
        p_strArguments = l_nPos < l_strLine.size() ? TrimBlanks(l_strLine.substr(l_nPos)) : L"";
        return;
    }
    // No cut names a file, for instance when only a bare program name is given: the general
    // splitter decides, so the caller still gets a result.
    win::cmdline::SplitProgram(l_strLine, p_strProgram, p_strArguments);
}

// Returns only when the program no longer runs. A failure is logged and not reported to the
// caller, so the save or restore goes on.
void QVMachineDataSection::ExecProgram(const std::wstring& p_strText) {
    if (p_strText.empty()) return;
    std::wstring l_strProgram, l_strArguments;
    SplitProgramLine(p_strText, l_strProgram, l_strArguments);
    activity::GExecute l_Execute;
    l_Execute.SetProgram(l_strProgram);
    l_Execute.SetArguments(l_strArguments);
    l_Execute.SetTimeout(g_nProgramTimeout);
    l_Execute.Run();
    // IsRunning waits up to 100 ms itself.
    while (l_Execute.IsRunning()) PumpMessages();
    QV_LOG_NAMED_VALUE(0, L"l_Execute.ErrorOccured()", l_Execute.ErrorOccured());
    if (l_Execute.ErrorOccured())
        QV_LOG_ERROR(L"Section program failed (" + std::to_wstring(l_Execute.GetErrorCode()) +
                     L"): " + p_strText);
}

// Never throws. False from the number check means nothing was changed; false after an exception
// can leave the earlier of the three adaptations done, as nothing here takes them back.
bool QVMachineDataSection::AdaptToMachine(const std::wstring& p_strBackupFolder) const {
    try {
        QVMachineConfig l_local;
        l_local.ScanLocalSystem();
        QVMachineConfig l_backup;
        l_backup.ReadFromBackup(p_strBackupFolder);
        // Without both sets of numbers the finders would name objects of no machine.
        if (l_local.GetMachineNumbers().GetCount() == 0 ||
            l_backup.GetMachineNumbers().GetCount() == 0) {
            // When both sides lack numbers, the text names this PC.
            QV_LOG_ERROR(L"Import mode: no machine numbers " +
                         std::wstring(l_local.GetMachineNumbers().GetCount() ? L"in the backup "
                                                                             : L"on this PC ") +
                         p_strBackupFolder + L": nothing adapted");
            return false;
        }
        l_local.AdaptFileNames(l_backup);
        l_local.AdaptIniEntries(l_backup);
        l_local.AdaptDBaseEntries(l_backup);
        return true;
    } catch (...) {
        QV_LOG_ERROR(L"Import mode: adapting the data of " + p_strBackupFolder + L" failed");
        return false;
    }
}
