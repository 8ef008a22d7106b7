#pragma once
// The time text of the backup records: "2012-Mar-05 14:02:11", with English month names
// whatever the locale, and "not-a-date-time" for a time never set.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace qvn {

std::wstring FormatBackupTime(const boost::posix_time::ptime& p_time);
// A malformed text gives not-a-date-time; it never throws.
boost::posix_time::ptime ParseBackupTime(const std::wstring& p_strText);
// The machine's local time now, to the second.
boost::posix_time::ptime LocalTimeNow();

} // namespace qvn
