#include "foundation/treecopier/FtpAddress.h"

#include "foundation/ftp/FtpUrl.h"

namespace qvfile {

bool FtpAddress::Parse(const std::wstring& p_strAddress, FtpAddress& p_out) {
    p_out = FtpAddress();
    FtpUrl l_url;
    if (!l_url.Parse(p_strAddress) || !l_url.m_bIsFtp) return false;
    p_out.strUser = l_url.m_strUser;
    p_out.strPassword = l_url.m_strPassword;
    p_out.strHost = l_url.m_strHost;
    p_out.strPath = l_url.m_strPathPrefix + l_url.m_strPath;
    if (p_out.strPath.empty() || p_out.strPath[0] != L'/') p_out.strPath.insert(0, 1, L'/');
    return true;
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

} // namespace qvfile
