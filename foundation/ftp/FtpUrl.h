#pragma once
// An FTP address taken apart: "scheme://user:password@a.b.c.d/path". The host is a dotted IPv4
// address. A ":" or "@" in the user or password may be written "%3A" or "%40"; the fields
// hold the decoded texts. The path takes every file and folder name Windows allows; a ":"
// only after a drive letter ("/C:" or "/C%3A"), "*" and "?" only in its last element.

#include <string>

class FtpUrl {
public:
    FtpUrl() = default;
    explicit FtpUrl(const std::wstring& p_strAddress) { Parse(p_strAddress); }

    // Fills the record; returns m_bValid.
    bool Parse(const std::wstring& p_strAddress);

    // The root of the address, "Ftp://user:password@host<prefix>/", with ":" and "@" of the
    // credentials encoded again so that the root parses back to the same fields.
    std::wstring Root() const;

    bool m_bValid = false;
    bool m_bIsFtp = false; // the scheme is "FTP" in any case
    std::wstring m_strScheme;
    std::wstring m_strUser;
    std::wstring m_strPassword;
    std::wstring m_strPathPrefix; // up to and including the first ":" of the path ("/C:")
    std::wstring m_strPath;       // the rest of the path, "/" separated
    std::wstring m_strHost;

    // "%3A" and "%40" (either case) become ":" and "@".
    static std::wstring DecodeCredential(const std::wstring& p_str);
    static std::wstring EncodeCredential(const std::wstring& p_str);
};
