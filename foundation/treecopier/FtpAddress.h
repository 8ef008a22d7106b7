#pragma once
// Inside the copy library: an "Ftp://user:password@address/path" address in its parts.

#include <string>

namespace qvfile {

struct FtpAddress {
    std::wstring strUser;
    std::wstring strPassword;
    std::wstring strHost; // the emulated device address, dotted IPv4
    std::wstring strPath; // "/" separated, with a leading "/"; the prefix ("/C:") included

    // Whether the text is an FTP address, and its parts.
    static bool Parse(const std::wstring& p_strAddress, FtpAddress& p_out);
    // "Ftp://address/path": the address as messages and log lines show it, without logon.
    std::wstring Display() const;
    // The address of an element below this one.
    FtpAddress Child(const std::wstring& p_strName) const;
    // The folder that holds this path, and this path's last element.
    FtpAddress Parent() const;
    std::wstring LastElement() const;
    bool IsRoot() const;
};

} // namespace qvfile
