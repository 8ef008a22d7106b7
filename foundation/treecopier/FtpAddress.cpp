#include "foundation/treecopier/FtpAddress.h"

namespace qvfile {

bool FtpAddress::Parse(const std::wstring& p_strAddress, FtpAddress& p_out) {
    p_out = FtpAddress();
    (void)p_strAddress;
    return false; // until the program's FTP address parser is plugged in
}

std::wstring FtpAddress::Display() const {
    return L"Ftp://" + strHost + strPath;
}

FtpAddress FtpAddress::Child(const std::wstring& p_strName) const {
    FtpAddress l_child = *this;
    if (l_child.strPath.empty() || l_child.strPath.back() != L'/') l_child.strPath += L'/';
    l_child.strPath += p_strName;
    return l_child;
}

FtpAddress FtpAddress::Parent() const {
    FtpAddress l_parent = *this;
    std::wstring& l_str = l_parent.strPath;
    while (l_str.size() > 1 && l_str.back() == L'/') l_str.pop_back();
    size_t l_n = l_str.rfind(L'/');
    l_str = l_n == std::wstring::npos || l_n == 0 ? L"/" : l_str.substr(0, l_n);
    return l_parent;
}

std::wstring FtpAddress::LastElement() const {
    std::wstring l_str = strPath;
    while (!l_str.empty() && l_str.back() == L'/') l_str.pop_back();
    size_t l_n = l_str.rfind(L'/');
    return l_n == std::wstring::npos ? l_str : l_str.substr(l_n + 1);
}

bool FtpAddress::IsRoot() const {
    std::wstring l_str = strPath;
    while (!l_str.empty() && l_str.back() == L'/') l_str.pop_back();
    // "/C:" is the root of a device's drive.
    return l_str.empty() || (l_str.size() == 3 && l_str[0] == L'/' && l_str[2] == L':');
}

std::wstring MaskLogon(const std::wstring& p_strText) {
    std::wstring l_str = p_strText;
    size_t l_nFrom = 0;
    while ((l_nFrom = l_str.find(L"://", l_nFrom)) != std::wstring::npos) {
        size_t l_nStart = l_nFrom + 3;
        // The logon ends at the last "@" before the next blank or line end.
        size_t l_nEnd = l_str.find_first_of(L" \t\r\n", l_nStart);
        if (l_nEnd == std::wstring::npos) l_nEnd = l_str.size();
        size_t l_nAt = l_str.rfind(L'@', l_nEnd - 1);
        if (l_nAt != std::wstring::npos && l_nAt >= l_nStart && l_nAt < l_nEnd)
            l_str.erase(l_nStart, l_nAt + 1 - l_nStart);
        l_nFrom = l_nStart;
    }
    return l_str;
}

} // namespace qvfile
