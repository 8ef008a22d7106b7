#include "backup/info/BackupTime.h"

#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cctype>
#include <locale>
#include <sstream>

namespace qvn {

namespace {

// Whether a text has the form the program writes, "2012-Mar-05 14:02:11" (the time of day, or
// its last fields, may be missing; the seconds may have a fraction), each field of the time of
// day in its range. The stream reader takes any character between two fields and carries
// "99:99:99" into a later day: a damaged text would read as another time.
bool IsWrittenForm(const std::string& p_str) {
    const char* const kBlanks = " \t\r\n\v\f";
    const size_t l_nFirst = p_str.find_first_not_of(kBlanks);
    if (l_nFirst == std::string::npos) return false;
    const std::string l_str =
        p_str.substr(l_nFirst, p_str.find_last_not_of(kBlanks) + 1 - l_nFirst);
    if (l_str.size() < 11 || l_str[4] != '-' || l_str[8] != '-') return false;
    if (l_str.size() == 11) return true;
    if (l_str[11] != ' ') return false;
    const int kLimits[] = {24, 60, 60};
    size_t l_nPos = 12;
    for (int l_nField = 0; l_nField < 3; ++l_nField) {
        if (l_nPos + 2 > l_str.size() || !std::isdigit(static_cast<unsigned char>(l_str[l_nPos])) ||
            !std::isdigit(static_cast<unsigned char>(l_str[l_nPos + 1])) ||
            (l_str[l_nPos] - '0') * 10 + (l_str[l_nPos + 1] - '0') >= kLimits[l_nField])
            return false;
        l_nPos += 2;
        if (l_nPos == l_str.size()) return true;
        if (l_nField < 2 && l_str[l_nPos] == ':') {
            ++l_nPos;
            continue;
        }
        if (l_nField < 2 || l_str[l_nPos] != '.' || l_nPos + 1 == l_str.size()) return false;
    }
    return l_str.find_first_not_of("0123456789", l_nPos + 1) == std::string::npos;
}

} // namespace

std::wstring FormatBackupTime(const boost::posix_time::ptime& p_time) {
    // The classic locale keeps the default facet's English month names.
    std::ostringstream l_out;
    l_out.imbue(std::locale::classic());
    l_out << p_time;
    return win::text::Utf8ToWide(l_out.str());
}

boost::posix_time::ptime ParseBackupTime(const std::wstring& p_strText) {
    try {
        std::istringstream l_in(win::text::WideToUtf8(p_strText));
        l_in.imbue(std::locale::classic());
        boost::posix_time::ptime l_time(boost::posix_time::not_a_date_time);
        l_in >> l_time;
        const boost::posix_time::ptime l_bad(boost::posix_time::not_a_date_time);
        if (l_in.fail()) return l_bad;
        // Trailing text, another separator or a field past its range is no time the program
        // wrote.
        l_in >> std::ws;
        if (!l_in.eof()) return l_bad;
        if (!l_time.is_special() && !IsWrittenForm(l_in.str())) return l_bad;
        return l_time;
    } catch (...) {
        // Out-of-range fields throw from the date constructors.
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
}

boost::posix_time::ptime LocalTimeNow() {
    win::SYSTEMTIME l_st;
    win::GetLocalTime(&l_st);
    return boost::posix_time::ptime(
        boost::gregorian::date(l_st.wYear, l_st.wMonth, l_st.wDay),
        boost::posix_time::time_duration(l_st.wHour, l_st.wMinute, l_st.wSecond));
}

} // namespace qvn
