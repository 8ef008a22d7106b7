#pragma once
// How the benchmarks measure, so that their figures can be trusted on a shared machine: the
// two sides of a comparison run in interleaved rounds with their order alternated; before
// every run the targets are dropped, the host's dirty pages are synced (so that one side's
// writes are not flushed on the other's time) and the source is read once, so both find it
// equally warm. One untimed round of each side goes first. The figures are the median of the
// per-round ratios and of each side's times, with their spread (lowest to highest), and the
// load average at the start and the end. The caller checks the result after the last round.
//
//   qvbench::Side l_ours{"TreeCopier", [&] { drop target }, [&] { copy }};
//   qvbench::Side l_peer{"cp -a", ...};
//   auto l_rounds = qvbench::RunPaired(5, l_ours, l_peer, [&] { qvbench::ReadTree(src); });
//   qvbench::PrintPaired("20,000 small files", l_rounds);

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qvbench {

struct Spread {
    double dMedian = 0, dLow = 0, dHigh = 0;
};

inline Spread SpreadOf(std::vector<double> p_values) {
    Spread l_spread;
    if (p_values.empty()) return l_spread;
    std::sort(p_values.begin(), p_values.end());
    const size_t l_n = p_values.size();
    l_spread.dMedian =
        l_n % 2 ? p_values[l_n / 2] : (p_values[l_n / 2 - 1] + p_values[l_n / 2]) / 2;
    l_spread.dLow = p_values.front();
    l_spread.dHigh = p_values.back();
    return l_spread;
}

// The one-minute load average, as uptime shows it.
inline double LoadAverage() {
    double l_d = -1;
    if (FILE* l_pFile = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(l_pFile, "%lf", &l_d) != 1) l_d = -1;
        std::fclose(l_pFile);
    }
    return l_d;
}

inline double Seconds(const std::function<void()>& p_run) {
    const auto l_start = std::chrono::steady_clock::now();
    p_run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - l_start).count();
}

// Reads every file below the host folder, so that it lies in the page cache.
inline void ReadTree(const std::string& p_strHost) {
    DIR* l_pDir = ::opendir(p_strHost.c_str());
    if (!l_pDir) return;
    std::vector<std::string> l_names;
    while (dirent* l_pEnt = ::readdir(l_pDir))
        if (std::string(l_pEnt->d_name) != "." && std::string(l_pEnt->d_name) != "..")
            l_names.push_back(l_pEnt->d_name);
    ::closedir(l_pDir);
    static char s_buffer[1 << 20];
    for (const auto& l_strName : l_names) {
        const std::string l_strPath = p_strHost + "/" + l_strName;
        struct stat l_st;
        if (::lstat(l_strPath.c_str(), &l_st) != 0) continue;
        if (S_ISDIR(l_st.st_mode)) {
            ReadTree(l_strPath);
            continue;
        }
        int l_fd = ::open(l_strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (l_fd < 0) continue;
        while (::read(l_fd, s_buffer, sizeof s_buffer) > 0) {
        }
        ::close(l_fd);
    }
}

struct Side {
    std::string strName;
    std::function<void()> drop; // removes what the last run made
    std::function<void()> run;  // the timed work
};

struct Paired {
    std::string strOurs, strPeer;
    std::vector<double> ours, peer, ratio; // seconds, and ours / peer, per round
    double dLoadStart = 0, dLoadEnd = 0;
};

inline double RunOne(const Side& p_side, const std::function<void()>& p_warm) {
    p_side.drop();
    ::sync();
    p_warm();
    return Seconds(p_side.run);
}

// p_nRounds rounds; even rounds run ours first, odd rounds the peer first.
inline Paired RunPaired(int p_nRounds, const Side& p_ours, const Side& p_peer,
                        const std::function<void()>& p_warm) {
    Paired l_result;
    l_result.strOurs = p_ours.strName;
    l_result.strPeer = p_peer.strName;
    l_result.dLoadStart = LoadAverage();
    RunOne(p_ours, p_warm);
    RunOne(p_peer, p_warm);
    for (int l_nRound = 0; l_nRound < p_nRounds; ++l_nRound) {
        double l_dOurs = 0, l_dPeer = 0;
        if (l_nRound % 2 == 0) {
            l_dOurs = RunOne(p_ours, p_warm);
            l_dPeer = RunOne(p_peer, p_warm);
        } else {
            l_dPeer = RunOne(p_peer, p_warm);
            l_dOurs = RunOne(p_ours, p_warm);
        }
        l_result.ours.push_back(l_dOurs);
        l_result.peer.push_back(l_dPeer);
        l_result.ratio.push_back(l_dOurs / l_dPeer);
        std::printf("  round %d: %s %.3f s, %s %.3f s, ratio %.2f (load %.1f)\n", l_nRound + 1,
                    p_ours.strName.c_str(), l_dOurs, p_peer.strName.c_str(), l_dPeer,
                    l_dOurs / l_dPeer, LoadAverage());
        std::fflush(stdout);
    }
    l_result.dLoadEnd = LoadAverage();
    return l_result;
}

inline void PrintPaired(const char* p_pszTitle, const Paired& p_rounds) {
    const Spread l_ratio = SpreadOf(p_rounds.ratio);
    const Spread l_ours = SpreadOf(p_rounds.ours);
    const Spread l_peer = SpreadOf(p_rounds.peer);
    std::printf("%s: ratio %.2f (%.2f to %.2f) over %zu rounds; %s %.3f s (%.3f to %.3f), "
                "%s %.3f s (%.3f to %.3f); load %.1f to %.1f\n",
                p_pszTitle, l_ratio.dMedian, l_ratio.dLow, l_ratio.dHigh, p_rounds.ratio.size(),
                p_rounds.strOurs.c_str(), l_ours.dMedian, l_ours.dLow, l_ours.dHigh,
                p_rounds.strPeer.c_str(), l_peer.dMedian, l_peer.dLow, l_peer.dHigh,
                p_rounds.dLoadStart, p_rounds.dLoadEnd);
    std::fflush(stdout);
}

// Rounds of one side without a peer (a call timed alone): the median and spread of p_nRounds
// runs of p_run, each giving its own figure.
inline Spread RunAlone(int p_nRounds, const std::function<double()>& p_run) {
    std::vector<double> l_figures;
    p_run(); // untimed first round: caches, lazy set-up
    for (int l_n = 0; l_n < p_nRounds; ++l_n) l_figures.push_back(p_run());
    return SpreadOf(l_figures);
}

// The rounds' count from the command line's p_nArg-th argument, at least 5.
inline int RoundsArgument(int argc, char** argv, int p_nArg) {
    const int l_n = argc > p_nArg ? std::atoi(argv[p_nArg]) : 0;
    return l_n >= 5 ? l_n : 5;
}

} // namespace qvbench
