#include "tests/support/BurnFixture.h"

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

namespace qvtest {

std::string RecorderIni(const std::string& p_strMedia, const std::string& p_strExtra) {
    return "[Recorder F]\nProduct=DVDRW TEST\nMedia=" + p_strMedia + "\n" + p_strExtra;
}

std::map<std::string, long long> ListImage(const std::string& p_strHostImage) {
    std::map<std::string, long long> l_files;
    // Without Rock Ridge on the disc the Joliet names are the ones xorriso shows; in UTF-8
    // whatever the locale, which would otherwise mangle every name beyond ASCII.
    const std::string l_strCommand = "xorriso -abort_on FATAL -local_charset UTF-8 -indev '" +
                                     p_strHostImage + "' -find / -exec lsdl -- 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> l_pipe(::popen(l_strCommand.c_str(), "r"), ::pclose);
    if (!l_pipe) return l_files;
    std::array<char, 4096> l_line;
    while (std::fgets(l_line.data(), l_line.size(), l_pipe.get())) {
        std::string l_str(l_line.data());
        size_t l_nQuote = l_str.find('\'');
        if (l_nQuote == std::string::npos || l_str.size() < 10) continue;
        std::string l_strName = l_str.substr(l_nQuote + 1);
        l_strName = l_strName.substr(0, l_strName.rfind('\''));
        if (l_strName == "/") continue;
        std::istringstream l_fields(l_str.substr(0, l_nQuote));
        std::string l_strMode, l_strLinks, l_strUid, l_strGid;
        long long l_nSize = 0;
        l_fields >> l_strMode >> l_strLinks >> l_strUid >> l_strGid >> l_nSize;
        l_files[l_strName] = l_strMode[0] == 'd' ? -1 : l_nSize;
    }
    return l_files;
}

} // namespace qvtest
