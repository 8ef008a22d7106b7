// Local copy speed of the copy library beside `cp -a` of the same tree, drive to drive on the
// host: (a) 20,000 files of 0 to 8 KiB in 200 folders, (b) 20 files of 50 MB. Each pair runs in
// interleaved rounds (Rounds.h); after the last round both copies are checked against the
// source: names, kinds, bytes, modification times and mode bits.
//   bench_treecopier [work folder] [rounds]   (default: $TMPDIR or /tmp, 5 rounds)
//   bench_treecopier [work folder] [rounds] small|large   one of the two only

#include "foundation/treecopier/TreeCopier.h"
#include "bench/Rounds.h"
#include "tests/support/BurnFixture.h"
#include "win/machine/Machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

void MakeSmallTree(const std::string& p_strDir) {
    // The fixed seed gives the same file sizes in each run, so figures of different runs are for
    // the same amount of data.
    std::mt19937 l_rng(42);
    std::string l_strBytes(8192, 'q');
    for (int l_d = 0; l_d < 200; ++l_d) {
        std::string l_strSub = p_strDir + "/dir" + std::to_string(l_d);
        fs::create_directories(l_strSub);
        for (int l_f = 0; l_f < 100; ++l_f) {
            std::ofstream l_out(l_strSub + "/file" + std::to_string(l_f) + ".dat",
                                std::ios::binary);
            // The remainder is 0 to 8192, so the write never passes the end of the 8192-byte
            // buffer; a remainder of 0 leaves an empty file, which the copies must reproduce too.
            l_out.write(l_strBytes.data(), static_cast<std::streamsize>(l_rng() % 8193));
        }
    }
}

void MakeLargeFiles(const std::string& p_strDir) {
    fs::create_directories(p_strDir);
    // Chunks of 1 MiB, 50 to a file, make 52,428,800 bytes per file without holding a whole file
    // in memory.
    std::string l_strChunk(1u << 20, 'L');
    for (int l_f = 0; l_f < 20; ++l_f) {
        std::ofstream l_out(p_strDir + "/image" + std::to_string(l_f) + ".bin", std::ios::binary);
        for (int l_i = 0; l_i < 50; ++l_i) {
            // Changes the first byte from chunk to chunk, so that chunks written in the wrong
            // order show up when the contents are compared: chunk 4 of image3 starts with 7. The
            // largest value, 49 + 19 = 68, fits a char.
            l_strChunk[0] = static_cast<char>(l_i + l_f);
            l_out.write(l_strChunk.data(), static_cast<std::streamsize>(l_strChunk.size()));
        }
    }
}

void CopyWithCp(const std::string& p_strFrom, const std::string& p_strTo) {
    const std::string l_strCmd = "cp -a '" + p_strFrom + "' '" + p_strTo + "'";
    // A failure is only reported here; the run goes on, and the check after the last round decides
    // the result.
    if (std::system(l_strCmd.c_str()) != 0) std::fprintf(stderr, "cp -a failed\n");
}

void CopyWithTreeCopier(const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    qvfile::TreeCopier l_tree;
    if (!l_tree.Set(p_strFrom)) std::fprintf(stderr, "Set failed\n");
    // The copy is waited for by polling, so the measured time covers all of it, plus at most about
    // one sleep of 200 microseconds. The error flag is read only once the copy is complete.
    l_tree.Copy(p_strTo);
    while (!l_tree.GetCopyComplete()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (l_tree.GetErrorOccured()) std::fprintf(stderr, "copy failed\n");
}

// Times and modes that differ below the two host folders (contents: qvtest::TreeDifferences).
int TimeAndModeDifferences(const std::string& p_strSource, const std::string& p_strCopy) {
    int l_nDifferent = 0;
    // Walks the source only, so an entry that exists in the copy alone is not seen here. The
    // relative path finds each entry's partner below the copy.
    for (const auto& l_entry : fs::recursive_directory_iterator(p_strSource)) {
        const std::string l_strRel = l_entry.path().lexically_relative(p_strSource).string();
        struct stat l_a, l_b;
        // lstat reads a symbolic link itself and not its target, so a link's own time and mode are
        // compared.
        if (::lstat(l_entry.path().c_str(), &l_a) != 0 ||
            ::lstat((p_strCopy + "/" + l_strRel).c_str(), &l_b) != 0)
            continue; // a missing entry is the content check's to report
        // Windows keeps times to 100 ns.
        const bool l_bTime = l_a.st_mtim.tv_sec == l_b.st_mtim.tv_sec &&
                             l_a.st_mtim.tv_nsec / 100 == l_b.st_mtim.tv_nsec / 100;
        // Whole units of 100 ns are compared: 123456789 ns and 123456700 ns both give 1234567 and
        // count as equal. The mask 07777 keeps the permission, set-ID and sticky bits and leaves
        // out the file type.
        if (!l_bTime || (l_a.st_mode & 07777) != (l_b.st_mode & 07777)) {
            // Each difference is counted but only the first three are printed. An entry that
            // differs in both is counted once and named by its time.
            if (++l_nDifferent <= 3)
                std::printf("    %s: %s differs\n", l_strRel.c_str(), l_bTime ? "mode" : "time");
        }
    }
    return l_nDifferent;
}

bool Check(const char* p_pszSide, const std::string& p_strSource, const std::string& p_strCopy) {
    // Contents first, then times and modes: both run even if the first finds something, and the
    // copy passes only if neither does.
    const auto l_differences = qvtest::TreeDifferences(p_strSource, p_strCopy);
    for (size_t l_i = 0; l_i < l_differences.size() && l_i < 3; ++l_i)
        std::printf("    %s\n", l_differences[l_i].c_str());
    const int l_nTimes = TimeAndModeDifferences(p_strSource, p_strCopy);
    const bool l_bSame = l_differences.empty() && l_nTimes == 0;
    std::printf("  %s result: %s\n", p_pszSide,
                l_bSame ? "same names, bytes, times and modes as the source" : "DIFFERENT");
    return l_bSame;
}

bool Compare(const char* p_pszName, const std::string& p_strRoot, const std::string& p_strSrc,
             int p_nRounds) {
    // The same source under two names: cp gets the host path drives/C/Small, TreeCopier gets
    // C:\Small. Both sides copy from drive C to drive D.
    const std::string l_strHostSrc = p_strRoot + "/drives/C/" + p_strSrc;
    const std::string l_strCp = p_strRoot + "/drives/D/cp";
    const std::string l_strQv = p_strRoot + "/drives/D/qv";
    // Widens byte by byte, which is right for plain ASCII names such as "Small" and "Large".
    const std::wstring l_strFrom = L"C:\\" + std::wstring(p_strSrc.begin(), p_strSrc.end());
    // The first function of each side removes its earlier copy. Without that, cp -a would put the
    // source inside the existing folder as a subfolder instead of making the copy anew.
    qvbench::Side l_ours{"TreeCopier", [&] { fs::remove_all(l_strQv); },
                         [&] { CopyWithTreeCopier(l_strFrom, L"D:\\qv"); }};
    qvbench::Side l_peer{"cp -a", [&] { fs::remove_all(l_strCp); },
                         [&] { CopyWithCp(l_strHostSrc, l_strCp); }};
    std::printf("%s\n", p_pszName);
    const qvbench::Paired l_rounds =
        qvbench::RunPaired(p_nRounds, l_ours, l_peer, [&] { qvbench::ReadTree(l_strHostSrc); });
    qvbench::PrintPaired(p_pszName, l_rounds);
    // Both results are taken before they are combined, so a difference on one side does not skip
    // the other side's check.
    const bool l_bOurs = Check("TreeCopier", l_strHostSrc, l_strQv);
    const bool l_bPeer = Check("cp -a", l_strHostSrc, l_strCp);
    fs::remove_all(l_strQv);
    fs::remove_all(l_strCp);
    return l_bOurs && l_bPeer;
}

} // namespace

int main(int argc, char** argv) {
    const char* l_pszTmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string l_strBase = argc > 1 ? argv[1] : (l_pszTmp && *l_pszTmp ? l_pszTmp : "/tmp");
    const int l_nRounds = qvbench::RoundsArgument(argc, argv, 2);
    const std::string l_strOnly = argc > 3 ? argv[3] : "";
    // All work happens in this subfolder, so the deletions here and at the end leave the rest of
    // the work folder alone.
    std::string l_strRoot = l_strBase + "/qvbench.treecopier";
    fs::remove_all(l_strRoot);
    fs::create_directories(l_strRoot + "/drives/C");
    fs::create_directories(l_strRoot + "/drives/D");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Attach is called.
    std::ofstream(l_strRoot + "/machine.ini") << "[Drives]\nC=fixed\nD=fixed\n";
    // An empty text means success; otherwise it is the problem to show.
    std::string l_strProblem = win::machine::Attach(l_strRoot);
    if (!l_strProblem.empty()) {
        std::fprintf(stderr, "%s\n", l_strProblem.c_str());
        return 1;
    }
    bool l_bSame = true;
    if (l_strOnly.empty() || l_strOnly == "small") {
        MakeSmallTree(l_strRoot + "/drives/C/Small");
        // Compare stands left of && so that it runs whatever the earlier result was.
        l_bSame = Compare("20,000 files of 0-8 KiB", l_strRoot, "Small", l_nRounds) && l_bSame;
    }
    if (l_strOnly.empty() || l_strOnly == "large") {
        MakeLargeFiles(l_strRoot + "/drives/C/Large");
        l_bSame = Compare("20 files of 50 MB", l_strRoot, "Large", l_nRounds) && l_bSame;
    }
    // The machine is detached before its folder is deleted.
    win::machine::Detach();
    fs::remove_all(l_strRoot);
    return l_bSame ? 0 : 1;
}
