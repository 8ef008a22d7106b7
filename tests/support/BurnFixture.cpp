/*
 * Helpers for burn tests: they compose a recorder's configuration, read a disc image back through
 * the xorriso program, and compare folder trees. ListImage gives just names and sizes, and an
 * empty map when xorriso cannot be started. To check contents, a test unpacks the image with
 * ExtractImage and hands that folder and the source folder to TreeDifferences. The functions share
 * no state and take paths of the host, which go into shell commands between single quotes.
 */
#include "tests/support/BurnFixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace qvtest {

// The extra text lands inside the recorder's section, directly after Media, unless it opens a
// section of its own.
std::string RecorderIni(const std::string& p_strMedia, const std::string& p_strExtra) {
    return "[Recorder F]\nProduct=DVDRW TEST\nMedia=" + p_strMedia + "\n" + p_strExtra;
}

std::map<std::string, long long> ListImage(const std::string& p_strHostImage) {
    std::map<std::string, long long> l_files;
    // Without Rock Ridge on the disc the Joliet names are the ones xorriso shows; in UTF-8
    // whatever the locale, which would otherwise mangle every name beyond ASCII.
    const std::string l_strCommand = "xorriso -abort_on FATAL -local_charset UTF-8 -indev '" +
                                     p_strHostImage + "' -find / -exec lsdl -- 2>/dev/null";
    // pclose is the deleter, so the pipe is closed on every return; a null pipe is not passed to
    // it.
    std::unique_ptr<FILE, int (*)(FILE*)> l_pipe(::popen(l_strCommand.c_str(), "r"), ::pclose);
    if (!l_pipe) return l_files;
    std::array<char, 4096> l_line;
    while (std::fgets(l_line.data(), l_line.size(), l_pipe.get())) {
        std::string l_str(l_line.data());
        // The name stands between the first and the last quote of the line and the numeric fields
        // come before it. A line such as "-rw-r--r-- 1 0 0 1234 ... '/a.txt'" gives "/a.txt" with
        // 1234. Lines without a quote are skipped.
        size_t l_nQuote = l_str.find('\'');
        if (l_nQuote == std::string::npos || l_str.size() < 10) continue;
        std::string l_strName = l_str.substr(l_nQuote + 1);
        l_strName = l_strName.substr(0, l_strName.rfind('\''));
        if (l_strName == "/") continue;
        std::istringstream l_fields(l_str.substr(0, l_nQuote));
        std::string l_strMode, l_strLinks, l_strUid, l_strGid;
        long long l_nSize = 0;
        l_fields >> l_strMode >> l_strLinks >> l_strUid >> l_strGid >> l_nSize;
        // A folder is stored as -1, which tells it apart from an empty file with size 0.
        l_files[l_strName] = l_strMode[0] == 'd' ? -1 : l_nSize;
    }
    return l_files;
}

// True only if both the extraction and the chmod succeed. The chmod gives the owner write access,
// since files from a disc image can come out read-only and the test could not delete the folder;
// the capital X adds search permission to folders without making plain files executable.
bool ExtractImage(const std::string& p_strHostImage, const std::string& p_strHostFolder) {
    const std::string l_strCommand = "xorriso -abort_on FATAL -local_charset UTF-8 -osirrox on "
                                     "-indev '" +
                                     p_strHostImage + "' -extract / '" + p_strHostFolder +
                                     "' >/dev/null 2>&1 && chmod -R u+rwX '" + p_strHostFolder +
                                     "'";
    return std::system(l_strCommand.c_str()) == 0;
}

namespace {

// A root that cannot be opened gives an empty set instead of an exception.
std::set<std::string> RelativePaths(const std::filesystem::path& p_root) {
    std::set<std::string> l_paths;
    std::error_code l_ec;
    for (auto l_it = std::filesystem::recursive_directory_iterator(p_root, l_ec);
         !l_ec && l_it != std::filesystem::recursive_directory_iterator(); l_it.increment(l_ec))
        l_paths.insert(l_it->path().lexically_relative(p_root).string());
    return l_paths;
}

bool SameBytes(const std::filesystem::path& p_a, const std::filesystem::path& p_b) {
    std::ifstream l_a(p_a, std::ios::binary), l_b(p_b, std::ios::binary);
    if (!l_a || !l_b) return false;
    std::vector<char> l_bufferA(1 << 16), l_bufferB(1 << 16);
    for (;;) {
        l_a.read(l_bufferA.data(), static_cast<std::streamsize>(l_bufferA.size()));
        l_b.read(l_bufferB.data(), static_cast<std::streamsize>(l_bufferB.size()));
        // A short read at the end is followed by one that delivers nothing, and only then are the
        // files equal. A file of 70000 bytes takes reads of 65536, 4464 and 0; files of different
        // length part at the first unequal count.
        if (l_a.gcount() != l_b.gcount()) return false;
        if (l_a.gcount() == 0) return true;
        if (!std::equal(l_bufferA.begin(), l_bufferA.begin() + l_a.gcount(), l_bufferB.begin()))
            return false;
    }
}

} // namespace

// An empty result means the same relative paths, the same kinds and the same bytes. Times and
// permissions are not compared.
std::vector<std::string> TreeDifferences(const std::string& p_strHostA,
                                         const std::string& p_strHostB) {
    const std::set<std::string> l_a = RelativePaths(p_strHostA), l_b = RelativePaths(p_strHostB);
    std::vector<std::string> l_differences;
    for (const std::string& l_str : l_a)
        if (!l_b.count(l_str)) l_differences.push_back(l_str + " (missing on the second side)");
    for (const std::string& l_str : l_b)
        if (!l_a.count(l_str)) l_differences.push_back(l_str + " (missing on the first side)");
    for (const std::string& l_str : l_a) {
        if (!l_b.count(l_str)) continue;
        const std::filesystem::path l_pathA = std::filesystem::path(p_strHostA) / l_str;
        const std::filesystem::path l_pathB = std::filesystem::path(p_strHostB) / l_str;
        const bool l_bDirA = std::filesystem::is_directory(l_pathA);
        // The kind is settled before the contents, so that SameBytes is not asked to open a
        // folder.
        if (l_bDirA != std::filesystem::is_directory(l_pathB))
            l_differences.push_back(l_str + " (a folder on one side only)");
        else if (!l_bDirA && !SameBytes(l_pathA, l_pathB))
            l_differences.push_back(l_str + " (other bytes)");
    }
    return l_differences;
}

} // namespace qvtest
