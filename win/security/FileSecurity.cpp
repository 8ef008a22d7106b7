/*
 * Reads and sets the security descriptors of files and registry keys. Those of files live in the
 * store's paths table, under the folded full path; those of keys go through the registry calls.
 * Setting a file's descriptor merges the chosen parts into the stored one inside a transaction,
 * while reading selects parts and packs them into a self-relative descriptor. Access to the table
 * happens under the store's mutex. Since rows are tied to path text and not to the file itself, a
 * delete or move has to be reported through ForgetPathSecurity or MovePathSecurity for the rows to
 * follow.
 */
#include "win/security/FileSecurity.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/machine/PathMap.h"
#include "win/registry/Registry.h"
#include "win/security/SecurityDescriptor.h"
#include "win/security/SecurityStore.h"
#include "win/security/Token.h"
#include "win/text/Encoding.h"

#include <cstring>

namespace win {

namespace {

// The parts a descriptor can hold. A request must name at least one of them to set anything, and
// the other bits are masked off in the named calls.
constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                        DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION;

// The key a path's descriptor is kept under: its full form in Windows' upper case.
std::string PathKey(const path::FullPath& p_full) {
    // Folding lets C:\Data and c:\DATA share one row. Reads, writes, deletes and moves must all
    // build their keys here, or they would miss each other's rows.
    return security::FoldName(p_full.ToString());
}

// The key of an existing path.
DWORD ExistingPathKey(const wchar_t* p_pszPath, std::string& p_strKey) {
    if (!p_pszPath) return ERROR_INVALID_PARAMETER;
    path::Mapped l_m;
    if (DWORD l_dw = path::Map(p_pszPath, l_m)) return l_dw;
    // A missing last component and a missing folder give different errors, as Windows callers
    // expect.
    if (!l_m.bExists) return l_m.bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    p_strKey = PathKey(l_m.full);
    return ERROR_SUCCESS;
}

DWORD ReadPathDescriptor(const wchar_t* p_pszPath, security::DescriptorParts& p_out) {
    p_out = security::DescriptorParts();
    std::string l_strKey;
    if (DWORD l_dw = ExistingPathKey(p_pszPath, l_strKey)) return l_dw;
    auto l_pStore = security::SecurityStore::IfPresent();
    // With no store there is nothing recorded, so an existing path answers with empty parts and
    // success.
    if (!l_pStore) return ERROR_SUCCESS;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    auto l_stmt = l_pStore->Db().Prepare("SELECT security FROM paths WHERE fold = ?");
    l_stmt.BindText(1, l_strKey);
    std::string l_bytes;
    if (l_stmt.Step()) l_bytes = l_stmt.BlobString(0);
    // Step gives false both for no row and for a failure, so the error has to be asked for
    // separately.
    if (l_stmt.Error()) return l_stmt.Error();
    return security::ParseDescriptor(l_bytes, p_out) ? ERROR_SUCCESS : ERROR_INVALID_SECURITY_DESCR;
}

DWORD WritePathDescriptor(const wchar_t* p_pszPath, SECURITY_INFORMATION p_si,
                          const security::DescriptorParts& p_new) {
    // Checked before the path and the store are touched, so a refused caller changes nothing.
    if ((p_si & SACL_SECURITY_INFORMATION) && !token::IsPrivilegeEnabled(L"SeSecurityPrivilege"))
        return ERROR_PRIVILEGE_NOT_HELD;
    std::string l_strKey;
    if (DWORD l_dw = ExistingPathKey(p_pszPath, l_strKey)) return l_dw;
    DWORD l_dwError = 0;
    auto l_pStore = security::SecurityStore::ForMachine(l_dwError);
    if (!l_pStore) return l_dwError;
    auto& l_db = l_pStore->Db();
    // Declared before the transaction, so on each way out the transaction ends first and the lock
    // is let go after it.
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    // Trees of files get their descriptors one call each: such commits do not wait for the
    // disk (see Database::Begin), which would cost a millisecond a file.
    sqlite::Transaction l_tx(l_db, false);
    if (l_tx.Error()) return l_tx.Error();
    security::DescriptorParts l_parts;
    {
        // The block ends this statement before the same row is written below.
        auto l_stmt = l_db.Prepare("SELECT security FROM paths WHERE fold = ?");
        l_stmt.BindText(1, l_strKey);
        // A stored descriptor that cannot be parsed counts as empty, so a new one can still be set
        // over it. Reading the same row reports ERROR_INVALID_SECURITY_DESCR instead.
        if (l_stmt.Step() && !security::ParseDescriptor(l_stmt.BlobString(0), l_parts))
            l_parts = security::DescriptorParts();
        if (l_stmt.Error()) return l_stmt.Error();
    }
    // The stored parts are the starting point, so that setting only a DACL does not cost the path
    // its owner.
    security::ReplaceParts(l_parts, p_new, p_si);
    const std::string l_bytes = security::BuildDescriptor(l_parts);
    // One statement serves both the first descriptor of a path and later ones; it relies on fold
    // being unique in the table.
    auto l_put = l_db.Prepare("INSERT OR REPLACE INTO paths(fold, security) VALUES(?, ?)");
    if (DWORD l_dw = l_put.BindText(1, l_strKey).BindBlob(2, l_bytes.data(), l_bytes.size()).Run())
        return l_dw;
    return l_tx.Commit();
}

// A registry object name: its root and the subkey below it.
DWORD OpenNamedKey(const std::wstring& p_strName, REGSAM p_access, HKEY& p_hKey) {
    struct Root {
        const wchar_t* pszName;
        HKEY hKey;
    };
    static const Root s_roots[] = {{L"MACHINE", HKEY_LOCAL_MACHINE},
                                   {L"USERS", HKEY_USERS},
                                   {L"CURRENT_USER", HKEY_CURRENT_USER},
                                   {L"CLASSES_ROOT", HKEY_CLASSES_ROOT},
                                   {L"CONFIG", HKEY_CURRENT_CONFIG}};
    // MACHINE\SOFTWARE\App splits into MACHINE and SOFTWARE\App. Without a backslash the whole
    // name is the root and the subkey is empty, which opens the root itself.
    const size_t l_nSlash = p_strName.find(L'\\');
    const std::wstring l_strRoot = p_strName.substr(0, l_nSlash);
    const std::wstring l_strSub =
        l_nSlash == std::wstring::npos ? L"" : p_strName.substr(l_nSlash + 1);
    // Roots match without regard to case, and an unknown one is an invalid parameter. On success
    // the caller has to close the key.
    for (const auto& l_root : s_roots)
        if (text::EqualNoCase(l_strRoot, l_root.pszName))
            return static_cast<DWORD>(
                RegOpenKeyEx(l_root.hKey, l_strSub.c_str(), 0, p_access, &p_hKey));
    return ERROR_INVALID_PARAMETER;
}

// Hands out a descriptor as the Get... calls do: in a local block, with pointers into it.
DWORD AnswerDescriptor(const std::string& p_bytes, PSID* p_ppOwner, PSID* p_ppGroup, PACL* p_ppDacl,
                       PACL* p_ppSacl, PSECURITY_DESCRIPTOR* p_ppDescriptor) {
    if (!p_ppDescriptor && (p_ppOwner || p_ppGroup || p_ppDacl || p_ppSacl))
        return ERROR_INVALID_PARAMETER; // the pointers would point into a freed block
    // Nobody wants the result, so the call has only shown that the descriptor can be read.
    if (!p_ppDescriptor) return ERROR_SUCCESS;
    // The block passes to the caller, who frees it with LocalFree; the part pointers die with it.
    auto* l_p = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, p_bytes.size()));
    if (!l_p) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(l_p, p_bytes.data(), p_bytes.size());
    *p_ppDescriptor = l_p;
    // Reads an offset field of the self-relative header and turns it into an address in the new
    // block. A field of 0 gives null, so a missing part is reported as a null pointer.
    auto l_at = [&](size_t p_nField) -> BYTE* {
        DWORD l_nOffset;
        std::memcpy(&l_nOffset, l_p + p_nField, 4);
        return l_nOffset ? l_p + l_nOffset : nullptr;
    };
    if (p_ppOwner) *p_ppOwner = l_at(4);
    if (p_ppGroup) *p_ppGroup = l_at(8);
    // The SACL field comes before the DACL field, the reverse of the parameter order.
    if (p_ppSacl) *p_ppSacl = reinterpret_cast<PACL>(l_at(12));
    if (p_ppDacl) *p_ppDacl = reinterpret_cast<PACL>(l_at(16));
    return ERROR_SUCCESS;
}

// The descriptor a named call sets: the parts given, the protection its flags ask for.
security::DescriptorParts NamedParts(SECURITY_INFORMATION p_si, PSID p_pOwner, PSID p_pGroup,
                                     PACL p_pDacl, PACL p_pSacl, DWORD& p_dwError) {
    security::DescriptorParts l_parts;
    // A temporary absolute descriptor over the caller's pointers lets ReadDescriptor do the
    // checking and copying. The initialisers go by position, with the SACL ahead of the DACL.
    SECURITY_DESCRIPTOR l_sd = {
        SECURITY_DESCRIPTOR_REVISION, 0, 0, p_pOwner, p_pGroup, p_pSacl, p_pDacl};
    // The present flags come from p_si and not from the pointers, so a null list that was asked
    // for is still marked as present.
    if (p_si & DACL_SECURITY_INFORMATION) l_sd.Control |= SE_DACL_PRESENT;
    if (p_si & SACL_SECURITY_INFORMATION) l_sd.Control |= SE_SACL_PRESENT;
    if (p_si & PROTECTED_DACL_SECURITY_INFORMATION) l_sd.Control |= SE_DACL_PROTECTED;
    if (p_si & PROTECTED_SACL_SECURITY_INFORMATION) l_sd.Control |= SE_SACL_PROTECTED;
    p_dwError = security::ReadDescriptor(&l_sd, l_parts) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    return l_parts;
}

} // namespace

BOOL SetFileSecurity(const wchar_t* p_pszFileName, SECURITY_INFORMATION p_si,
                     PSECURITY_DESCRIPTOR p_pDescriptor) {
    security::DescriptorParts l_new;
    if (!p_pDescriptor || !(p_si & kParts)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!security::ReadDescriptor(p_pDescriptor, l_new))
        return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    if (DWORD l_dw = WritePathDescriptor(p_pszFileName, p_si, l_new)) return Fail(l_dw, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetFileSecurity(const wchar_t* p_pszFileName, SECURITY_INFORMATION p_si,
                     PSECURITY_DESCRIPTOR p_pDescriptor, DWORD p_nLength, DWORD* p_pnLengthNeeded) {
    if (!p_pnLengthNeeded) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    security::DescriptorParts l_parts;
    if (DWORD l_dw = ReadPathDescriptor(p_pszFileName, l_parts)) return Fail(l_dw, FALSE);
    const std::string l_bytes = security::BuildDescriptor(security::SelectParts(l_parts, p_si));
    *p_pnLengthNeeded = static_cast<DWORD>(l_bytes.size());
    // The needed size is already stored at this point, so a caller can ask with a null buffer,
    // allocate, and call again.
    if (!p_pDescriptor || p_nLength < l_bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::memcpy(p_pDescriptor, l_bytes.data(), l_bytes.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD SetNamedSecurityInfo(const wchar_t* p_pszObjectName, SE_OBJECT_TYPE p_type,
                           SECURITY_INFORMATION p_si, PSID p_pOwner, PSID p_pGroup, PACL p_pDacl,
                           PACL p_pSacl) {
    if (!p_pszObjectName || !(p_si & kParts)) return ERROR_INVALID_PARAMETER;
    DWORD l_dw = 0;
    security::DescriptorParts l_new = NamedParts(p_si, p_pOwner, p_pGroup, p_pDacl, p_pSacl, l_dw);
    if (l_dw) return l_dw;
    // The protection bits have done their work in NamedParts, where they became control flags;
    // from here on only the parts count.
    const SECURITY_INFORMATION l_si = p_si & kParts;
    if (p_type == SE_FILE_OBJECT) return WritePathDescriptor(p_pszObjectName, l_si, l_new);
    if (p_type != SE_REGISTRY_KEY) return ERROR_INVALID_PARAMETER;
    HKEY l_hKey = nullptr;
    // Both rights are asked for whichever part is being set, so changing only the DACL also needs
    // WRITE_OWNER on the key.
    if ((l_dw = OpenNamedKey(p_pszObjectName, WRITE_DAC | WRITE_OWNER, l_hKey))) return l_dw;
    std::string l_bytes = security::BuildDescriptor(l_new);
    // The result is kept so that the key is closed on failure too.
    l_dw = static_cast<DWORD>(RegSetKeySecurity(l_hKey, l_si, &l_bytes[0]));
    RegCloseKey(l_hKey);
    return l_dw;
}

DWORD GetNamedSecurityInfo(const wchar_t* p_pszObjectName, SE_OBJECT_TYPE p_type,
                           SECURITY_INFORMATION p_si, PSID* p_ppOwner, PSID* p_ppGroup,
                           PACL* p_ppDacl, PACL* p_ppSacl, PSECURITY_DESCRIPTOR* p_ppDescriptor) {
    if (!p_pszObjectName) return ERROR_INVALID_PARAMETER;
    const SECURITY_INFORMATION l_si = p_si & kParts;
    std::string l_bytes;
    if (p_type == SE_FILE_OBJECT) {
        security::DescriptorParts l_parts;
        if (DWORD l_dw = ReadPathDescriptor(p_pszObjectName, l_parts)) return l_dw;
        l_bytes = security::BuildDescriptor(security::SelectParts(l_parts, l_si));
    } else if (p_type == SE_REGISTRY_KEY) {
        HKEY l_hKey = nullptr;
        if (DWORD l_dw = OpenNamedKey(p_pszObjectName, READ_CONTROL, l_hKey)) return l_dw;
        DWORD l_cb = 0;
        // The first call has no buffer and only asks for the size; ERROR_INSUFFICIENT_BUFFER is
        // the expected answer. Another error skips the second call and is returned once the key is
        // closed.
        LSTATUS l_n = RegGetKeySecurity(l_hKey, l_si, nullptr, &l_cb);
        if (l_n == static_cast<LSTATUS>(ERROR_INSUFFICIENT_BUFFER)) {
            l_bytes.resize(l_cb);
            l_n = RegGetKeySecurity(l_hKey, l_si, &l_bytes[0], &l_cb);
        }
        RegCloseKey(l_hKey);
        if (l_n) return static_cast<DWORD>(l_n);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return AnswerDescriptor(l_bytes, p_ppOwner, p_ppGroup, p_ppDacl, p_ppSacl, p_ppDescriptor);
}

namespace security {

namespace {

// The rows of the path and of everything below it.
const char* const kTreeMatch = "(fold = ?1 OR (fold > ?1 || '\\' AND fold < ?1 || ']'))";

bool HasRows(SecurityStore& p_store, const std::string& p_strKey) {
    // The range finds what lies below a path because ] is the character right after the backslash.
    // For C:\DATA it takes C:\DATA\A but not C:\DATA2, which sorts before C:\DATA\. Unlike a LIKE
    // pattern, it needs no escaping of % or _ in file names.
    static const std::string s_strSql = std::string("SELECT 1 FROM paths WHERE ") + kTreeMatch;
    auto l_stmt = p_store.Db().Prepare(s_strSql.c_str());
    l_stmt.BindText(1, p_strKey);
    return l_stmt.Step();
}

// The path is only normalised, not looked up, because it may be gone by the time its rows are
// dropped or moved. An empty result marks a path that could not be normalised, and the callers
// stop on it.
std::string KeyOf(const std::wstring& p_strFullPath) {
    path::FullPath l_full;
    if (path::Normalize(p_strFullPath, l_full)) return std::string();
    return PathKey(l_full);
}

} // namespace

void ForgetPathSecurity(const std::wstring& p_strFullPath) {
    auto l_pStore = SecurityStore::IfPresent();
    const std::string l_strKey = KeyOf(p_strFullPath);
    // Nothing is reported back: this is an aftermath of the file operation, and a failure simply
    // ends it.
    if (!l_pStore || l_strKey.empty()) return;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    // Most deletes meet no descriptor: a read decides whether a write is needed at all.
    if (!HasRows(*l_pStore, l_strKey)) return;
    static const std::string s_strSql = std::string("DELETE FROM paths WHERE ") + kTreeMatch;
    // As in WritePathDescriptor, the commit does not wait for the disk.
    sqlite::Transaction l_tx(l_pStore->Db(), false);
    if (l_tx.Error()) return;
    if (l_pStore->Db().Prepare(s_strSql.c_str()).BindText(1, l_strKey).Run()) return;
    l_tx.Commit();
}

void MovePathSecurity(const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    auto l_pStore = SecurityStore::IfPresent();
    const std::string l_strFrom = KeyOf(p_strFrom), l_strTo = KeyOf(p_strTo);
    if (!l_pStore || l_strFrom.empty() || l_strTo.empty()) return;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    // The target is checked as well: its old rows must go even when the moved entry has none of
    // its own.
    if (!HasRows(*l_pStore, l_strFrom) && !HasRows(*l_pStore, l_strTo)) return;
    static const std::string s_strDrop = std::string("DELETE FROM paths WHERE ") + kTreeMatch;
    // Swaps the front of each key. Moving C:\A to D:\B, the row C:\A\X keeps its text from
    // character 5, \X, and becomes D:\B\X; the row C:\A keeps nothing and becomes D:\B.
    static const std::string s_strMove = std::string("UPDATE paths SET fold = ?2 || substr(fold, "
                                                     "length(?1) + 1) WHERE ") +
                                         kTreeMatch;
    auto& l_db = l_pStore->Db();
    sqlite::Transaction l_tx(l_db, false);
    if (l_tx.Error()) return;
    // What the target had is gone with it; the moved entry keeps its own.
    if (l_db.Prepare(s_strDrop.c_str()).BindText(1, l_strTo).Run()) return;
    // This has to come after the delete, which would otherwise take the rows just moved in. One
    // transaction covers both, so the target's rows are not lost if the move fails.
    if (l_db.Prepare(s_strMove.c_str()).BindText(1, l_strFrom).BindText(2, l_strTo).Run()) return;
    l_tx.Commit();
}

} // namespace security

} // namespace win
