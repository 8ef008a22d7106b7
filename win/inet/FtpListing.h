#pragma once
// The lines of an FTP folder listing, in the machine-readable form (MLSD) or in the two forms
// a plain LIST gives (Unix "ls -l" and DOS): read by CFtpFileFind and by the copy library.

#include <ctime>
#include <string>
#include <vector>

namespace win::inet {

struct FtpItem {
    std::wstring strName;
    bool bDirectory = false;
    unsigned long long nSize = 0;
    struct timespec mtime = {0, 0};
};

class FtpListing {
public:
    enum class Line { Item, Skip, Unknown };

    // "type=file;size=5;modify=20240102030405; name". The folder itself and its parent skip.
    static Line ParseMlsd(const std::string& p_strLine, FtpItem& p_out);
    // "-rw-r--r-- 1 user group 5 Jan 02 03:04 name" or "01-02-24  03:04AM  <DIR>  name".
    // p_nYear: the current year, for Unix lines that give none.
    static Line ParseList(const std::string& p_strLine, int p_nYear, FtpItem& p_out);
    // The items of a whole listing as the server sent it: lines ended by LF or CR LF, each read
    // by ParseMlsd or ParseList; lines that skip or are not understood are left out.
    static std::vector<FtpItem> ParseBody(const std::string& p_strBody, bool p_bMlsd, int p_nYear);
};

} // namespace win::inet
