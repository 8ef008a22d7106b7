/*
 * Turns the text of an FTP folder listing into items. ParseBody cuts it into lines and hands them
 * to ParseMlsd or to ParseList, which picks the Unix or the DOS form by the first character. The
 * line parsers answer Item, Skip for a line understood but not wanted, or Unknown for one that
 * does not fit, and ParseBody keeps the items alone. Names are converted from UTF-8, and times are
 * read as UTC.
 */
#include "win/inet/FtpListing.h"

#include "win/text/Encoding.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

namespace win::inet {

namespace {

std::string Lower(std::string p_str) {
    for (auto& l_ch : p_str)
        l_ch = static_cast<char>(std::tolower(static_cast<unsigned char>(l_ch)));
    return p_str;
}

bool AllDigits(const std::string& p_str) {
    // An empty field is no number. Signs and blanks fail below too, which matters because strtoull
    // would accept "-5".
    if (p_str.empty()) return false;
    for (char l_ch : p_str)
        if (!std::isdigit(static_cast<unsigned char>(l_ch))) return false;
    return true;
}

// A UTC calendar time in seconds since 1970, up to the year 9999 that file times and MLSD's
// four digits end with; a field out of its range is no time (timegm would carry it over).
bool MakeTime(int p_nYear, int p_nMonth, int p_nDay, int p_nHour, int p_nMinute, int p_nSecond,
              struct timespec& p_out) {
    if (p_nMonth < 1 || p_nMonth > 12 || p_nDay < 1 || p_nDay > 31 || p_nHour < 0 || p_nHour > 23 ||
        p_nMinute < 0 || p_nMinute > 59 || p_nSecond < 0 || p_nSecond > 60 || p_nYear < 1970 ||
        p_nYear > 9999)
        return false;
    struct tm l_tm = {};
    // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    l_tm.tm_year = p_nYear - 1900;
    l_tm.tm_mon = p_nMonth - 1;
    l_tm.tm_mday = p_nDay;
    l_tm.tm_hour = p_nHour;
    l_tm.tm_min = p_nMinute;
    l_tm.tm_sec = p_nSecond;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    p_out.tv_sec = ::timegm(&l_tm);
    p_out.tv_nsec = 0;
    return true;
}

std::wstring Name(const std::string& p_str) {
    return win::text::Utf8ToWide(p_str);
}

// Returns 1 to 12 without regard to case, or 0 for another word, which MakeTime then rejects as
// out of range.
int Month(const std::string& p_str) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string l_str = Lower(p_str);
    for (int l_i = 0; l_i < 12; ++l_i)
        if (l_str == kMonths[l_i]) return l_i + 1;
    return 0;
}

// The text after the n-th run of blanks: a name may hold blanks of its own. With
// p_bOneBlank only one blank separates the name, which may itself begin with blanks.
bool Fields(const std::string& p_strLine, size_t p_nCount, std::vector<std::string>& p_fields,
            std::string& p_strRest, bool p_bOneBlank) {
    size_t l_n = 0;
    p_fields.clear();
    while (p_fields.size() < p_nCount) {
        while (l_n < p_strLine.size() && p_strLine[l_n] == ' ') ++l_n;
        size_t l_nEnd = p_strLine.find(' ', l_n);
        // A field must be followed by a blank, so a line that ends within the counted fields has
        // no name and fails.
        if (l_nEnd == std::string::npos || l_n >= p_strLine.size()) return false;
        p_fields.push_back(p_strLine.substr(l_n, l_nEnd - l_n));
        l_n = l_nEnd;
    }
    // l_n stands on the blank after the last field. Stepping over just that one keeps a name such
    // as " a" whole; the other branch drops all the padding.
    if (p_bOneBlank)
        ++l_n;
    else
        while (l_n < p_strLine.size() && p_strLine[l_n] == ' ') ++l_n;
    p_strRest = l_n < p_strLine.size() ? p_strLine.substr(l_n) : std::string();
    return !p_strRest.empty();
}

// Expects eight fields before the name: mode, links, owner, group, size, month, day, then year or
// time. "drwxr-xr-x 2 ftp ftp 4096 Mar 5 2023 My Files" gives the folder "My Files" dated 5 March
// 2023.
FtpListing::Line ParseUnix(const std::string& p_strLine, int p_nYear, FtpItem& p_out) {
    std::vector<std::string> l_f;
    std::string l_strName;
    // "ls -l" puts one blank before the name.
    if (!Fields(p_strLine, 8, l_f, l_strName, true) || l_f[0].size() < 10)
        return FtpListing::Line::Unknown;
    // Tested before the size, since "ls" prints two device numbers in that place and such a line
    // would otherwise come out as Unknown instead of Skip.
    const char l_cType = l_f[0][0];
    if (l_cType != '-' && l_cType != 'd') return FtpListing::Line::Skip; // links, devices
    if (!AllDigits(l_f[4])) return FtpListing::Line::Unknown;
    int l_nMonth = Month(l_f[5]);
    int l_nDay = std::atoi(l_f[6].c_str());
    int l_nYear = p_nYear, l_nHour = 0, l_nMinute = 0;
    // The last field holds either a time or a year: "14:30" gives hour 14 and minute 30, while
    // "2023" gives the year and leaves the time at midnight.
    if (l_f[7].find(':') != std::string::npos) {
        l_nHour = std::atoi(l_f[7].c_str());
        l_nMinute = std::atoi(l_f[7].c_str() + l_f[7].find(':') + 1);
    } else if (AllDigits(l_f[7])) {
        l_nYear = std::atoi(l_f[7].c_str());
    } else {
        return FtpListing::Line::Unknown;
    }
    if (!MakeTime(l_nYear, l_nMonth, l_nDay, l_nHour, l_nMinute, 0, p_out.mtime))
        return FtpListing::Line::Unknown;
    if (l_strName == "." || l_strName == "..") return FtpListing::Line::Skip;
    p_out.bDirectory = l_cType == 'd';
    // The size printed for a folder is not the size of its contents, so it is reported as 0.
    p_out.nSize = p_out.bDirectory ? 0 : std::strtoull(l_f[4].c_str(), nullptr, 10);
    p_out.strName = Name(l_strName);
    return FtpListing::Line::Item;
}

// Reads lines such as "03-05-24 02:15PM <DIR> My Files": month, day and year, a time, then "<DIR>"
// or the size.
FtpListing::Line ParseDos(const std::string& p_strLine, FtpItem& p_out) {
    std::vector<std::string> l_f;
    std::string l_strName;
    if (!Fields(p_strLine, 3, l_f, l_strName, false)) return FtpListing::Line::Unknown;
    int l_nMonth = 0, l_nDay = 0, l_nYear = 0, l_nHour = 0, l_nMinute = 0;
    char l_szAmPm[3] = {};
    // The AM/PM mark is optional, so two values are enough and "14:15" is accepted. "%2s" writes
    // two characters and a terminator, just what l_szAmPm holds.
    if (std::sscanf(l_f[0].c_str(), "%d-%d-%d", &l_nMonth, &l_nDay, &l_nYear) != 3 ||
        std::sscanf(l_f[1].c_str(), "%d:%d%2s", &l_nHour, &l_nMinute, l_szAmPm) < 2)
        return FtpListing::Line::Unknown;
    // Two-digit years fall in 1970 to 2069: 24 becomes 2024 and 99 becomes 1999. Four-digit years
    // pass unchanged.
    if (l_nYear < 100) l_nYear += l_nYear < 70 ? 2000 : 1900;
    std::string l_strAmPm = Lower(l_szAmPm);
    // 02 PM becomes 14 and 12 PM stays 12; the next line turns 12 AM into 0.
    if (l_strAmPm == "pm" && l_nHour < 12) l_nHour += 12;
    if (l_strAmPm == "am" && l_nHour == 12) l_nHour = 0;
    if (!MakeTime(l_nYear, l_nMonth, l_nDay, l_nHour, l_nMinute, 0, p_out.mtime))
        return FtpListing::Line::Unknown;
    if (l_f[2] == "<DIR>") {
        p_out.bDirectory = true;
        p_out.nSize = 0;
    } else if (AllDigits(l_f[2])) {
        p_out.bDirectory = false;
        p_out.nSize = std::strtoull(l_f[2].c_str(), nullptr, 10);
    } else {
        return FtpListing::Line::Unknown;
    }
    if (l_strName == "." || l_strName == "..") return FtpListing::Line::Skip;
    p_out.strName = Name(l_strName);
    return FtpListing::Line::Item;
}

} // namespace

FtpListing::Line FtpListing::ParseMlsd(const std::string& p_strLine, FtpItem& p_out) {
    p_out = FtpItem();
    // The first blank ends the facts, so later blanks belong to the name: "type=file;size=12; a
    // b.txt" gives "a b.txt".
    size_t l_nSpace = p_strLine.find(' ');
    if (l_nSpace == std::string::npos || l_nSpace + 1 >= p_strLine.size()) return Line::Unknown;
    std::string l_strFacts = p_strLine.substr(0, l_nSpace);
    std::string l_strType;
    std::istringstream l_in(l_strFacts);
    std::string l_strFact;
    while (std::getline(l_in, l_strFact, ';')) {
        size_t l_nEq = l_strFact.find('=');
        // A piece without "=" is passed over, and so is a fact with another key; their order does
        // not matter.
        if (l_nEq == std::string::npos) continue;
        std::string l_strKey = Lower(l_strFact.substr(0, l_nEq));
        std::string l_strValue = l_strFact.substr(l_nEq + 1);
        if (l_strKey == "type") {
            l_strType = Lower(l_strValue);
        } else if (l_strKey == "size" && AllDigits(l_strValue)) {
            p_out.nSize = std::strtoull(l_strValue.c_str(), nullptr, 10);
        } else if (l_strKey == "modify" && l_strValue.size() >= 14 &&
                   AllDigits(l_strValue.substr(0, 14))) {
            auto l_n = [&](size_t p_nAt, size_t p_nLen) {
                return std::atoi(l_strValue.substr(p_nAt, p_nLen).c_str());
            };
            // Takes the fixed positions of YYYYMMDDHHMMSS and ignores a fraction after them. The
            // result is not tested: a date out of range leaves mtime as FtpItem made it, and the
            // entry is still listed.
            MakeTime(l_n(0, 4), l_n(4, 2), l_n(6, 2), l_n(8, 2), l_n(10, 2), l_n(12, 2),
                     p_out.mtime);
        }
    }
    if (l_strType == "cdir" || l_strType == "pdir") return Line::Skip;
    if (l_strType != "file" && l_strType != "dir") return Line::Skip; // links, devices
    p_out.bDirectory = l_strType == "dir";
    // Done after the loop because a size fact may come before or after the type; folders thus
    // report 0 here as in the LIST forms.
    if (p_out.bDirectory) p_out.nSize = 0;
    p_out.strName = Name(p_strLine.substr(l_nSpace + 1));
    return Line::Item;
}

FtpListing::Line FtpListing::ParseList(const std::string& p_strLine, int p_nYear, FtpItem& p_out) {
    p_out = FtpItem();
    if (p_strLine.empty()) return Line::Skip;
    // The block count that "ls -l" prints ahead of the entries.
    if (p_strLine.compare(0, 6, "total ") == 0) return Line::Skip;
    // A DOS line starts with its date, a Unix line with a type letter or dash, so one character
    // tells them apart.
    if (std::isdigit(static_cast<unsigned char>(p_strLine[0]))) return ParseDos(p_strLine, p_out);
    return ParseUnix(p_strLine, p_nYear, p_out);
}

std::vector<FtpItem> FtpListing::ParseBody(const std::string& p_strBody, bool p_bMlsd,
                                           int p_nYear) {
    std::vector<FtpItem> l_items;
    size_t l_nStart = 0;
    while (l_nStart < p_strBody.size()) {
        size_t l_nEnd = p_strBody.find('\n', l_nStart);
        // The last line may lack its newline; it then runs to the end of the body, and l_nStart
        // below passes the end and stops the loop.
        if (l_nEnd == std::string::npos) l_nEnd = p_strBody.size();
        std::string l_strLine = p_strBody.substr(l_nStart, l_nEnd - l_nStart);
        while (!l_strLine.empty() && (l_strLine.back() == '\r' || l_strLine.back() == '\n'))
            l_strLine.pop_back();
        l_nStart = l_nEnd + 1;
        FtpItem l_item;
        const Line l_kind =
            p_bMlsd ? ParseMlsd(l_strLine, l_item) : ParseList(l_strLine, p_nYear, l_item);
        // One unreadable line does not fail the listing; the rest is still returned.
        if (l_kind == Line::Item) l_items.push_back(std::move(l_item));
    }
    return l_items;
}

} // namespace win::inet
