#pragma once
// CFtpFileFind: the entries of the connection's current remote folder, read fresh from the
// server at every FindFile (MLSD, else LIST in its Unix or DOS form). As with MFC, FindFile
// finds and FindNextFile steps onto each entry in turn, returning FALSE on the last one:
//
//   win::CFtpFileFind l_find(l_pConnection);
//   BOOL l_bMore = l_find.FindFile();
//   while (l_bMore) { l_bMore = l_find.FindNextFile(); Use(l_find.GetFileName()); }
//
// Names are given as the server lists them; "." and ".." are left out.

#include "win/core/Types.h"
#include "win/inet/FtpListing.h"
#include "win/inet/WinInet.h"

#include <string>
#include <vector>

namespace win {

class CFtpConnection;

class CFtpFileFind {
public:
    explicit CFtpFileFind(CFtpConnection* p_pConnection, DWORD_PTR p_dwContext = 1);
    virtual ~CFtpFileFind() = default;

    // Lists the current folder; with a pattern other than "*" and "*.*", only the names it
    // matches (Windows' wildcards, without regard to case). FALSE with ERROR_NO_MORE_FILES when
    // nothing is listed, or the connection's error when the listing failed.
    BOOL FindFile(const wchar_t* p_pszName = nullptr, DWORD p_dwFlags = INTERNET_FLAG_RELOAD);
    BOOL FindNextFile();
    void Close();

    // Of the entry FindNextFile stepped onto.
    std::wstring GetFileName() const;
    BOOL IsDirectory() const;
    BOOL IsDots() const;
    unsigned long long GetLength() const;

private:
    const inet::FtpItem* Current() const;

    CFtpConnection* m_pConnection;
    std::vector<inet::FtpItem> m_items;
    long m_nAt = -1;
};

} // namespace win
