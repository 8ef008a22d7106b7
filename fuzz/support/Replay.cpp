// The replay test of one fuzz target: every file of its seed corpus and every crash input kept
// for it goes through the target's LLVMFuzzerTestOneInput, as the fuzzer would hand it over.
// A crash, a sanitizer report or a failed check aborts the test program; the file's name is
// printed first, so the output names the input that broke.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& p_dir) {
    std::vector<fs::path> l_files;
    std::error_code l_ec;
    if (!fs::is_directory(p_dir, l_ec)) return l_files;
    for (const auto& l_entry : fs::directory_iterator(p_dir))
        if (l_entry.is_regular_file() && l_entry.path().filename().string()[0] != '.')
            l_files.push_back(l_entry.path());
    std::sort(l_files.begin(), l_files.end());
    return l_files;
}

void Replay(const fs::path& p_file) {
    std::ifstream l_in(p_file, std::ios::binary);
    ASSERT_TRUE(l_in) << p_file;
    const std::string l_bytes((std::istreambuf_iterator<char>(l_in)),
                              std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s\n", p_file.c_str());
    // A copy of exactly the input's size, so that a read past its end is seen.
    std::vector<std::uint8_t> l_data(l_bytes.begin(), l_bytes.end());
    static const std::uint8_t s_none = 0; // libFuzzer never passes null, even for no bytes
    LLVMFuzzerTestOneInput(l_data.empty() ? &s_none : l_data.data(), l_data.size());
}

TEST(Replay, EveryCorpusFileAndKeptCrashInput) {
    const fs::path l_base = QUOVANE_FUZZ_DIR;
    const std::vector<fs::path> l_corpus = FilesIn(l_base / "corpus" / QUOVANE_FUZZ_TARGET);
    ASSERT_FALSE(l_corpus.empty()) << "no seed corpus in fuzz/corpus/" << QUOVANE_FUZZ_TARGET;
    for (const auto& l_file : l_corpus) Replay(l_file);
    for (const auto& l_file : FilesIn(l_base / "crashes" / QUOVANE_FUZZ_TARGET)) Replay(l_file);
}

} // namespace
