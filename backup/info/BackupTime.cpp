#include "backup/info/BackupTime.h"

#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <locale>
#include <sstream>

namespace qvn {

namespace {

// Whether the time of day after the date ("14:02:11", "14:02", "14:02:11.5") has each field in
// its range: the stream reader carries "99:99:99" into a later day instead of failing.
bool TimeOfDayInRange(const std::string& p_str) {
    const char* const kBlanks = " \t\r\n\v\f";
    const size_t l_nDate = p_str.find_first_not_of(kBlanks);
    const size_t l_nBlank = p_str.find_first_of(kBlanks, l_nDate);
    const size_t l_nFirst = p_str.find_first_not_of(kBlanks, l_nBlank);
    if (l_nFirst == std::string::npos) return true; // a date alone, or a special value
    const size_t l_nLast = p_str.find_last_not_of(kBlanks);
    std::string l_strTime = p_str.substr(l_nFirst, l_nLast + 1 - l_nFirst);
    const size_t l_nFraction = l_strTime.find('.');
    if (l_nFraction != std::string::npos) l_strTime.resize(l_nFraction);
    const int kLimits[] = {24, 60, 60};
    size_t l_nPos = 0;
    for (int l_nLimit : kLimits) {
        const size_t l_nEnd = std::min(l_strTime.find(':', l_nPos), l_strTime.size());
        const std::string l_strField = l_strTime.substr(l_nPos, l_nEnd - l_nPos);
        if (l_strField.empty() || l_strField.size() > 2 ||
            l_strField.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(l_strField) >= l_nLimit)
            return false;
        if (l_nEnd == l_strTime.size()) return true;
        l_nPos = l_nEnd + 1;
    }
    return false; // a fourth field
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
        // Trailing text or a field of the time of day past its range is no time the program
        // wrote.
        l_in >> std::ws;
        if (!l_in.eof()) return l_bad;
        if (!l_time.is_special() && !TimeOfDayInRange(l_in.str())) return l_bad;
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
