// show DIR: the machine's identity (the computer name it runs under, the one its next boot
// gives it, the Computer.dat record), the display mode, drives with their free space, and the files
// on them.

#include "tools/quovane-machine/Commands.h"

#include "machineconfig/QVComputerDat.h"
#include "win/Windows.h"
#include "win/ui/Display.h"

#include <cstdio>
#include <iostream>

namespace qvmachine {

namespace {

// Any result without a case of its own, such as a letter with no root folder, falls to "unknown".
const char* TypeName(win::UINT p_nType) {
    switch (p_nType) {
    case win::DRIVE_REMOVABLE:
        return "removable";
    case win::DRIVE_FIXED:
        return "fixed";
    case win::DRIVE_REMOTE:
        return "remote";
    case win::DRIVE_CDROM:
        return "CD-ROM";
    case win::DRIVE_RAMDISK:
        return "RAM disk";
    default:
        return "unknown";
    }
}

// Picks the unit by size, in steps of 1024 and with the bounds included: 1048576 gives "1.0 MB",
// 1572864 gives "1.5 MB", while 1048575 is still printed as "1048575 bytes". There is no KB step.
std::string Size(win::ULONGLONG p_n) {
    char l_sz[64];
    if (p_n >= 1024ULL * 1024 * 1024)
        std::snprintf(l_sz, sizeof l_sz, "%.1f GB", p_n / (1024.0 * 1024 * 1024));
    else if (p_n >= 1024ULL * 1024)
        std::snprintf(l_sz, sizeof l_sz, "%.1f MB", p_n / (1024.0 * 1024));
    else
        std::snprintf(l_sz, sizeof l_sz, "%llu bytes", static_cast<unsigned long long>(p_n));
    return l_sz;
}

// Lists the tree through the emulated file calls, as the program sees it.
void ListTree(const std::wstring& p_strDir, int p_nDepth, int& p_nBudget) {
    win::WIN32_FIND_DATAW l_data;
    // The pattern is made by plain appending, so p_strDir must end in a backslash, as both callers
    // see to: "C:\" becomes "C:\*".
    win::HANDLE l_h = win::FindFirstFile((p_strDir + L"*").c_str(), &l_data);
    // No search was opened, so there is no handle to close; a drive that cannot be listed simply
    // prints no names.
    if (l_h == win::INVALID_HANDLE_VALUE) return;
    do {
        std::wstring l_name = l_data.cFileName;
        // In a do-while, continue goes on to the condition, so FindNextFile still moves ahead.
        // Without this skip, "." would make the listing descend into the same folder again and
        // again. The two names do not count against the budget.
        if (l_name == L"." || l_name == L"..") continue;
        // The budget is one counter shared by reference with all deeper levels. Starting at 200,
        // it lets 200 names through and the 201st prints "..." instead. It stays at or below zero
        // afterwards, so an outer level that still has an entry also prints one "..." at its own
        // indent. Leaving by break still reaches FindClose.
        if (p_nBudget-- <= 0) {
            std::cout << std::string(2 * p_nDepth + 4, ' ') << "...\n";
            break;
        }
        const bool l_bDir = (l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The high half is widened before the shift, or its bits would be lost: high 1 and low 0
        // give 4294967296, shown as "4.0 GB".
        win::ULONGLONG l_nSize =
            (static_cast<win::ULONGLONG>(l_data.nFileSizeHigh) << 32) | l_data.nFileSizeLow;
        std::cout << std::string(2 * p_nDepth + 4, ' ') << win::text::WideToUtf8(l_name)
                  << (l_bDir ? "\\" : "  (" + Size(l_nSize) + ")") << "\n";
        // The search of this level stays open during the descent, so one handle is held per level
        // of depth.
        if (l_bDir) ListTree(p_strDir + l_name + L"\\", p_nDepth + 1, p_nBudget);
    } while (win::FindNextFile(l_h, &l_data));
    win::FindClose(l_h);
}

// C:\Computer.dat decoded, when the machine has one.
void ShowComputerDat() {
    const std::wstring l_strFile = QVComputerDat::GetFileName();
    // OPEN_EXISTING makes showing a machine leave it as it is: a missing record is not created.
    win::HANDLE l_h = win::CreateFile(l_strFile.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ,
                                      nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (l_h == win::INVALID_HANDLE_VALUE) return;
    // One byte more than a record, so that a longer file is no record.
    std::string l_strBytes(QVComputerDat::kRecordBytes + 1, '\0');
    win::DWORD l_nRead = 0;
    // A failed read is treated as zero bytes, so Decode gets an empty string and not the buffer's
    // filler.
    if (!win::ReadFile(l_h, &l_strBytes[0], static_cast<win::DWORD>(l_strBytes.size()), &l_nRead,
                       nullptr))
        l_nRead = 0;
    win::CloseHandle(l_h);
    l_strBytes.resize(l_nRead);
    std::cout << "Computer.dat   ";
    auto l_contents = QVComputerDat::Decode(l_strBytes);
    if (!l_contents) {
        std::cout << "not a record of this program\n";
        return;
    }
    const auto& l_a = l_contents->address;
    // The int casts make the address parts print as numbers, since a byte-sized value would go to
    // the stream as a character.
    std::cout << "cell controller " << int(l_a[0]) << "." << int(l_a[1]) << "." << int(l_a[2])
              << "." << int(l_a[3]) << ", machine number " << l_contents->nMachineNumber
              << ", check word " << (l_contents->bCheckRight ? "right" : "wrong") << "\n";
}

// Returns 2 for a wrong number of arguments, 1 when the folder cannot be attached, and 0
// otherwise; a missing Computer.dat or an empty drive is no failure.
int Show(const std::vector<std::string>& p_args) {
    if (p_args.size() != 1) {
        std::cerr << "quovane-machine show: give one machine root folder\n";
        return 2;
    }
    // Has to come before the win:: calls below, which ask about the attached machine.
    if (!AttachOrSay(p_args[0])) return 1;
    std::cout << "machine root   " << win::machine::Root() << "\n"
              << "computer name  " << win::text::WideToUtf8(win::sys::ComputerName()) << "\n"
              << "after a boot   " << win::text::WideToUtf8(win::sys::PendingComputerName())
              << "\n";
    ShowComputerDat();
    std::cout << "program        " << win::text::WideToUtf8(win::sys::ProgramPath()) << "\n"
              << "Windows folder " << win::text::WideToUtf8(win::sys::WindowsDirectory()) << "\n"
              << "display        "
              << win::text::WideToUtf8(win::display::Format(win::display::Current())) << "\n"
              << "drives:\n";
    for (const auto& l_drive : win::machine::Drives()) {
        std::wstring l_strRoot = std::wstring(1, l_drive.cLetter) + L":\\";
        std::cout << "  " << static_cast<char>(l_drive.cLetter) << ":  "
                  << TypeName(win::GetDriveType(l_strRoot.c_str()));
        // Holds 63 characters and the terminator.
        wchar_t l_szLabel[64] = {};
        if (win::GetVolumeInformation(l_strRoot.c_str(), l_szLabel, 64, nullptr, nullptr, nullptr,
                                      nullptr, 0))
            std::cout << "  label \"" << win::text::WideToUtf8(l_szLabel) << "\"";
        // Both values are read only when the call succeeds, so they need no start value. When it
        // fails, the line ends with "(no medium)" and ListTree is still tried.
        win::ULARGE_INTEGER l_free, l_total;
        if (win::GetDiskFreeSpaceEx(l_strRoot.c_str(), &l_free, &l_total, nullptr))
            std::cout << "  " << Size(l_free.QuadPart) << " free of " << Size(l_total.QuadPart)
                      << "\n";
        else
            std::cout << "  (no medium)\n";
        // A new budget for each drive, so that a full drive does not use up the lines of the next
        // one.
        int l_nBudget = 200;
        ListTree(l_strRoot, 0, l_nBudget);
    }
    return 0;
}

// The constructor enters the command into Commands() during static initialization, so the entry is
// there before main looks for it.
Registration g_show(
    "show",
    {"show DIR                       print the machine's names, drives, free space and files",
     Show});

} // namespace
} // namespace qvmachine
