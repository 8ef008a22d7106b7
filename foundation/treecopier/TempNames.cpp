/*
 * Makes and recognises the names of unfinished files and folders by four suffixes, and keeps the
 * set of temporary files this process is writing. The makers append a suffix, the tests compare
 * the end of a name with it, and SwappedFolderOf cuts it off again. The live set is shared by the
 * threads of the process under one mutex; the names themselves need no lock.
 */
#include "foundation/treecopier/TempNames.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cwchar>
#include <mutex>
#include <random>
#include <set>
#include <unistd.h>

namespace qvfile {

namespace {

constexpr const char* kFile = ".~qvtmp";
constexpr const char* kNew = ".~qvnew";
constexpr const char* kOld = ".~qvold";
constexpr const char* kJournal = ".~qvjnl";
// The length of each suffix above. EndsWith and SwappedFolderOf count on it, so a new suffix must
// have seven characters too.
constexpr size_t kSuffix = 7;

// Only the name is lowered before the comparison, so the suffixes must be written in lower case.
template <typename S> bool EndsWith(const S& p_str, const char* p_pszSuffix) {
    if (p_str.size() < kSuffix) return false;
    for (size_t l_i = 0; l_i < kSuffix; ++l_i) {
        auto l_ch = p_str[p_str.size() - kSuffix + l_i];
        // std::tolower is defined for unsigned char values and EOF only; UTF-8 bytes in a signed
        // char are negative and wide characters can be far larger.
        if (l_ch < 0 || l_ch > 0x7F) return false;
        if (std::tolower(static_cast<int>(l_ch)) != p_pszSuffix[l_i]) return false;
    }
    return true;
}

template <typename S> bool AnyTemporary(const S& p_str) {
    return EndsWith(p_str, kFile) || EndsWith(p_str, kNew) || EndsWith(p_str, kOld) ||
           EndsWith(p_str, kJournal);
}

std::mutex& LiveMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
std::set<std::string>& Live() {
    static auto* s_p = new std::set<std::string>;
    return *s_p;
}

std::wstring Wide(const char* p_psz) {
    return std::wstring(p_psz, p_psz + std::char_traits<char>::length(p_psz));
}

} // namespace

std::string TemporaryFileNameUtf8() {
    // Unique within the process by the counter, across processes by the seed.
    static std::atomic<unsigned> s_nNext{static_cast<unsigned>(
        std::random_device{}() ^ static_cast<unsigned>(::getpid()) ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()))};
    static const char kHex[] = "0123456789abcdef";
    // The step is odd, so the 32-bit counter wraps through every value before one comes again.
    unsigned l_n = s_nNext.fetch_add(0x9E3779B9u);
    std::string l_str(8, '0');
    // Filled from the last digit backwards: 0x1A gives "0000001a".
    for (int l_i = 7; l_i >= 0; --l_i, l_n >>= 4) l_str[static_cast<size_t>(l_i)] = kHex[l_n & 15];
    return l_str + kFile;
}

std::wstring TemporaryFileName() {
    const std::string l_str = TemporaryFileNameUtf8();
    return std::wstring(l_str.begin(), l_str.end());
}

std::wstring NewFolderName(const std::wstring& p_strName) {
    return p_strName + Wide(kNew);
}

std::wstring OldFolderName(const std::wstring& p_strName) {
    return p_strName + Wide(kOld);
}

std::wstring SwapJournalName() {
    return L"Quovane" + Wide(kJournal);
}

bool IsTemporaryName(const std::wstring& p_strName) {
    return AnyTemporary(p_strName);
}

bool IsTemporaryName(const std::string& p_strUtf8Name) {
    return AnyTemporary(p_strUtf8Name);
}

bool IsTemporaryFileName(const std::string& p_strUtf8Name) {
    return EndsWith(p_strUtf8Name, kFile);
}

bool IsNewFolderName(const std::wstring& p_strName) {
    return EndsWith(p_strName, kNew) && p_strName.size() > kSuffix;
}

std::wstring SwappedFolderOf(const std::wstring& p_strName) {
    // A bare suffix names no folder and gives an empty result; "Data.~qvnew" has 11 characters and
    // gives the first 4, "Data".
    if (p_strName.size() <= kSuffix || !(EndsWith(p_strName, kNew) || EndsWith(p_strName, kOld)))
        return std::wstring();
    return p_strName.substr(0, p_strName.size() - kSuffix);
}

// The set does not count: one call with false ends the mark, however often the place was set. The
// text must be the same in both calls.
void SetLiveTemporary(const std::string& p_strPlace, bool p_bLive) {
    std::lock_guard<std::mutex> l_lock(LiveMutex());
    if (p_bLive)
        Live().insert(p_strPlace);
    else
        Live().erase(p_strPlace);
}

bool IsLiveTemporary(const std::string& p_strPlace) {
    std::lock_guard<std::mutex> l_lock(LiveMutex());
    return Live().count(p_strPlace) != 0;
}

} // namespace qvfile
