// Access rights of a file tree: SC::SetFileAccess over 20,000 files in 200 folders, the access
// text resolved once for the item; goal 0.5 ms a file. Run by hand:
// build/bench/bench_security_bench

#include "machineconfig/security/SC.h"
#include "tests/support/TestMachine.h"
#include "win/core/Memory.h"
#include "win/security/FileSecurity.h"
#include "win/security/NetUser.h"
#include "win/security/Sddl.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main() {
    qvtest::TestMachine l_machine;
    win::LOCALGROUP_INFO_1 l_group = {const_cast<wchar_t*>(L"Operators"),
                                      const_cast<wchar_t*>(L"")};
    // The group must exist before the access text below names it as $Operators$.
    win::NetLocalGroupAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_group), nullptr);
    constexpr int kFolders = 200, kFilesPerFolder = 100;
    // The tree is made with host file calls on the host folder behind D:\Recipes; SetFileAccess
    // and the check use the Windows path.
    const std::string l_strTree = l_machine.HostPath(L"D:\\Recipes");
    for (int l_f = 0; l_f < kFolders; ++l_f) {
        const std::string l_strFolder = l_strTree + "/Line" + std::to_string(l_f);
        std::filesystem::create_directories(l_strFolder);
        for (int l_n = 0; l_n < kFilesPerFolder; ++l_n)
            std::ofstream(l_strFolder + "/recipe" + std::to_string(l_n) + ".dat") << "r";
    }
    // Only files are counted, 200 * 100 = 20,000, and the call's whole time is divided among them:
    // the 0.5 ms goal allows 10 seconds in all.
    const int l_nFiles = kFolders * kFilesPerFolder;

    auto l_start = std::chrono::steady_clock::now();
    const bool l_bOk =
        SC::SetFileAccess(L"D:\\Recipes", L"(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;$Operators$)");
    std::chrono::duration<double, std::milli> l_d = std::chrono::steady_clock::now() - l_start;

    // The last file of the last folder has it too.
    win::PSECURITY_DESCRIPTOR l_pSd = nullptr;
    win::PACL l_pDacl = nullptr;
    // Numbering starts at 0, so Line199 and recipe99 are the last. The two entries of the access
    // text must give two in the file's list; their contents are not compared. A failed query ends
    // the chain before l_pDacl is read.
    const bool l_bSet =
        win::GetNamedSecurityInfo(L"D:\\Recipes\\Line199\\recipe99.dat", win::SE_FILE_OBJECT,
                                  win::DACL_SECURITY_INFORMATION, nullptr, nullptr, &l_pDacl,
                                  nullptr, &l_pSd) == 0 &&
        l_pDacl && l_pDacl->AceCount == 2;
    // l_pDacl points into this block, so the count is read before the block is freed and the list
    // is not freed on its own.
    win::LocalFree(l_pSd);

    std::printf("SetFileAccess, %d files in %d folders   %8.1f ms   %6.3f ms a file   (goal: "
                "0.5 ms)   %s\n",
                l_nFiles, kFolders, l_d.count(), l_d.count() / l_nFiles,
                l_bOk && l_bSet ? "" : "FAILED");
    return l_bOk && l_bSet ? 0 : 1;
}
