#include "backup/info/BackupTime.h"

#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <locale>
#include <sstream>

namespace qvn {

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
        // Trailing text or a time of day past midnight is no time the program wrote.
        l_in >> std::ws;
        if (!l_in.eof()) return l_bad;
        if (!l_time.is_special() && l_time.time_of_day() >= boost::posix_time::hours(24))
            return l_bad;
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
