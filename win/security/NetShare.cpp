/*
 * Keeps the computer's shares as rows of a database table and answers the share calls from it. A
 * caller's record becomes a ShareRow on its way into the table, and rows come back as ShareRows
 * before FillRecord lays them out, at the level asked for, in one block. Changes run inside
 * ChangeStore and reads inside ReadStore, and both find a share by its folded name. Checks that
 * need just the caller's buffer come before ChangeStore is called; the path and the duplicate name
 * are checked inside the change.
 */
#include "win/security/NetShare.h"

#include "win/core/Errors.h"
#include "win/machine/PathMap.h"
#include "win/security/Block.h"
#include "win/security/NetCommon.h"
#include "win/security/SecurityDescriptor.h"

#include <cwchar>
#include <vector>

namespace win {

namespace {

using security::Block;

// The limit is inclusive: a name of 80 characters passes and one of 81 is refused.
constexpr size_t kMaxShareName = 80; // NNLEN
constexpr size_t kMaxRemark = 256;   // MAXCOMMENTSZ

// One row of the shares table. An empty security string means that the share has no descriptor: it
// is stored as NULL and handed out as a null pointer.
struct ShareRow {
    std::wstring strName, strPath, strRemark;
    DWORD dwType = STYPE_DISKTREE;
    DWORD dwMaxUses = SHI_USES_UNLIMITED;
    std::string security;
};

// Turns a null string into an empty one, since building a std::wstring from a null pointer is
// undefined.
std::wstring Text(const wchar_t* p_psz) {
    return p_psz ? p_psz : L"";
}

// Reads one share when a name is given and the whole table, sorted by folded name, when the
// pointer is null. An unknown name gives an empty vector, which the callers also use as their test
// for existence.
std::vector<ShareRow> ReadShares(security::SecurityStore& p_store, const std::wstring* p_pName) {
    auto& l_db = p_store.Db();
    auto l_stmt = p_pName ? l_db.Prepare("SELECT name, path, remark, type, max_uses, security "
                                         "FROM shares WHERE fold = ?")
                          : l_db.Prepare("SELECT name, path, remark, type, max_uses, security "
                                         "FROM shares ORDER BY fold");
    // Just the query for one name has a parameter to bind. The name is folded here, so callers
    // pass it as the user spelled it.
    if (p_pName) l_stmt.BindText(1, security::FoldName(*p_pName));
    std::vector<ShareRow> l_rows;
    while (l_stmt.Step()) {
        ShareRow l_row;
        l_row.strName = l_stmt.Text(0);
        l_row.strPath = l_stmt.Text(1);
        l_row.strRemark = l_stmt.Text(2);
        l_row.dwType = static_cast<DWORD>(l_stmt.Int(3));
        // NetShareAdd widens the value to 64 bits, so an unlimited share is kept as 4294967295 and
        // this cast makes it 0xFFFFFFFF again.
        l_row.dwMaxUses = static_cast<DWORD>(l_stmt.Int(4));
        l_row.security = l_stmt.BlobString(5);
        l_rows.push_back(l_row);
    }
    return l_rows;
}

// Size of the fixed record of a level, without its strings. Zero marks an unsupported level, and
// the public calls test for it before they touch the store, so AnswerShares never multiplies by
// zero.
size_t RecordSize(DWORD p_dwLevel) {
    switch (p_dwLevel) {
    case 0:
        return sizeof(SHARE_INFO_0);
    case 1:
        return sizeof(SHARE_INFO_1);
    case 2:
        return sizeof(SHARE_INFO_2);
    case 502:
        return sizeof(SHARE_INFO_502);
    default:
        return 0;
    }
}

// Levels 2 and 502 share their first eight fields, as 0 and 1 share theirs.
void FillRecord(DWORD p_dwLevel, Block& p_block, size_t p_n, const ShareRow& p_row) {
    if (p_dwLevel == 0) {
        p_block.Record<SHARE_INFO_0>(p_n).shi0_netname = p_block.Put(p_row.strName);
        return;
    }
    if (p_dwLevel == 1) {
        auto& l_rec = p_block.Record<SHARE_INFO_1>(p_n);
        l_rec.shi1_netname = p_block.Put(p_row.strName);
        l_rec.shi1_type = p_row.dwType;
        l_rec.shi1_remark = p_block.Put(p_row.strRemark);
        return;
    }
    // Level 2 is filled through a level 502 record on the stack and copied at the end; level 502
    // is filled directly in the block. The common fields are thus set in one place for both.
    SHARE_INFO_502 l_full = {};
    SHARE_INFO_502& l_rec = p_dwLevel == 502 ? p_block.Record<SHARE_INFO_502>(p_n) : l_full;
    // Null except at level 2, so it may be used only after the level 502 branch has returned.
    auto* l_p2 = p_dwLevel == 2 ? &p_block.Record<SHARE_INFO_2>(p_n) : nullptr;
    l_rec.shi502_netname = p_block.Put(p_row.strName);
    l_rec.shi502_type = p_row.dwType;
    l_rec.shi502_remark = p_block.Put(p_row.strRemark);
    // Permissions, current uses and password are not kept in the table; each share reports the
    // same fixed values.
    l_rec.shi502_permissions = ACCESS_ALL;
    l_rec.shi502_max_uses = p_row.dwMaxUses;
    l_rec.shi502_current_uses = 0;
    l_rec.shi502_path = p_block.Put(p_row.strPath);
    l_rec.shi502_passwd = nullptr;
    if (p_dwLevel == 502) {
        l_rec.shi502_security_descriptor =
            p_row.security.empty() ? nullptr : p_block.PutBytes(p_row.security);
        return;
    }
    // The string pointers are copied instead of calling Put again, which would place each text in
    // the block twice. They point into the block and not into l_full, so they outlive this
    // function.
    l_p2->shi2_netname = l_rec.shi502_netname;
    l_p2->shi2_type = l_rec.shi502_type;
    l_p2->shi2_remark = l_rec.shi502_remark;
    l_p2->shi2_permissions = l_rec.shi502_permissions;
    l_p2->shi2_max_uses = l_rec.shi502_max_uses;
    l_p2->shi2_current_uses = 0;
    l_p2->shi2_path = l_rec.shi502_path;
    l_p2->shi2_passwd = nullptr;
}

// Packs the rows into one block that the caller owns. The records take RecordSize times the row
// count, for example 3 * 24 = 72 bytes for three shares at level 1 with 64-bit pointers, and the
// strings need room beyond that.
NET_API_STATUS AnswerShares(DWORD p_dwLevel, const std::vector<ShareRow>& p_rows,
                            BYTE** p_ppBuffer) {
    *p_ppBuffer = nullptr;
    // No rows is a success with a null buffer, so callers must go by the entry count before they
    // read the buffer.
    if (p_rows.empty()) return NERR_Success;
    void* l_p = security::BuildBlock(RecordSize(p_dwLevel) * p_rows.size(), [&](Block& p_block) {
        for (size_t l_n = 0; l_n < p_rows.size(); ++l_n)
            FillRecord(p_dwLevel, p_block, l_n, p_rows[l_n]);
    });
    if (!l_p) return ERROR_NOT_ENOUGH_MEMORY;
    *p_ppBuffer = static_cast<BYTE*>(l_p);
    return NERR_Success;
}

// Accepts 1 to 80 characters without control characters or the listed punctuation: "Docs$" passes,
// "a/b" does not. The test for control characters must come first, because wcschr would also match
// a zero character, at the end of the list.
bool IsValidShareName(const std::wstring& p_strName) {
    if (p_strName.empty() || p_strName.size() > kMaxShareName) return false;
    for (wchar_t l_c : p_strName)
        if (l_c < 0x20 || std::wcschr(L"\"\\/[]:|<>+=;,?*", l_c)) return false;
    return true;
}

} // namespace

NET_API_STATUS NetShareAdd(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE* p_pBuffer,
                           DWORD* p_pdwParmErr) {
    if (!p_pBuffer) return ERROR_INVALID_PARAMETER;
    if (p_dwLevel != 2 && p_dwLevel != 502) return ERROR_INVALID_LEVEL;
    // Names the offending field, if the caller gave a place for it, and yields the error to
    // return.
    auto l_bad = [&](DWORD p_nField) {
        if (p_pdwParmErr) *p_pdwParmErr = p_nField;
        return ERROR_INVALID_PARAMETER;
    };
    // Level 502 begins with the fields of level 2.
    const auto& l_info = *reinterpret_cast<const SHARE_INFO_502*>(p_pBuffer);
    ShareRow l_row;
    l_row.strName = Text(l_info.shi502_netname);
    l_row.strRemark = Text(l_info.shi502_remark);
    l_row.dwType = l_info.shi502_type;
    l_row.dwMaxUses = l_info.shi502_max_uses;
    if (!IsValidShareName(l_row.strName)) return l_bad(SHARE_NETNAME_PARMNUM);
    if (l_row.dwType != STYPE_DISKTREE) return l_bad(SHARE_TYPE_PARMNUM);
    if (l_row.strRemark.size() > kMaxRemark) return l_bad(4); // SHARE_REMARK_PARMNUM
    // The level is tested first because a level 2 buffer ends before this field, and reading it
    // would run past the caller's memory.
    if (p_dwLevel == 502 && l_info.shi502_security_descriptor) {
        security::DescriptorParts l_parts;
        if (!security::ReadDescriptor(l_info.shi502_security_descriptor, l_parts))
            return l_bad(SHARE_FILE_SD_PARMNUM);
        // The stored bytes are rebuilt from the parsed parts, so the row does not depend on the
        // caller's memory.
        l_row.security = security::BuildDescriptor(l_parts);
    }
    return security::ChangeStore(p_pszServer, [&](security::SecurityStore& p_store) -> DWORD {
        // A share is a folder of one of this computer's drives.
        path::Mapped l_m;
        const std::wstring l_strPath = Text(l_info.shi502_path);
        if (l_strPath.empty()) return l_bad(SHARE_PATH_PARMNUM);
        // Map has to succeed before the fields of l_m mean anything, so it stands first in the
        // chain. Network paths, missing paths and plain files all get the same answer.
        if (path::Map(l_strPath, l_m) || l_m.full.bUnc || !l_m.bExists || !l_m.bIsDirectory)
            return NERR_UnknownDevDir;
        // The mapped full path is stored, not the caller's spelling.
        l_row.strPath = l_m.full.ToString();
        // Because this follows the path checks, a taken name with a bad path is answered with
        // NERR_UnknownDevDir.
        if (!ReadShares(p_store, &l_row.strName).empty()) return NERR_DuplicateShare;
        auto l_stmt = p_store.Db().Prepare(
            "INSERT INTO shares(fold, name, path, remark, type, max_uses, security)"
            " VALUES(?, ?, ?, ?, ?, ?, ?)");
        // The folded name is the key for lookups and sorting; the name as typed is kept beside it
        // for display.
        l_stmt.BindText(1, security::FoldName(l_row.strName))
            .Bind(2, l_row.strName)
            .Bind(3, l_row.strPath)
            .Bind(4, l_row.strRemark)
            .Bind(5, static_cast<std::int64_t>(l_row.dwType))
            .Bind(6, static_cast<std::int64_t>(l_row.dwMaxUses));
        if (l_row.security.empty())
            l_stmt.BindNull(7);
        else
            l_stmt.BindBlob(7, l_row.security.data(), l_row.security.size());
        return l_stmt.Run();
    });
}

NET_API_STATUS NetShareDel(const wchar_t* p_pszServer, const wchar_t* p_pszNetName, DWORD) {
    if (!p_pszNetName) return ERROR_INVALID_PARAMETER;
    const std::wstring l_strName = p_pszNetName;
    return security::ChangeStore(p_pszServer, [&](security::SecurityStore& p_store) -> DWORD {
        // A DELETE that matches no row is no error in SQL, so the missing name has to be found by
        // this read.
        if (ReadShares(p_store, &l_strName).empty()) return NERR_NetNameNotFound;
        return p_store.Db()
            .Prepare("DELETE FROM shares WHERE fold = ?")
            .BindText(1, security::FoldName(l_strName))
            .Run();
    });
}

NET_API_STATUS NetShareGetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszNetName,
                               DWORD p_dwLevel, BYTE** p_ppBuffer) {
    if (!p_pszNetName || !p_ppBuffer) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    // The output pointer is already null here, so a caller that frees it after a failure has no
    // stale address.
    if (!RecordSize(p_dwLevel)) return ERROR_INVALID_LEVEL;
    const std::wstring l_strName = p_pszNetName;
    return security::ReadStore(p_pszServer, [&](security::SecurityStore& p_store) -> DWORD {
        auto l_rows = ReadShares(p_store, &l_strName);
        if (l_rows.empty()) return NERR_NetNameNotFound;
        return AnswerShares(p_dwLevel, l_rows, p_ppBuffer);
    });
}

// Ignores the preferred length and returns the whole table at once, which is why both counts are
// equal and the resume handle is set back to 0.
NET_API_STATUS NetShareEnum(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE** p_ppBuffer, DWORD,
                            DWORD* p_pdwEntriesRead, DWORD* p_pdwTotalEntries,
                            DWORD* p_pdwResumeHandle) {
    if (!p_ppBuffer || !p_pdwEntriesRead || !p_pdwTotalEntries) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    *p_pdwEntriesRead = *p_pdwTotalEntries = 0;
    if (!RecordSize(p_dwLevel)) return ERROR_INVALID_LEVEL;
    if (p_pdwResumeHandle) *p_pdwResumeHandle = 0;
    return security::ReadStore(p_pszServer, [&](security::SecurityStore& p_store) -> DWORD {
        auto l_rows = ReadShares(p_store, nullptr);
        // The counts are set after the block exists, so they stay 0 when memory runs out.
        if (NET_API_STATUS l_n = AnswerShares(p_dwLevel, l_rows, p_ppBuffer)) return l_n;
        *p_pdwEntriesRead = *p_pdwTotalEntries = static_cast<DWORD>(l_rows.size());
        return DWORD(NERR_Success);
    });
}

} // namespace win
