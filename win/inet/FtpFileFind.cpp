/*
 * Fetches the whole listing of the connection's current folder in FindFile, keeps the matching
 * entries in memory, and lets FindNextFile move an index over them without asking the server
 * again. The getters read the entry at that index and give empty or zero values when there is
 * none. The connection is borrowed, so it must outlive the FindFile calls.
 */
#include "win/inet/FtpFileFind.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/Find.h"
#include "win/inet/FtpConnection.h"
#include "win/inet/FtpControl.h"

#include <ctime>

namespace win {

CFtpFileFind::CFtpFileFind(CFtpConnection* p_pConnection, DWORD_PTR)
    : m_pConnection(p_pConnection) {}

BOOL CFtpFileFind::FindFile(const wchar_t* p_pszName, DWORD) {
    Close();
    if (!m_pConnection) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // Without a control object the connection reports the drop itself.
    if (!m_pConnection->Control()) return m_pConnection->Failed(ERROR_FTP_DROPPED);
    std::string l_strBody;
    bool l_bMlsd = false;
    const DWORD l_dw =
        m_pConnection->Control()->List(m_pConnection->RemotePath(L""), l_strBody, l_bMlsd);
    if (l_dw != ERROR_SUCCESS) return m_pConnection->Failed(l_dw);
    const std::time_t l_now = std::time(nullptr);
    struct tm l_tm;
    gmtime_r(&l_now, &l_tm);
    const std::wstring l_strPattern = p_pszName ? p_pszName : L"*";
    const bool l_bAll = l_strPattern == L"*" || l_strPattern == L"*.*";
    for (auto& l_item : inet::FtpListing::ParseBody(l_strBody, l_bMlsd, l_tm.tm_year + 1900))
        if (l_bAll || fs::MatchFileWildcard(l_strPattern, l_item.strName))
            m_items.push_back(std::move(l_item));
    m_pConnection->Succeeded();
    if (m_items.empty()) return Fail(ERROR_NO_MORE_FILES, FALSE);
    return TRUE;
}

BOOL CFtpFileFind::FindNextFile() {
    // With two entries the first call moves from -1 to 0 and returns TRUE, the second moves to 1
    // and returns FALSE with that entry still readable, and a third fails here without moving.
    if (m_nAt + 1 >= static_cast<long>(m_items.size())) return Fail(ERROR_NO_MORE_FILES, FALSE);
    ++m_nAt;
    return m_nAt + 1 < static_cast<long>(m_items.size()) ? TRUE : FALSE;
}

void CFtpFileFind::Close() {
    m_items.clear();
    // Before the first entry, so FindNextFile must run before the getters have something to read.
    m_nAt = -1;
}

const inet::FtpItem* CFtpFileFind::Current() const {
    if (m_nAt < 0 || m_nAt >= static_cast<long>(m_items.size())) return nullptr;
    return &m_items[static_cast<size_t>(m_nAt)];
}

std::wstring CFtpFileFind::GetFileName() const {
    const inet::FtpItem* l_pItem = Current();
    return l_pItem ? l_pItem->strName : L"";
}

BOOL CFtpFileFind::IsDirectory() const {
    const inet::FtpItem* l_pItem = Current();
    return l_pItem && l_pItem->bDirectory ? TRUE : FALSE;
}

BOOL CFtpFileFind::IsDots() const {
    const std::wstring l_strName = GetFileName();
    return l_strName == L"." || l_strName == L".." ? TRUE : FALSE;
}

unsigned long long CFtpFileFind::GetLength() const {
    const inet::FtpItem* l_pItem = Current();
    return l_pItem ? l_pItem->nSize : 0;
}

} // namespace win
