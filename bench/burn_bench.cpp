// Burns a staging folder of 600 MB in 20,000 files onto the emulated DVD writer and compares it,
// and times the image tool on the same folder. Run by hand:
//   build/bench/bench_burn_bench [megabytes] [files]
// Prints the burn's time against the tool's (goal: 1.3 or better) and the verification's
// throughput (goal: 300 MB/s or more with a warm cache).

#include "burn/imapi/BurnImapi.h"
#include "burn/imapi/CDirObject.h"
#include "tests/support/TestMachine.h"
#include "win/burn/DiscView.h"
#include "win/burn/DiscWriter.h"
#include "win/burn/ImageBuilder.h"
#include "win/burn/Recorders.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point p_a, Clock::time_point p_b) {
    return std::chrono::duration<double>(p_b - p_a).count();
}

class TimedBurner : public burn::BurnImapi {
public:
    void CompareFiles() override {
        m_written = Clock::now();
        burn::BurnImapi::CompareFiles();
        m_compared = Clock::now();
    }
    Clock::time_point m_written, m_compared;
};

} // namespace

int main(int argc, char** argv) {
    const unsigned long long l_nMegabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600;
    const unsigned l_nFiles =
        argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20000;
    const unsigned long long l_nBytes = l_nMegabytes * 1000 * 1000;

    qvtest::TestMachine l_machine("[Recorder F]\nMedia=DVD+R\n");
    const std::string l_strStaging = l_machine.HostPath(L"C:\\Temp\\qvn1");
    std::filesystem::create_directories(l_strStaging);
    // 200 folders of 100 files; sizes vary around the mean so that sectors are not all full.
    const unsigned long long l_nMean = l_nBytes / l_nFiles;
    std::vector<char> l_block(2 * l_nMean + 4096);
    for (size_t l_i = 0; l_i < l_block.size(); ++l_i)
        l_block[l_i] = static_cast<char>((l_i * 131) ^ (l_i >> 7));
    unsigned long long l_nWritten = 0;
    for (unsigned l_i = 0; l_i < l_nFiles; ++l_i) {
        const std::string l_strDir = l_strStaging + "/Folder " + std::to_string(l_i / 100);
        if (l_i % 100 == 0) std::filesystem::create_directories(l_strDir);
        const unsigned long long l_nSize = l_nMean / 2 + (l_i * 7919ull) % (l_nMean + 1);
        std::ofstream(l_strDir + "/Datei " + std::to_string(l_i) + ".dat", std::ios::binary)
            .write(l_block.data() + (l_i % 1024), static_cast<std::streamsize>(l_nSize));
        l_nWritten += l_nSize;
    }
    std::printf("staging: %u files, %.1f MB\n", l_nFiles, l_nWritten / 1e6);

    // The image tool on the same folder, its image into the machine's temporary folder.
    const std::string l_strToolImage = l_machine.HostPath(L"C:\\Temp\\tool.iso");
    const std::string l_strCommand = "xorriso -as mkisofs -J -R -quiet -o '" + l_strToolImage +
                                     "' '" + l_strStaging + "' >/dev/null 2>&1";
    const auto l_toolStart = Clock::now();
    const int l_nToolResult = std::system(l_strCommand.c_str());
    const double l_dTool = Seconds(l_toolStart, Clock::now());
    std::filesystem::remove(l_strToolImage);
    if (l_nToolResult != 0) std::printf("the image tool failed (%d)\n", l_nToolResult);

    TimedBurner l_burner;
    l_burner.SetSourceFolder(L"C:\\Temp\\qvn1\\");
    l_burner.SetVolumeName(L"BENCH");
    const auto l_start = Clock::now();
    try {
        l_burner.Burn();
    } catch (const std::exception& p_e) {
        std::printf("burn failed: %s\n", p_e.what());
        return 1;
    }
    const double l_dBurn = Seconds(l_start, l_burner.m_written);
    const double l_dCompare = Seconds(l_burner.m_written, l_burner.m_compared);

    // The read-back of the disc into the drive letter is part of the burn; timed alone too.
    const auto l_viewStart = Clock::now();
    win::burn::RefreshDiscView(L'F');
    const double l_dView = Seconds(l_viewStart, Clock::now());
    const unsigned long long l_nImage = std::filesystem::file_size(win::burn::ImageHostPath(L'F'));

    std::printf("image tool (xorriso -as mkisofs -J -R): %.2f s\n", l_dTool);
    std::printf(
        "burn (image, write, read-back view):    %.2f s  (image %.1f MB; view alone %.2f s)\n",
        l_dBurn, l_nImage / 1e6, l_dView);
    std::printf("ratio burn / tool:                      %.2f  (goal 1.3 or better)\n",
                l_dBurn / l_dTool);
    std::printf("verification:                           %.2f s, %.0f MB/s  (goal 300 MB/s)\n",
                l_dCompare, l_nWritten / 1e6 / l_dCompare);

    // The burn's parts, through the recorder layer alone, onto a fresh disc.
    win::burn::InsertMedia(L'F', win::burn::MediaKind::DvdPlusR);
    auto l_t0 = Clock::now();
    { burn::CDirObject l_walk(L"C:\\Temp\\qvn1"); }
    auto l_t1 = Clock::now();
    win::burn::ImageBuilder l_builder;
    l_builder.AddTree(L"", L"C:\\Temp\\qvn1", false);
    std::shared_ptr<win::burn::ImageStream> l_pImage;
    l_builder.Build(l_pImage);
    auto l_t2 = Clock::now();
    const std::clock_t l_cpu0 = std::clock();
    win::burn::WriteOptions l_options;
    std::wstring l_strError;
    win::burn::WriteImage(L'F', *l_pImage, l_options, l_strError);
    auto l_t3 = Clock::now();
    const double l_dCpu = static_cast<double>(std::clock() - l_cpu0) / CLOCKS_PER_SEC;
    std::printf(
        "parts: folder walk %.2f s, image tree %.2f s, write with view %.2f s (cpu %.2f s)\n",
        Seconds(l_t0, l_t1), Seconds(l_t1, l_t2), Seconds(l_t2, l_t3), l_dCpu);
    // One file of several hundred MB, burned and compared on a fresh disc.
    {
        std::filesystem::remove_all(l_strStaging);
        std::filesystem::create_directories(l_strStaging);
        std::ofstream l_big(l_strStaging + "/Große Datei.bin", std::ios::binary);
        for (unsigned long long l_n = 0; l_n < 400ull * 1000 * 1000; l_n += l_block.size())
            l_big.write(l_block.data(), static_cast<std::streamsize>(l_block.size()));
    }
    win::burn::InsertMedia(L'F', win::burn::MediaKind::DvdPlusR);
    TimedBurner l_bigBurner;
    l_bigBurner.SetSourceFolder(L"C:\\Temp\\qvn1\\");
    const auto l_bigStart = Clock::now();
    try {
        l_bigBurner.Burn();
    } catch (const std::exception& p_e) {
        std::printf("burn of the large file failed: %s\n", p_e.what());
        return 1;
    }
    std::printf("one large file (%.0f MB): burn %.2f s, verification %.0f MB/s\n",
                std::filesystem::file_size(l_strStaging + "/Große Datei.bin") / 1e6,
                Seconds(l_bigStart, l_bigBurner.m_written),
                std::filesystem::file_size(l_strStaging + "/Große Datei.bin") / 1e6 /
                    Seconds(l_bigBurner.m_written, l_bigBurner.m_compared));

    return 0;
}
