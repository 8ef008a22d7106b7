// The disc image and the verification of a burn, on a staging folder of 600 MB in 20,000
// files (200 folders of 100), in interleaved rounds (Rounds.h). Run by hand:
//   build/bench/bench_burn_bench [megabytes] [files] [rounds]
// (1) The image build: the tree laid out and its image written to a file, beside
//     `xorriso -as mkisofs -J -R` writing its image of the same folder. Both images are
//     extracted after the last round and compared with the folder.
// (2) The verification of the written disc (burn::FileComparator, warm caches), beside the
//     same files compared on the host with plain reads: what the machine allows.
// (3) Both again for one file of 400 MB.
// The whole burn (image, write through the recording library, read-back of the disc into the
// drive letter) is timed once for the record.

#include "bench/Rounds.h"
#include "burn/FileComparator.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/burn/DiscView.h"
#include "win/burn/DiscWriter.h"
#include "win/burn/ImageBuilder.h"
#include "win/burn/Recorders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A path of the test machine. The builder and the comparator take it as it is; host tools and
// plain reads need it through HostPath.
const wchar_t* const kStaging = L"C:\\Temp\\qvn1";

// The builder's image of the staging folder, written to a host file as the tool writes its.
bool WriteOurImage(const std::string& p_strHostImage) {
    win::burn::ImageBuilder l_builder;
    l_builder.SetVolumeName(L"BENCH");
    std::shared_ptr<win::burn::ImageStream> l_pImage;
    // AddTree and Build return non-zero on failure, so || stops at the first one that fails.
    if (l_builder.AddTree(L"", kStaging, false) || l_builder.Build(l_pImage)) return false;
    int l_fd = ::open(p_strHostImage.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (l_fd < 0) return false;
    static std::vector<char> s_buffer(1 << 20);
    std::wstring l_strError;
    bool l_bOk = true;
    for (;;) {
        // The end of the image is a successful read of 0 bytes, a failure a non-zero result. A
        // short write counts as a failure too, as the file would lack part of the image.
        win::DWORD l_nRead = 0;
        if (l_pImage->Read(s_buffer.data(), static_cast<win::DWORD>(s_buffer.size()), l_nRead,
                           l_strError)) {
            l_bOk = false;
            break;
        }
        if (l_nRead == 0) break;
        if (::write(l_fd, s_buffer.data(), l_nRead) != static_cast<ssize_t>(l_nRead)) {
            l_bOk = false;
            break;
        }
    }
    ::close(l_fd);
    return l_bOk;
}

// Extracts the image and compares the result with the staging folder. The output folder is emptied
// before and after, so files of one image cannot pass for those of the other, which uses the same
// folder.
bool CheckImage(const char* p_pszSide, const std::string& p_strImage, const std::string& p_strOut,
                const std::string& p_strStaging) {
    fs::remove_all(p_strOut);
    const bool l_bExtracted = qvtest::ExtractImage(p_strImage, p_strOut);
    const auto l_differences = qvtest::TreeDifferences(p_strStaging, p_strOut);
    // Three differences are enough to see what is wrong; with thousands of files the list could
    // bury the timings.
    for (size_t l_i = 0; l_i < l_differences.size() && l_i < 3; ++l_i)
        std::printf("    %s\n", l_differences[l_i].c_str());
    // Both are needed: an extraction that reports an error fails the check even if the trees
    // match.
    const bool l_bSame = l_bExtracted && l_differences.empty();
    std::printf("  %s image: %s\n", p_pszSide,
                l_bSame ? "holds the folder, byte for byte" : "DIFFERENT");
    fs::remove_all(p_strOut);
    return l_bSame;
}

// The staging folder's file pairs compared with plain host reads of 1 MiB.
void CompareOnHost(const std::vector<std::pair<std::string, std::string>>& p_pairs) {
    static std::vector<char> s_a(1 << 20), s_b(1 << 20);
    for (const auto& l_pair : p_pairs) {
        int l_fdA = ::open(l_pair.first.c_str(), O_RDONLY | O_CLOEXEC);
        int l_fdB = ::open(l_pair.second.c_str(), O_RDONLY | O_CLOEXEC);
        bool l_bSame = l_fdA >= 0 && l_fdB >= 0;
        while (l_bSame) {
            const ssize_t l_nA = ::read(l_fdA, s_a.data(), s_a.size());
            const ssize_t l_nB = ::read(l_fdB, s_b.data(), s_b.size());
            // Different lengths show up as different read counts, so no size check is needed. The
            // count is tested before memcmp, which keeps a failed read of -1 from becoming a huge
            // length.
            l_bSame = l_nA == l_nB && l_nA >= 0 &&
                      std::memcmp(s_a.data(), s_b.data(), static_cast<size_t>(l_nA)) == 0;
            // Two reads of 0 bytes are the common end of equal files.
            if (l_nA <= 0) break;
        }
        if (l_fdA >= 0) ::close(l_fdA);
        if (l_fdB >= 0) ::close(l_fdB);
        if (!l_bSame) std::fprintf(stderr, "host compare: %s differs\n", l_pair.first.c_str());
    }
}

// Built from the staging side alone. A file absent from the disc still gets its pair and then
// shows up in CompareOnHost as one that cannot be opened.
std::vector<std::pair<std::string, std::string>> FilePairs(const std::string& p_strStaging,
                                                           const std::string& p_strView) {
    std::vector<std::pair<std::string, std::string>> l_pairs;
    for (const auto& l_entry : fs::recursive_directory_iterator(p_strStaging))
        if (l_entry.is_regular_file())
            l_pairs.emplace_back(l_entry.path().string(),
                                 p_strView + "/" +
                                     l_entry.path().lexically_relative(p_strStaging).string());
    return l_pairs;
}

// The comparator reports through exceptions: Run returning normally counts as verified. The
// message is printed here, so a failure does not end the rounds.
bool Verify() {
    try {
        burn::FileComparator l_comparator(L"F:\\", kStaging, nullptr);
        l_comparator.Run();
        return true;
    } catch (const std::exception& p_e) {
        std::printf("verification failed: %s\n", p_e.what());
        return false;
    }
}

// Image rounds, then the disc written once and verification rounds. False when a result is
// wrong.
bool Measure(const char* p_pszTitle, qvtest::TestMachine& p_machine, unsigned long long p_nBytes,
             int p_nRounds) {
    const std::string l_strStaging = p_machine.HostPath(kStaging);
    const std::string l_strOurs = p_machine.HostPath(L"C:\\Temp\\ours.iso");
    const std::string l_strTool = p_machine.HostPath(L"C:\\Temp\\tool.iso");
    // The tool's output is discarded, which keeps it out of the round lines and the terminal out
    // of its time.
    const std::string l_strCommand = "xorriso -as mkisofs -J -R -quiet -o '" + l_strTool + "' '" +
                                     l_strStaging + "' >/dev/null 2>&1";
    bool l_bGood = true;
    // Reads only the source, which both image writers share, so neither side pays for a cold
    // cache.
    auto l_warm = [&] { qvbench::ReadTree(l_strStaging); };
    // fs::remove on a missing file returns false without throwing, so the first run, with no image
    // yet, needs no special case. As the old image goes before each run, a failed last run leaves
    // none from an earlier round to be checked.
    qvbench::Side l_ours{"image build", [&] { fs::remove(l_strOurs); },
                         [&] {
                             if (!WriteOurImage(l_strOurs)) std::printf("image build failed\n");
                         }};
    qvbench::Side l_tool{"xorriso", [&] { fs::remove(l_strTool); },
                         [&] {
                             if (std::system(l_strCommand.c_str()) != 0)
                                 std::printf("the image tool failed\n");
                         }};
    std::printf("%s: image build\n", p_pszTitle);
    qvbench::PrintPaired("image build / xorriso -as mkisofs -J -R",
                         qvbench::RunPaired(p_nRounds, l_ours, l_tool, l_warm));
    const std::string l_strOut = p_machine.HostPath(L"C:\\Temp\\extracted");
    // CheckImage stands on the left of && so that it runs even when an earlier check failed; the
    // other way round the second image would go unchecked.
    l_bGood = CheckImage("our", l_strOurs, l_strOut, l_strStaging) && l_bGood;
    l_bGood = CheckImage("the tool's", l_strTool, l_strOut, l_strStaging) && l_bGood;
    fs::remove(l_strOurs);
    fs::remove(l_strTool);

    // The disc written once, as a burn writes it.
    win::burn::InsertMedia(L'F', win::burn::MediaKind::DvdPlusR);
    // The clock starts before the tree is laid out, so this figure covers the image build as well
    // as the write.
    const auto l_start = Clock::now();
    win::burn::ImageBuilder l_builder;
    std::shared_ptr<win::burn::ImageStream> l_pImage;
    win::burn::WriteOptions l_options;
    std::wstring l_strError;
    if (l_builder.AddTree(L"", kStaging, false) || l_builder.Build(l_pImage) ||
        win::burn::WriteImage(L'F', *l_pImage, l_options, l_strError)) {
        std::printf("the disc write failed\n");
        return false;
    }
    const double l_dBurn = std::chrono::duration<double>(Clock::now() - l_start).count();
    // Timed separately, after the burn's clock has stopped, so its time is not part of l_dBurn.
    const double l_dView = qvbench::Seconds([] { win::burn::RefreshDiscView(L'F'); });
    std::printf("  disc write once: %.2f s with the read-back into the drive letter "
                "(the read-back alone %.2f s); load %.1f\n",
                l_dBurn, l_dView, qvbench::LoadAverage());

    const std::string l_strView = win::burn::ViewHostPath(L'F');
    // Listed once before the rounds, so walking the folder does not count towards the host side's
    // time.
    const auto l_pairs = FilePairs(l_strStaging, l_strView);
    // Verification reads the staging folder and the disc view, so both must be warm, unlike the
    // image rounds, where the source is enough.
    auto l_warmBoth = [&] {
        qvbench::ReadTree(l_strStaging);
        qvbench::ReadTree(l_strView);
    };
    bool l_bVerified = true;
    // Neither side writes anything, so there is nothing to drop. Verify comes before && so that
    // every round does the full work; with l_bVerified first, rounds after a failure would take no
    // time and spoil the median.
    qvbench::Side l_verify{"verification", [] {}, [&] { l_bVerified = Verify() && l_bVerified; }};
    qvbench::Side l_host{"host reads", [] {}, [&] { CompareOnHost(l_pairs); }};
    std::printf("%s: verification of %zu files\n", p_pszTitle, l_pairs.size());
    const qvbench::Paired l_rounds = qvbench::RunPaired(p_nRounds, l_verify, l_host, l_warmBoth);
    qvbench::PrintPaired("verification / host reads", l_rounds);
    const qvbench::Spread l_ourTime = qvbench::SpreadOf(l_rounds.ours);
    const qvbench::Spread l_hostTime = qvbench::SpreadOf(l_rounds.peer);
    // The longest time gives the lowest speed, so dHigh is printed first: 600 MB in 1.5 to 3 s
    // reads as 200 to 400 MB/s.
    std::printf("  verification %.0f MB/s (%.0f to %.0f), host reads %.0f MB/s (%.0f to %.0f)\n",
                p_nBytes / 1e6 / l_ourTime.dMedian, p_nBytes / 1e6 / l_ourTime.dHigh,
                p_nBytes / 1e6 / l_ourTime.dLow, p_nBytes / 1e6 / l_hostTime.dMedian,
                p_nBytes / 1e6 / l_hostTime.dHigh, p_nBytes / 1e6 / l_hostTime.dLow);
    if (!l_bVerified) std::printf("  the verification found a difference\n");
    return l_bGood && l_bVerified;
}

} // namespace

// Fills the staging folder and measures twice, first with many files, then with one large one. The
// exit code tells whether images and verification were right; no timing makes it fail.
int main(int argc, char** argv) {
    const unsigned long long l_nMegabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600;
    const unsigned l_nFiles =
        argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20000;
    const int l_nRounds = qvbench::RoundsArgument(argc, argv, 3);
    // Decimal megabytes, matching the division by 1e6 in the printed rates.
    const unsigned long long l_nBytes = l_nMegabytes * 1000 * 1000;

    qvtest::TestMachine l_machine("[Recorder F]\nMedia=DVD+R\n");
    const std::string l_strStaging = l_machine.HostPath(kStaging);
    fs::create_directories(l_strStaging);
    // Sizes vary around the mean so that sectors are not all full.
    const unsigned long long l_nMean = l_nBytes / l_nFiles;
    // Must hold the largest file plus its starting offset. By default the mean is 30000, so the
    // block has 64096 bytes, while the largest file takes 45000 from an offset of at most 1023.
    std::vector<char> l_block(2 * l_nMean + 4096);
    for (size_t l_i = 0; l_i < l_block.size(); ++l_i)
        l_block[l_i] = static_cast<char>((l_i * 131) ^ (l_i >> 7));
    unsigned long long l_nWritten = 0;
    for (unsigned l_i = 0; l_i < l_nFiles; ++l_i) {
        const std::string l_strDir = l_strStaging + "/Folder " + std::to_string(l_i / 100);
        // The first file of each hundred creates the folder: file 100 makes "Folder 1" before it
        // is written there.
        if (l_i % 100 == 0) fs::create_directories(l_strDir);
        // Spreads sizes from half the mean to one and a half times it, the same in every run. With
        // a mean of 30000, file 0 gets 15000 bytes, file 1 22919, and file 4 16675, as 31676 wraps
        // at 30001.
        const unsigned long long l_nSize = l_nMean / 2 + (l_i * 7919ull) % (l_nMean + 1);
        std::ofstream(l_strDir + "/Datei " + std::to_string(l_i) + ".dat", std::ios::binary)
            .write(l_block.data() + (l_i % 1024), static_cast<std::streamsize>(l_nSize));
        // The sum of the real sizes goes to Measure, as the varied sizes need not add up to the
        // requested total.
        l_nWritten += l_nSize;
    }
    std::printf("staging: %u files, %.1f MB\n", l_nFiles, l_nWritten / 1e6);
    bool l_bGood = Measure("many files", l_machine, l_nWritten, l_nRounds);

    // The many files must go first, or the second measurement would include them.
    fs::remove_all(l_strStaging);
    fs::create_directories(l_strStaging);
    {
        // The inner block closes the stream, so everything is written out before file_size and
        // Measure look at the file.
        std::ofstream l_big(l_strStaging + "/Große Datei.bin", std::ios::binary);
        // Writes whole blocks, so the file ends slightly above 400 MB: 6241 blocks of 64096 make
        // 400,023,136 bytes by default. That is why the size is asked from the file below.
        for (unsigned long long l_n = 0; l_n < 400ull * 1000 * 1000; l_n += l_block.size())
            l_big.write(l_block.data(), static_cast<std::streamsize>(l_block.size()));
    }
    l_bGood = Measure("one large file", l_machine, fs::file_size(l_strStaging + "/Große Datei.bin"),
                      l_nRounds) &&
              l_bGood;
    return l_bGood ? 0 : 1;
}
