// The hive calls: save, restore, load, unload and replace.

#include "win/registry/Registry.h"

#include "win/fs/FileTypes.h"
#include "win/machine/PathMap.h"
#include "win/registry/HiveFile.h"
#include "win/registry/RegistryInternal.h"
#include "win/registry/WriteTransaction.h"
#include "win/security/Token.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

using namespace registry;

namespace {

// --- files

DWORD MapHiveFile(const wchar_t* p_pszFile, path::Mapped& p_mapped) {
    // A null or empty name is refused before any mapping. A name that maps to nothing still
    // succeeds, because RegSaveKey needs a free name; callers that need a file test bExists and
    // bParentExists themselves.
    if (!p_pszFile || !*p_pszFile) return ERROR_INVALID_PARAMETER;
    if (DWORD l_dw = path::Map(p_pszFile, p_mapped)) return l_dw;
    if (p_mapped.full.IsRoot() || (p_mapped.bExists && p_mapped.bIsDirectory))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// An open that fails for whatever cause comes back as ERROR_FILE_NOT_FOUND. An empty file is no
// error here: it gives an empty string, and it is left to DecodeHive to judge the bytes.
DWORD ReadHostFile(const std::string& p_strHost, std::string& p_out) {
    std::ifstream l_in(p_strHost, std::ios::binary);
    if (!l_in) return ERROR_FILE_NOT_FOUND;
    std::stringstream l_buf;
    l_buf << l_in.rdbuf();
    if (l_in.bad()) return ERROR_REGISTRY_IO_FAILED;
    p_out = l_buf.str();
    return ERROR_SUCCESS;
}

// Writes the whole file and syncs it; with p_bExclusive an existing file is
// ERROR_ALREADY_EXISTS, as RegSaveKey answers.
DWORD WriteHostFile(const std::string& p_strHost, const std::string& p_bytes, bool p_bExclusive) {
    // O_EXCL makes the test for an existing file and its creation one step, so a file that appears
    // after RegSaveKey's own check is still not overwritten. Without it O_TRUNC empties what is
    // there, which lets ReplaceHostFile reuse a temporary file left by an earlier crash.
    int l_nFlags = O_WRONLY | O_CREAT | O_CLOEXEC | (p_bExclusive ? O_EXCL : O_TRUNC);
    int l_fd = ::open(p_strHost.c_str(), l_nFlags, 0644);
    if (l_fd < 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : Win32FromErrno(errno);
    size_t l_nDone = 0;
    // write may take fewer bytes than asked, so the loop goes on from l_nDone. With 10 bytes and a
    // first write of 6, the second pass offers the 4 bytes from offset 6. An empty string skips
    // the loop and leaves an empty file.
    while (l_nDone < p_bytes.size()) {
        ssize_t l_n = ::write(l_fd, p_bytes.data() + l_nDone, p_bytes.size() - l_nDone);
        if (l_n < 0 && errno == EINTR) continue;
        if (l_n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk. The error is taken
            // before close and unlink, which may change errno, and the half-written file is
            // removed.
            DWORD l_dw = l_n < 0 ? Win32FromErrno(errno) : ERROR_DISK_FULL;
            ::close(l_fd);
            ::unlink(p_strHost.c_str());
            return l_dw;
        }
        l_nDone += static_cast<size_t>(l_n);
    }
    const bool l_bSynced = ::fsync(l_fd) == 0;
    // errno is kept here because close and unlink below may overwrite it before it is translated.
    const int l_nErrno = errno;
    ::close(l_fd);
    if (!l_bSynced) {
        ::unlink(p_strHost.c_str());
        return Win32FromErrno(l_nErrno);
    }
    return ERROR_SUCCESS;
}

// Replaces a file in one step, so that a crash leaves the old or the new one.
DWORD ReplaceHostFile(const std::string& p_strHost, const std::string& p_bytes) {
    // The temporary file lies beside the target, since rename replaces a file in one step only
    // within one file system. "a/soft.dat" is written as "a/soft.dat.qvsave" first, and
    // WriteHostFile has synced it before the rename makes it visible.
    std::string l_strTemp = p_strHost + ".qvsave";
    if (DWORD l_dw = WriteHostFile(l_strTemp, p_bytes, false)) return l_dw;
    if (::rename(l_strTemp.c_str(), p_strHost.c_str()) != 0) {
        DWORD l_dw = Win32FromErrno(errno);
        ::unlink(l_strTemp.c_str());
        return l_dw;
    }
    return ERROR_SUCCESS;
}

DWORD ReadHiveFile(const wchar_t* p_pszFile, HiveImage& p_image) {
    path::Mapped l_mapped;
    if (DWORD l_dw = MapHiveFile(p_pszFile, l_mapped)) return l_dw;
    // The two answers tell the caller whether the file is missing or the directory that should
    // hold it.
    if (!l_mapped.bExists)
        return l_mapped.bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    std::string l_bytes;
    if (DWORD l_dw = ReadHostFile(l_mapped.strHost, l_bytes)) return l_dw;
    return DecodeHive(l_bytes, p_image);
}

// --- the store

// The key and its subtree, each key after its parent. The caller holds the lock and a
// transaction, so the picture is of one moment.
DWORD ReadImage(RegistryStore& p_store, KeyId p_nId, HiveImage& p_image) {
    p_image.keys.clear();
    // Breadth first: each key is read after its parent; ids[i] is the key of keys[i].
    std::vector<KeyId> l_ids{p_nId};
    // The first key has no parent in the image, which 0xFFFFFFFF marks. l_parents grows in step
    // with l_ids, so both have an entry for each key found so far.
    std::vector<std::uint32_t> l_parents{0xFFFFFFFFu};
    // The list grows while it is walked, so the size must be read again on each pass. A key R with
    // children A and B, and C below A, gives l_ids R, A, B, C and parent indexes none, 0, 0, 1.
    for (size_t l_i = 0; l_i < l_ids.size(); ++l_i) {
        HiveKey l_key;
        l_key.nParent = l_parents[l_i];
        {
            auto l_stmt =
                p_store.Prepare("SELECT name, class, written, security FROM keys WHERE id = ?1");
            l_stmt.Bind(1, l_ids[l_i]);
            // Step returns false both for a missing row and for a failure, so Error has to tell
            // them apart. A missing row means that the key is gone although the caller still had
            // its id.
            if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED;
            l_key.strName = l_stmt.Text(0);
            l_key.strClass = l_stmt.Text(1);
            l_key.nWritten = l_stmt.Int(2);
            l_key.security = l_stmt.BlobString(3);
        }
        {
            auto l_stmt =
                p_store.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq");
            l_stmt.Bind(1, l_ids[l_i]);
            while (l_stmt.Step())
                l_key.values.push_back(
                    {l_stmt.Text(0), static_cast<DWORD>(l_stmt.Int(1)), l_stmt.BlobString(2)});
            if (l_stmt.Error()) return l_stmt.Error();
        }
        {
            auto l_stmt = p_store.Prepare("SELECT id FROM keys WHERE parent = ?1 ORDER BY fold");
            l_stmt.Bind(1, l_ids[l_i]);
            while (l_stmt.Step()) {
                l_ids.push_back(l_stmt.Int(0));
                // The parent is stored as an index into the image and not as a KeyId, because ids
                // belong to this store and the keys get new ones when the image is written back.
                l_parents.push_back(static_cast<std::uint32_t>(l_i));
            }
            if (l_stmt.Error()) return l_stmt.Error();
        }
        // Each pass that goes on adds exactly one key, which keeps keys[i] and l_ids[i] the same
        // key. Skipping a key here would shift every later parent index.
        p_image.keys.push_back(std::move(l_key));
    }
    return ERROR_SUCCESS;
}

DWORD WriteKeyContents(RegistryStore& p_store, KeyId p_nId, const HiveKey& p_key) {
    for (const auto& l_value : p_key.values)
        if (DWORD l_dw = PutValue(p_store, p_nId, l_value.strName, l_value.dwType,
                                  l_value.data.data(), l_value.data.size()))
            return l_dw;
    auto l_stmt = p_store.Prepare("UPDATE keys SET security = ?2 WHERE id = ?1");
    l_stmt.Bind(1, p_nId);
    // A key without a descriptor is stored as NULL and not as an empty blob. RegQueryInfoKey
    // relies on the difference: NULL makes it answer 20 bytes, an empty blob would give 0.
    if (p_key.security.empty())
        l_stmt.BindNull(2);
    else
        l_stmt.BindBlob(2, p_key.security.data(), p_key.security.size());
    return l_stmt.Run();
}

// Inside a write transaction: the key's values and subkeys become the image's. The key keeps
// its name and place; it takes the saved key's class and descriptor.
DWORD WriteImage(RegistryStore& p_store, KeyId p_nId, const HiveImage& p_image) {
    // The check comes first because the deletes and the update below match no rows for a deleted
    // key and would still report success.
    if (DWORD l_dw = CheckKey(p_store, p_nId)) return l_dw;
    if (DWORD l_dw = p_store.Prepare("DELETE FROM keys WHERE parent = ?1").Bind(1, p_nId).Run())
        return l_dw;
    if (DWORD l_dw = p_store.Prepare("DELETE FROM vals WHERE key = ?1").Bind(1, p_nId).Run())
        return l_dw;
    // The image must hold at least one key, as front() on an empty list is undefined.
    const HiveKey& l_root = p_image.keys.front();
    // The top key gets the present time because it is being changed now, while the keys below it
    // keep the times saved in the image.
    if (DWORD l_dw = p_store.Prepare("UPDATE keys SET class = ?2, written = ?3 WHERE id = ?1")
                         .Bind(1, p_nId)
                         .Bind(2, l_root.strClass)
                         .Bind(3, NowFileTime())
                         .Run())
        return l_dw;
    if (DWORD l_dw = WriteKeyContents(p_store, p_nId, l_root)) return l_dw;
    // l_ids[i] is the new id of keys[i], starting with the existing key for index 0. Each nParent
    // must therefore be smaller than the key's own index, as in the order ReadImage makes. For R,
    // A, B, C with parents none, 0, 0, 1, C goes below l_ids[1], the new id of A.
    std::vector<KeyId> l_ids{p_nId};
    for (size_t l_i = 1; l_i < p_image.keys.size(); ++l_i) {
        const HiveKey& l_key = p_image.keys[l_i];
        KeyId l_nNew = 0;
        if (DWORD l_dw = InsertKey(p_store, l_ids[l_key.nParent], l_key.strName, l_key.strClass,
                                   l_key.nWritten, l_nNew))
            return l_dw;
        if (DWORD l_dw = WriteKeyContents(p_store, l_nNew, l_key)) return l_dw;
        l_ids.push_back(l_nNew);
    }
    return ERROR_SUCCESS;
}

// Inside a write transaction: writes a mounted hive back to its file (unless the file was
// replaced) and removes it. A file that cannot be written keeps the hive loaded, unless
// p_bAlways (a boot, which unloads every hive whatever happens).
DWORD UnmountHive(RegistryStore& p_store, KeyId p_nId, const std::wstring& p_strFile,
                  bool p_bAlways) {
    DWORD l_dwWrite = 0;
    // An empty name leaves l_dwWrite at 0, so the key is removed without touching the file that
    // has taken the hive's place.
    if (!p_strFile.empty()) {
        HiveImage l_image;
        path::Mapped l_mapped;
        l_dwWrite = ReadImage(p_store, p_nId, l_image);
        if (!l_dwWrite) l_dwWrite = MapHiveFile(p_strFile.c_str(), l_mapped);
        if (!l_dwWrite && l_mapped.bReadOnlyVolume) l_dwWrite = ERROR_ACCESS_DENIED;
        if (!l_dwWrite) l_dwWrite = ReplaceHostFile(l_mapped.strHost, EncodeHive(l_image));
        // Returning before the row is deleted is what keeps the hive loaded, so its contents are
        // not lost when the file can't be written.
        if (l_dwWrite && !p_bAlways) return l_dwWrite;
    }
    DWORD l_dw = DeleteKeyRow(p_store, p_nId);
    // A failed delete outranks a failed write. With p_bAlways the write error can still come back
    // although the key was removed, so a nonzero result does not prove that the hive is still
    // there.
    return l_dw ? l_dw : l_dwWrite;
}

bool HasHivePrivileges() {
    return token::IsPrivilegeEnabled(SE_RESTORE_NAME) && token::IsPrivilegeEnabled(SE_BACKUP_NAME);
}

// The single-element subkey a hive is mounted as, below HKEY_LOCAL_MACHINE or HKEY_USERS.
DWORD MountPlace(HKEY p_hKey, const wchar_t* p_pszSubKey, ResolvedKey& p_key,
                 std::wstring& p_strName) {
    if (DWORD l_dw = Resolve(p_hKey, p_key)) return l_dw;
    // Hives hang directly below one of the two machine-wide root keys, so a handle to a deeper key
    // is refused even when the name itself is fine.
    if (!IsRootKey(p_key.nId)) return ERROR_INVALID_PARAMETER;
    std::vector<std::wstring> l_elements;
    if (DWORD l_dw = SplitSubKey(p_pszSubKey, l_elements)) return l_dw;
    if (l_elements.size() != 1) return ERROR_INVALID_PARAMETER;
    p_strName = l_elements.front();
    return ERROR_SUCCESS;
}

// The hive mounted at that place: its key and the file it is written back to ("" once the
// file was replaced).
DWORD FindMount(RegistryStore& p_store, KeyId p_nRoot, const std::wstring& p_strName, KeyId& p_nId,
                std::wstring& p_strFile) {
    if (DWORD l_dw = FindChild(p_store, p_nRoot, p_strName, p_nId)) return l_dw;
    auto l_stmt = p_store.Prepare("SELECT hive FROM keys WHERE id = ?1");
    l_stmt.Bind(1, p_nId);
    if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_KEY_DELETED;
    // The hive column has three states: NULL for an ordinary key, a path for a mounted hive, and
    // an empty string for a hive whose file was replaced. Reading NULL as empty text would let
    // RegUnLoadKey delete ordinary keys.
    if (l_stmt.IsNull(0)) return ERROR_INVALID_PARAMETER;
    p_strFile = l_stmt.Text(0);
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS RegSaveKey(HKEY p_hKey, const wchar_t* p_pszFile, SECURITY_ATTRIBUTES* p_pSecurity) {
    if (!token::IsPrivilegeEnabled(SE_BACKUP_NAME)) return Answer(ERROR_PRIVILEGE_NOT_HELD);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_ACCESS_DENIED);
    path::Mapped l_mapped;
    if (DWORD l_dw = MapHiveFile(p_pszFile, l_mapped)) return Answer(l_dw);
    // These tests give exact answers before the registry is read. The exclusive open in
    // WriteHostFile still decides in the end, since the file may be created in between.
    if (l_mapped.bExists) return Answer(ERROR_ALREADY_EXISTS);
    if (!l_mapped.bParentExists) return Answer(ERROR_PATH_NOT_FOUND);
    if (l_mapped.bReadOnlyVolume) return Answer(ERROR_ACCESS_DENIED);
    HiveImage l_image;
    {
        RegistryStore& l_store = *l_key.pStore;
        std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
        // ReadImage runs several queries for each key, and the read transaction makes them see the
        // same state. Rollback ends it on both outcomes; nothing was changed, so nothing is lost.
        if (DWORD l_dw = l_store.BeginRead()) return Answer(l_dw);
        DWORD l_dw = ReadImage(l_store, l_key.nId, l_image);
        l_store.Rollback();
        if (l_dw) return Answer(l_dw);
    }
    // The lock was released at the end of the block above. Encoding and syncing work on the copied
    // image, so slow file output doesn't hold up other registry calls.
    return Answer(WriteHostFile(l_mapped.strHost, EncodeHive(l_image), true));
}

LSTATUS RegRestoreKey(HKEY p_hKey, const wchar_t* p_pszFile, DWORD p_dwFlags) {
    if (!token::IsPrivilegeEnabled(SE_RESTORE_NAME)) return Answer(ERROR_PRIVILEGE_NOT_HELD);
    ResolvedKey l_key;
    if (DWORD l_dw = Resolve(p_hKey, l_key)) return Answer(l_dw);
    if (l_key.bPerformanceData) return Answer(ERROR_ACCESS_DENIED);
    // The file is read and checked whole before the registry is touched.
    HiveImage l_image;
    if (DWORD l_dw = ReadHiveFile(p_pszFile, l_image)) return Answer(l_dw);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    DWORD l_dw = l_tx.Error();
    // Each step runs only while l_dw is 0, so Commit is not reached after a failed or partial
    // WriteImage.
    if (!l_dw) l_dw = WriteImage(l_store, l_key.nId, l_image);
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

LSTATUS RegLoadKey(HKEY p_hKey, const wchar_t* p_pszSubKey, const wchar_t* p_pszFile) {
    if (!HasHivePrivileges()) return Answer(ERROR_PRIVILEGE_NOT_HELD);
    ResolvedKey l_key;
    std::wstring l_strName;
    if (DWORD l_dw = MountPlace(p_hKey, p_pszSubKey, l_key, l_strName)) return Answer(l_dw);
    HiveImage l_image;
    if (DWORD l_dw = ReadHiveFile(p_pszFile, l_image)) return Answer(l_dw);
    // The full path is stored with the key, because the file is written back much later, when a
    // relative name could lead to another directory.
    path::FullPath l_full;
    if (DWORD l_dw = path::Normalize(p_pszFile, l_full)) return Answer(l_dw);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return Answer(l_tx.Error());
    KeyId l_nId = 0;
    DWORD l_dw = FindChild(l_store, l_key.nId, l_strName, l_nId);
    // Not finding the name is the good outcome here. A result of 0 means that the name is taken
    // and becomes ERROR_ALREADY_EXISTS; other errors are passed on.
    if (l_dw != ERROR_FILE_NOT_FOUND) return Answer(l_dw ? l_dw : ERROR_ALREADY_EXISTS);
    l_dw = InsertKey(l_store, l_key.nId, l_strName, L"", NowFileTime(), l_nId);
    // WriteImage replaces the class and the time just given to the new key, but the name stays the
    // caller's, whatever the image's top key is called.
    if (!l_dw) l_dw = WriteImage(l_store, l_nId, l_image);
    if (!l_dw)
        l_dw = l_store.Prepare("UPDATE keys SET hive = ?2 WHERE id = ?1")
                   .Bind(1, l_nId)
                   .Bind(2, l_full.ToString())
                   .Run();
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

LSTATUS RegUnLoadKey(HKEY p_hKey, const wchar_t* p_pszSubKey) {
    if (!HasHivePrivileges()) return Answer(ERROR_PRIVILEGE_NOT_HELD);
    ResolvedKey l_key;
    std::wstring l_strName;
    if (DWORD l_dw = MountPlace(p_hKey, p_pszSubKey, l_key, l_strName)) return Answer(l_dw);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return Answer(l_tx.Error());
    KeyId l_nId = 0;
    std::wstring l_strFile;
    if (DWORD l_dw = FindMount(l_store, l_key.nId, l_strName, l_nId, l_strFile))
        return Answer(l_dw);
    // The file is replaced before the commit. If the commit then fails, the file already holds the
    // hive's current contents, and a later unload simply writes it again.
    DWORD l_dw = UnmountHive(l_store, l_nId, l_strFile, false);
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

namespace registry {

DWORD ResetForBoot() {
    DWORD l_dwError = 0;
    auto l_pStore = RegistryStore::ForMachine(l_dwError);
    if (!l_pStore) return l_dwError;
    RegistryStore& l_store = *l_pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return l_tx.Error();
    // The mounts are gathered first and the query ends with its block, because UnmountHive deletes
    // rows from the table being read.
    std::vector<std::pair<KeyId, std::wstring>> l_mounts;
    {
        auto l_stmt = l_store.Prepare("SELECT id, hive FROM keys WHERE hive IS NOT NULL");
        while (l_stmt.Step()) l_mounts.emplace_back(l_stmt.Int(0), l_stmt.Text(1));
        if (l_stmt.Error()) return l_stmt.Error();
    }
    DWORD l_dwFirst = 0;
    for (const auto& l_mount : l_mounts) {
        DWORD l_dw = UnmountHive(l_store, l_mount.first, l_mount.second, true);
        // One hive that fails doesn't stop the others; the first error is remembered and the loop
        // goes on.
        if (!l_dwFirst) l_dwFirst = l_dw;
    }
    DWORD l_dw = l_store.Prepare("DELETE FROM keys WHERE volatile = 1").Run();
    if (!l_dw) l_dw = l_tx.Commit();
    // An unmount error does not prevent the commit. It is returned only when the final delete and
    // the commit succeeded, so the caller may get an error although the reset took effect.
    return l_dw ? l_dw : l_dwFirst;
}

} // namespace registry

LSTATUS RegReplaceKey(HKEY p_hKey, const wchar_t* p_pszSubKey, const wchar_t* p_pszNewFile,
                      const wchar_t* p_pszOldFile) {
    if (!HasHivePrivileges()) return Answer(ERROR_PRIVILEGE_NOT_HELD);
    ResolvedKey l_key;
    std::wstring l_strName;
    if (DWORD l_dw = MountPlace(p_hKey, p_pszSubKey, l_key, l_strName)) return Answer(l_dw);
    // The image is decoded only to prove that the new file is a valid hive before files are moved.
    // The mounted keys are not changed by it.
    HiveImage l_image;
    if (DWORD l_dw = ReadHiveFile(p_pszNewFile, l_image)) return Answer(l_dw);
    path::Mapped l_new, l_old, l_current;
    if (DWORD l_dw = MapHiveFile(p_pszNewFile, l_new)) return Answer(l_dw);
    if (DWORD l_dw = MapHiveFile(p_pszOldFile, l_old)) return Answer(l_dw);
    if (l_old.bExists) return Answer(ERROR_ALREADY_EXISTS);
    if (!l_old.bParentExists) return Answer(ERROR_PATH_NOT_FOUND);
    RegistryStore& l_store = *l_key.pStore;
    std::lock_guard<std::recursive_mutex> l_lock(l_store.Mutex());
    WriteTransaction l_tx(l_store);
    if (l_tx.Error()) return Answer(l_tx.Error());
    KeyId l_nId = 0;
    std::wstring l_strFile;
    if (DWORD l_dw = FindMount(l_store, l_key.nId, l_strName, l_nId, l_strFile))
        return Answer(l_dw);
    if (l_strFile.empty()) return Answer(ERROR_ACCESS_DENIED); // replaced already
    if (DWORD l_dw = MapHiveFile(l_strFile.c_str(), l_current)) return Answer(l_dw);
    // The current file moves to the old name first, which frees its place for the new one. With
    // current C, new N and old O, C becomes O and then N becomes C. If the second rename fails, O
    // is moved back to C, with the error saved beforehand.
    if (::rename(l_current.strHost.c_str(), l_old.strHost.c_str()) != 0)
        return Answer(Win32FromErrno(errno));
    if (::rename(l_new.strHost.c_str(), l_current.strHost.c_str()) != 0) {
        DWORD l_dw = Win32FromErrno(errno);
        ::rename(l_old.strHost.c_str(), l_current.strHost.c_str());
        return Answer(l_dw);
    }
    // The emptied name tells UnmountHive not to write the loaded keys back, which would overwrite
    // the file just put in place. It also makes a second replace stop at the check above.
    DWORD l_dw = l_store.Prepare("UPDATE keys SET hive = '' WHERE id = ?1").Bind(1, l_nId).Run();
    if (!l_dw) l_dw = l_tx.Commit();
    return Answer(l_dw);
}

} // namespace win
