/*
 * Forwards the DAO-style database calls to a shared dao::Connection and builds new database files
 * from SQL text. Between Open and Close the object holds one reference to the connection; table
 * queries go through it and throw DAO_OBJECT_CLOSED without one. File creation is separate from
 * that object: the Windows path is mapped and checked first, then the host-path function builds
 * under a temporary name and links the result into place.
 */
#include "win/dao/DaoDatabase.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/dao/DaoEngine.h"
#include "win/machine/PathMap.h"

#include <atomic>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

namespace win {

CDaoDatabase::~CDaoDatabase() {
    Close();
}

// The old connection goes before anything is checked, so an Open that throws leaves the object
// closed, not on its former file.
void CDaoDatabase::Open(const wchar_t* p_pszName, BOOL p_bExclusive, BOOL p_bReadOnly,
                        const wchar_t* p_pszConnect) {
    Close();
    if (p_pszConnect && *p_pszConnect)
        throw CDaoException(DAO_NO_ISAM, L"Could not find installable ISAM.");
    m_pConnection = dao::Connection::Open(p_pszName ? p_pszName : L"", p_bExclusive != FALSE,
                                          p_bReadOnly != FALSE);
}

BOOL CDaoDatabase::IsOpen() const {
    return m_pConnection && m_pConnection->IsOpen();
}

// Record sets hold their own reference to the connection, so dropping this one would not close the
// file. Closing the connection itself does, and their next Db() call then throws.
void CDaoDatabase::Close() {
    if (m_pConnection) m_pConnection->Close();
    m_pConnection.reset();
}

std::wstring CDaoDatabase::GetName() const {
    return m_pConnection ? m_pConnection->Name() : std::wstring();
}

short CDaoDatabase::GetTableDefCount() {
    if (!m_pConnection) throw CDaoException(DAO_OBJECT_CLOSED, L"The database is closed.");
    return static_cast<short>(m_pConnection->TableNames().size());
}

// The list is read afresh on each call, so an index from an earlier GetTableDefCount can be out of
// range or name another table if tables changed in between.
void CDaoDatabase::GetTableDefInfo(int p_nIndex, CDaoTableDefInfo& p_info) {
    if (!m_pConnection) throw CDaoException(DAO_OBJECT_CLOSED, L"The database is closed.");
    const auto l_names = m_pConnection->TableNames();
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= l_names.size())
        throw CDaoException(DAO_NO_SUCH_TABLE, L"No table number " + std::to_wstring(p_nIndex) +
                                                   L" in the collection.");
    p_info.m_strName = l_names[static_cast<size_t>(p_nIndex)];
}

// Each connection is released by its own database's Close; there is no engine-wide state left
// to end, and another object's open database must stay usable.
void AfxDaoTerm() {}

namespace dao {

namespace {

// Together with the process id this gives every build its own temporary name, even when two
// threads build for the same target.
std::atomic<unsigned> g_nBuildCount{0};

} // namespace

DWORD CreateDatabaseFileFromSql(const std::string& p_strHostPath, const std::string& p_strSql,
                                std::string& p_strError) {
    p_strError.clear();
    if (::access(p_strHostPath.c_str(), F_OK) == 0) return ERROR_FILE_EXISTS;
    const std::string l_strBuild = p_strHostPath + ".~qvdb" + std::to_string(::getpid()) + "-" +
                                   std::to_string(g_nBuildCount++);
    sqlite3* l_pDb = nullptr;
    int l_nRc = sqlite3_open_v2(l_strBuild.c_str(), &l_pDb,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (l_nRc == SQLITE_OK) {
        char* l_pszError = nullptr;
        l_nRc = sqlite3_exec(l_pDb, p_strSql.c_str(), nullptr, nullptr, &l_pszError);
        if (l_pszError) p_strError = l_pszError;
        sqlite3_free(l_pszError);
    } else {
        p_strError = sqlite3_errstr(l_nRc);
    }
    // The handle is closed before the link below, so the file is finished when it gets its final
    // name. After a link both names lead to the same file, and removing the build name leaves the
    // target in place.
    sqlite3_close_v2(l_pDb);
    DWORD l_dw = ERROR_SUCCESS;
    // The low byte is the primary SQLite code: an extended code such as 270 (14 + 256) still
    // counts as SQLITE_CANTOPEN, which is 14.
    if (l_nRc != SQLITE_OK)
        l_dw = (l_nRc & 0xFF) == SQLITE_CANTOPEN ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_DATA;
    // link() takes the name only when nothing has it: a file made meanwhile is never replaced.
    else if (::link(l_strBuild.c_str(), p_strHostPath.c_str()) != 0)
        l_dw = errno == EEXIST ? ERROR_FILE_EXISTS : Win32FromErrno(errno);
    ::unlink(l_strBuild.c_str());
    ::unlink((l_strBuild + "-journal").c_str());
    return l_dw;
}

DWORD CreateDatabaseFromSql(const std::wstring& p_strPath, const std::string& p_strSql,
                            std::string& p_strError) {
    p_strError.clear();
    path::Mapped l_mapped;
    if (DWORD l_dw = path::Map(p_strPath, l_mapped)) return l_dw;
    if (l_mapped.bExists) return ERROR_FILE_EXISTS;
    if (!l_mapped.bParentExists) return ERROR_PATH_NOT_FOUND;
    if (l_mapped.bReadOnlyVolume) return ERROR_ACCESS_DENIED;
    return CreateDatabaseFileFromSql(l_mapped.strHost, p_strSql, p_strError);
}

} // namespace dao
} // namespace win
