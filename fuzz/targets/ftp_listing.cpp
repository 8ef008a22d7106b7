// A folder listing of any bytes, as an FTP server's data connection hands it over, read as MLSD
// and as a plain LIST (Unix and DOS lines), with the year a clock would give. Every item has a
// name, a folder has no size, and a time lies between 1970 and the end of year 9999, the range
// a file time takes.

#include "fuzz/support/FuzzMachine.h"
#include "win/inet/FtpListing.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <string>

namespace {

constexpr long long kLastSecondOf9999 = 253402300799LL;

void Check(const std::vector<win::inet::FtpItem>& p_items, size_t p_nLines) {
    QVFUZZ_CHECK(p_items.size() <= p_nLines, "more items than lines");
    for (const auto& l_item : p_items) {
        const std::string l_strName = win::text::WideToUtf8(l_item.strName);
        QVFUZZ_CHECK(!l_item.strName.empty(), "an item without a name");
        QVFUZZ_CHECK(!l_item.bDirectory || l_item.nSize == 0, "a folder with a size: " + l_strName);
        QVFUZZ_CHECK(l_item.mtime.tv_sec >= 0 && l_item.mtime.tv_sec <= kLastSecondOf9999 &&
                         l_item.mtime.tv_nsec == 0,
                     "a time no file can have: " + std::to_string(l_item.mtime.tv_sec));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::string l_strBody = qvfuzz::Bytes(p_pData, p_nSize);
    const size_t l_nLines =
        static_cast<size_t>(std::count(l_strBody.begin(), l_strBody.end(), '\n')) + 1;
    Check(win::inet::FtpListing::ParseBody(l_strBody, true, 2024), l_nLines);
    Check(win::inet::FtpListing::ParseBody(l_strBody, false, 2024), l_nLines);
    return 0;
}
