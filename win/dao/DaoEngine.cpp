/*
 * Opens SQLite files as DAO connections, runs statements on them and turns SQLite failures into
 * CDaoException. Connection::Open maps the Windows path, checks sharing and the file header, then
 * opens the handle and reads once to prove the file usable. Query wraps one prepared statement,
 * and both it and Connection::Exec report failures through ThrowSqlite, which picks the number
 * with DaoCodeFromSqlite. The lock wait is shared by the whole process and read atomically.
 */
#include "win/dao/DaoEngine.h"

#include "win/core/Errors.h"
#include "win/dao/DaoException.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Files.h"
#include "win/fs/HostFile.h"
#include "win/machine/PathMap.h"
#include "win/registry/Statement.h"
#include "win/text/Encoding.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace win::dao {

namespace {

std::atomic<int> g_nLockWaitMs{kDefaultLockWaitMs};

// Every SQLite file begins with these 16 bytes; anything else is another engine's file (or
// none), which SQLite itself would only find out at the first read, and an empty file it
// would even take for a new database.
bool HasSqliteHeader(const std::string& p_strHost) {
    static const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                     'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::FILE* l_pFile = std::fopen(p_strHost.c_str(), "rb");
    if (!l_pFile) return false;
    char l_buf[sizeof kHeader] = {};
    // A file shorter than 16 bytes gives a short count and is refused, the empty file included.
    const size_t l_nRead = std::fread(l_buf, 1, sizeof l_buf, l_pFile);
    std::fclose(l_pFile);
    return l_nRead == sizeof l_buf && std::memcmp(l_buf, kHeader, sizeof l_buf) == 0;
}

} // namespace

int LockWaitMs() {
    return g_nLockWaitMs.load();
}

// A negative wait becomes 0, which makes SQLite report a lock at once instead of waiting.
void SetLockWaitMs(int p_nMs) {
    g_nLockWaitMs.store(p_nMs < 0 ? 0 : p_nMs);
}

// The extended code is tried first because it tells the constraints apart; the low byte then
// decides the rest. SQLITE_CONSTRAINT_UNIQUE, 2067, matches at once, while
// SQLITE_CONSTRAINT_CHECK, 275, matches nothing above and falls to 275 & 0xFF = 19,
// SQLITE_CONSTRAINT, so DAO_VALIDATION_FAILED.
long DaoCodeFromSqlite(int p_nResult) {
    switch (p_nResult) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return DAO_DUPLICATE_KEY;
    case SQLITE_CONSTRAINT_NOTNULL:
        return DAO_NULL_NOT_ALLOWED;
    case SQLITE_CONSTRAINT_DATATYPE:
        return DAO_CONVERSION_ERROR;
    default:
        break;
    }
    switch (p_nResult & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DAO_LOCKED;
    case SQLITE_READONLY:
        return DAO_READ_ONLY;
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return DAO_ACCESS_DENIED;
    case SQLITE_FULL:
        return DAO_DISK_FULL;
    case SQLITE_CORRUPT:
        return DAO_DATABASE_DAMAGED;
    case SQLITE_NOTADB:
        return DAO_NOT_A_DATABASE;
    case SQLITE_CONSTRAINT:
        return DAO_VALIDATION_FAILED;
    case SQLITE_MISMATCH:
        return DAO_CONVERSION_ERROR;
    default:
        return DAO_RESERVED_ERROR;
    }
}

// The message belongs to the connection's latest call, so this must run before another SQLite call
// on the same handle replaces it. Without a handle the text is the generic one for the code.
void ThrowSqlite(sqlite3* p_pDb, int p_nResult) {
    const char* l_psz = p_pDb ? sqlite3_errmsg(p_pDb) : sqlite3_errstr(p_nResult);
    throw CDaoException(DaoCodeFromSqlite(p_nResult), text::Utf8ToWide(l_psz ? l_psz : ""));
}

// A name a"b becomes "a""b". Working on UTF-8 bytes is sound, as the quote's byte never occurs
// inside a multi-byte character.
std::string QuoteIdentifier(const std::wstring& p_strName) {
    std::string l_str = "\"";
    for (char l_c : text::WideToUtf8(p_strName)) {
        if (l_c == '"') l_str += '"';
        l_str += l_c;
    }
    return l_str + "\"";
}

std::shared_ptr<Connection> Connection::Open(const std::wstring& p_strName, bool p_bExclusive,
                                             bool p_bReadOnly) {
    path::Mapped l_mapped;
    const DWORD l_dw = path::Map(p_strName, l_mapped);
    if (l_dw == ERROR_ACCESS_DENIED)
        throw CDaoException(DAO_ACCESS_DENIED, L"No access to '" + p_strName + L"'.");
    if (l_dw || !l_mapped.bExists || l_mapped.bIsDirectory)
        throw CDaoException(DAO_FILE_NOT_FOUND, L"Could not find file '" + p_strName + L"'.");
    // A reader only needs others to allow reading; a writer needs them to allow writing too.
    const DWORD l_dwShareNeeded = FILE_SHARE_READ | (p_bReadOnly ? 0 : FILE_SHARE_WRITE);
    if (fs::IsLockedAgainst(l_mapped.strHost, l_dwShareNeeded))
        throw CDaoException(DAO_ACCESS_DENIED,
                            L"The file '" + p_strName + L"' is already opened exclusively.");
    if (!HasSqliteHeader(l_mapped.strHost))
        throw CDaoException(DAO_NOT_A_DATABASE,
                            L"Unrecognized database format '" + p_strName + L"'.");

    // Any one of three things makes the connection read-only: the caller's wish, the medium or the
    // file's attribute. Updates then fail in SQLite and surface as DAO_READ_ONLY.
    bool l_bReadOnly = p_bReadOnly || l_mapped.bReadOnlyVolume;
    struct stat l_st;
    if (::stat(l_mapped.strHost.c_str(), &l_st) == 0 &&
        (fs::AttributesFromStat(l_st) & FILE_ATTRIBUTE_READONLY))
        l_bReadOnly = true;

    // The private constructor rules out make_shared. Owning the object before the open matters:
    // SQLite can leave a handle even when opening fails, and the destructor closes it after
    // ThrowSqlite has read its message.
    std::shared_ptr<Connection> l_pConnection(new Connection);
    l_pConnection->m_strName = p_strName;
    const int l_nFlags = l_bReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int l_nRc =
        sqlite3_open_v2(l_mapped.strHost.c_str(), &l_pConnection->m_pDb, l_nFlags, nullptr);
    if (l_nRc != SQLITE_OK) ThrowSqlite(l_pConnection->m_pDb, l_nRc);
    // Without extended codes a duplicate key and a missing value would both arrive as plain
    // SQLITE_CONSTRAINT, and DaoCodeFromSqlite could not tell them apart.
    sqlite3_extended_result_codes(l_pConnection->m_pDb, 1);
    sqlite3_busy_timeout(l_pConnection->m_pDb, LockWaitMs());
    if (p_bExclusive) l_pConnection->Exec("PRAGMA locking_mode=EXCLUSIVE");
    // The first read finds out a damaged file, and rolls back what a writer that died left.
    l_pConnection->Exec("SELECT count(*) FROM sqlite_schema");
    return l_pConnection;
}

Connection::~Connection() {
    Close();
}

// sqlite3_close_v2 puts off the real close until statements still alive are finalized, so a Query
// may outlive this call. The null handle makes Db() throw and a second Close do nothing.
void Connection::Close() {
    if (m_pDb) sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

sqlite3* Connection::Db() const {
    if (!m_pDb) throw CDaoException(DAO_OBJECT_CLOSED, L"The database is closed.");
    return m_pDb;
}

// The escape makes the underscore literal; as a wildcard it would also hide a user's table called
// sqliteLog.
std::vector<std::wstring> Connection::TableNames() const {
    Query l_query(Db(), "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                        "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE");
    std::vector<std::wstring> l_names;
    while (l_query.Step()) {
        const unsigned char* l_psz = sqlite3_column_text(l_query.Get(), 0);
        l_names.push_back(text::Utf8ToWide(l_psz ? reinterpret_cast<const char*>(l_psz) : ""));
    }
    return l_names;
}

void Connection::Exec(const char* p_pszSql) const {
    const int l_nRc = registry::ExecRetryingResult(Db(), p_pszSql, LockWaitMs());
    if (l_nRc != SQLITE_OK) ThrowSqlite(m_pDb, l_nRc);
}

// When preparing fails the destructor does not run, but SQLite leaves the statement null then, so
// nothing leaks.
Query::Query(sqlite3* p_pDb, const std::string& p_strSql) : m_pDb(p_pDb) {
    const int l_nRc = sqlite3_prepare_v2(p_pDb, p_strSql.c_str(), static_cast<int>(p_strSql.size()),
                                         &m_pStmt, nullptr);
    if (l_nRc != SQLITE_OK) ThrowSqlite(p_pDb, l_nRc);
}

Query::~Query() {
    sqlite3_finalize(m_pStmt);
}

void Query::Bind(int p_nIndex, std::int64_t p_n) {
    sqlite3_bind_int64(m_pStmt, p_nIndex, p_n);
}

// SQLITE_TRANSIENT has SQLite copy the text, which is needed because the UTF-8 string dies on
// return. Parameter numbers start at 1.
void Query::Bind(int p_nIndex, const std::wstring& p_str) {
    const std::string l_str = text::WideToUtf8(p_str);
    sqlite3_bind_text(m_pStmt, p_nIndex, l_str.data(), static_cast<int>(l_str.size()),
                      SQLITE_TRANSIENT);
}

bool Query::Step() {
    const int l_nRc = sqlite3_step(m_pStmt);
    if (l_nRc == SQLITE_ROW) return true;
    if (l_nRc == SQLITE_DONE) return false;
    ThrowSqlite(m_pDb, l_nRc);
}

} // namespace win::dao
