#include "tests/foundation/treecopier/CopyTestSupport.h"

#include <filesystem>

namespace qvtest {

std::set<std::string> FilesBelow(const std::string& p_strHostDir) {
    std::set<std::string> l_out;
    std::error_code l_ec;
    for (auto l_it = std::filesystem::recursive_directory_iterator(p_strHostDir, l_ec);
         !l_ec && l_it != std::filesystem::recursive_directory_iterator(); l_it.increment(l_ec)) {
        if (l_it->is_symlink() || !l_it->is_directory())
            l_out.insert(std::filesystem::relative(l_it->path(), p_strHostDir).string());
    }
    return l_out;
}

} // namespace qvtest
