// Local copy speed of the copy library beside `cp -a` of the same tree, on the host:
//   (a) 20,000 files of 0 to 8 KiB in 200 folders, (b) 20 files of 50 MB.
// Prints the times and the ratio to cp -a for each (best of three runs each).
//   bench_treecopier [work folder]   (default: $TMPDIR or /tmp)

#include "foundation/treecopier/TreeCopier.h"
#include "win/machine/Machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& p_run) {
    auto l_start = std::chrono::steady_clock::now();
    p_run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - l_start).count();
}

void MakeSmallTree(const std::string& p_strDir) {
    std::mt19937 l_rng(42);
    std::string l_strBytes(8192, 'q');
    for (int l_d = 0; l_d < 200; ++l_d) {
        std::string l_strSub = p_strDir + "/dir" + std::to_string(l_d);
        fs::create_directories(l_strSub);
        for (int l_f = 0; l_f < 100; ++l_f) {
            std::ofstream l_out(l_strSub + "/file" + std::to_string(l_f) + ".dat",
                                std::ios::binary);
            l_out.write(l_strBytes.data(), static_cast<std::streamsize>(l_rng() % 8193));
        }
    }
}

void MakeLargeFiles(const std::string& p_strDir) {
    fs::create_directories(p_strDir);
    std::string l_strChunk(1u << 20, 'L');
    for (int l_f = 0; l_f < 20; ++l_f) {
        std::ofstream l_out(p_strDir + "/image" + std::to_string(l_f) + ".bin", std::ios::binary);
        for (int l_i = 0; l_i < 50; ++l_i) {
            l_strChunk[0] = static_cast<char>(l_i + l_f);
            l_out.write(l_strChunk.data(), static_cast<std::streamsize>(l_strChunk.size()));
        }
    }
}

double RunCp(const std::string& p_strFrom, const std::string& p_strTo) {
    fs::remove_all(p_strTo);
    std::string l_strCmd = "cp -a '" + p_strFrom + "' '" + p_strTo + "'";
    return Seconds([&] {
        if (std::system(l_strCmd.c_str()) != 0) std::fprintf(stderr, "cp -a failed\n");
    });
}

double RunCopier(const std::wstring& p_strFrom, const std::wstring& p_strTo,
                 const std::string& p_strHostTo) {
    fs::remove_all(p_strHostTo);
    return Seconds([&] {
        qvfile::TreeCopier l_tree;
        if (!l_tree.Set(p_strFrom)) std::fprintf(stderr, "Set failed\n");
        l_tree.Copy(p_strTo);
        while (!l_tree.GetCopyComplete()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (l_tree.GetErrorOccured()) std::fprintf(stderr, "copy failed\n");
    });
}

void Compare(const char* p_pszName, const std::string& p_strRoot, const std::string& p_strSrc) {
    double l_cp = 1e9, l_qv = 1e9;
    const std::string l_strHostSrc = p_strRoot + "/drives/C/" + p_strSrc;
    for (int l_i = 0; l_i < 3; ++l_i) {
        l_cp = std::min(l_cp, RunCp(l_strHostSrc, p_strRoot + "/drives/D/cp"));
        std::wstring l_strFrom = L"C:\\" + std::wstring(p_strSrc.begin(), p_strSrc.end());
        l_qv = std::min(l_qv, RunCopier(l_strFrom, L"D:\\qv", p_strRoot + "/drives/D/qv"));
    }
    std::printf("%-28s cp -a %8.3f s   TreeCopier %8.3f s   ratio %.2f\n", p_pszName, l_cp, l_qv,
                l_qv / l_cp);
}

} // namespace

int main(int argc, char** argv) {
    const char* l_pszTmp = std::getenv("TMPDIR");
    std::string l_strBase = argc > 1 ? argv[1] : (l_pszTmp && *l_pszTmp ? l_pszTmp : "/tmp");
    std::string l_strRoot = l_strBase + "/qvbench.treecopier";
    fs::remove_all(l_strRoot);
    fs::create_directories(l_strRoot + "/drives/C");
    fs::create_directories(l_strRoot + "/drives/D");
    std::ofstream(l_strRoot + "/machine.ini") << "[Drives]\nC=fixed\nD=fixed\n";
    std::string l_strProblem = win::machine::Attach(l_strRoot);
    if (!l_strProblem.empty()) {
        std::fprintf(stderr, "%s\n", l_strProblem.c_str());
        return 1;
    }
    MakeSmallTree(l_strRoot + "/drives/C/Small");
    MakeLargeFiles(l_strRoot + "/drives/C/Large");
    Compare("20,000 files of 0-8 KiB", l_strRoot, "Small");
    Compare("20 files of 50 MB", l_strRoot, "Large");
    win::machine::Detach();
    fs::remove_all(l_strRoot);
    return 0;
}
