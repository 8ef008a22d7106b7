/*
 * Moves one registry key with its subtree between the registry and a numbered hive file, through a
 * temporary folder in both directions. SaveKey writes the hive there, checks it and copies it into
 * the backup folder; RestoreKey copies the hive out of the backup first and loads the key from
 * that copy. Both build the name with HiveFileName, so a restore must pass the base name and
 * number of the save. The outcomes keep an absent key or hive apart from a failure, which leaves
 * its text in p_strError.
 */
#include "backup/hive/HiveFiles.h"

#include "foundation/log/Log.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/KeyNameToHkey.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TempFolder.h"
#include "foundation/util/FileUtil.h"
#include "win/core/LastError.h"

namespace qvn::hive {

namespace {

using qvfile::CopyFileInto;
using qvfile::TempFolder;

constexpr win::REGSAM kKeyRead = 0x20019;
constexpr win::REGSAM kKeyAllAccess = 0xF003F;

// HiveFileName puts no separator between its parts, so folders go through here first. An empty
// folder stays empty instead of becoming "\".
std::wstring WithSlash(std::wstring p_str) {
    if (!p_str.empty() && p_str.back() != L'\\') p_str += L'\\';
    return p_str;
}

Outcome Fail(std::wstring& p_strError, const std::wstring& p_strText) {
    p_strError = p_strText;
    QV_LOG_ERROR(p_strText);
    return Outcome::Failed;
}

std::wstring CodeText(win::LONG p_nCode) {
    return L" (error " + std::to_wstring(p_nCode) + L")";
}

} // namespace

std::wstring HiveFileName(const std::wstring& p_strFolder, const std::wstring& p_strBaseName,
                          int p_nNumber) {
    // Folder "D:\B\", base "Reg" and number 3 give "D:\B\Reg3.rgs"; the number is not padded.
    return p_strFolder + p_strBaseName + std::to_wstring(p_nNumber) + L".rgs";
}

Outcome SaveKey(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                const std::wstring& p_strBaseName, int p_nNumber,
                const std::wstring& p_strDestFolder, std::wstring& p_strError) {
    // An empty subkey would mean the root itself, with everything beneath it.
    if (p_strSubkey.empty())
        return Fail(p_strError, L"Refused to save a whole registry root: " + p_strRoot);
    const std::wstring l_strDest =
        HiveFileName(WithSlash(p_strDestFolder), p_strBaseName, p_nNumber);
    CRegistry l_reg;
    if (!l_reg.Connect(KeyNameToHkey(p_strRoot)) || !l_reg.Open(p_strSubkey.c_str(), kKeyRead)) {
        // A file of this number from an earlier save would be restored as if this save had
        // found the key, and into whatever key holds this number then.
        ForceDeleteFile(l_strDest);
        return Outcome::KeyMissing;
    }

    TempFolder l_temp;
    if (l_temp.Path().empty())
        return Fail(p_strError, L"Unable to make a temporary folder for the registry!");
    // The temporary file already has its final name, because CopyFileInto is given only a folder
    // for the destination.
    const std::wstring l_strTempFile =
        HiveFileName(WithSlash(l_temp.Path()), p_strBaseName, p_nNumber);

    // The old file stays until the new one is written and checked; the copy replaces it in
    // one step.
    if (!l_reg.SaveKey(l_strTempFile.c_str())) {
        QV_LOG_ERROR(L"Unable to write registry!");
        p_strError = L"Unable to write registry! " + p_strRoot + L"\\" + p_strSubkey +
                     CodeText(l_reg.GetErrorCode());
        return Outcome::Failed;
    }
    {
        // A reported success is not enough: a hive that is missing or has zero bytes must not
        // replace the earlier one.
        qvfile::GFile l_written;
        if (!l_written.Set(l_strTempFile) || l_written.GetSize() == 0)
            return Fail(p_strError,
                        L"Unable to write registry! " + l_strTempFile + L" is missing or empty");
    }
    std::wstring l_strCopyError;
    if (!CopyFileInto(l_strTempFile, WithSlash(p_strDestFolder), l_strCopyError))
        return Fail(p_strError, L"Unable to copy " + l_strDest + L": " + l_strCopyError);
    return Outcome::Done;
}

Outcome RestoreKey(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                   const std::wstring& p_strBaseName, int p_nNumber,
                   const std::wstring& p_strFolder, std::wstring& p_strError) {
    if (p_strSubkey.empty())
        return Fail(p_strError, L"Refused to restore a whole registry root: " + p_strRoot);
    const std::wstring l_strHive = HiveFileName(WithSlash(p_strFolder), p_strBaseName, p_nNumber);
    {
        // Asked before the temporary folder is made and the registry is reached, so a number
        // without a hive changes nothing.
        qvfile::GFile l_probe;
        if (!l_probe.Set(l_strHive) || l_probe.GetErrorOccured()) return Outcome::HiveMissing;
    }
    TempFolder l_temp;
    if (l_temp.Path().empty())
        return Fail(p_strError, L"Unable to make a temporary folder for the registry!");
    std::wstring l_strCopyError;
    // The key is loaded from this copy, so a backup that cannot be read fails before the key is
    // opened or created.
    if (!CopyFileInto(l_strHive, WithSlash(l_temp.Path()), l_strCopyError))
        return Fail(p_strError, L"Unable to copy " + l_strHive + L": " + l_strCopyError);
    const std::wstring l_strTempFile =
        HiveFileName(WithSlash(l_temp.Path()), p_strBaseName, p_nNumber);

    CRegistry l_reg;
    if (!l_reg.Connect(KeyNameToHkey(p_strRoot)))
        return Fail(p_strError, L"Unable to reach the registry root " + p_strRoot +
                                    CodeText(l_reg.GetErrorCode()));
    // The restore replaces the key's whole subtree in one step, so the old key stays until the
    // hive has been read and checked; a key made here for it goes again when the restore fails.
    bool l_bCreated = false;
    // Open is tried before Create because only a key made here may be deleted after a failure;
    // l_bCreated remembers which of the two it was.
    if (!l_reg.Open(p_strSubkey.c_str(), kKeyAllAccess)) {
        if (!l_reg.Create(p_strSubkey.c_str(), nullptr, 0, kKeyAllAccess))
            return Fail(p_strError, L"Unable to create registry key " + p_strRoot + L"\\" +
                                        p_strSubkey + CodeText(l_reg.GetErrorCode()));
        l_bCreated = true;
    }
    if (!l_reg.RestoreKey(l_strTempFile.c_str(), 0)) {
        // Taken right after the failure, and the cleanup below uses a CRegistry of its own, so the
        // message gives the restore's error and not one from the deletion.
        const win::LONG l_nCode = l_reg.GetErrorCode();
        if (l_bCreated) {
            CRegistry l_cleanup;
            if (l_cleanup.Connect(KeyNameToHkey(p_strRoot)))
                l_cleanup.DeleteKey(p_strSubkey.c_str());
        }
        return Fail(p_strError, L"Unable to restore registry key " + p_strRoot + L"\\" +
                                    p_strSubkey + L" from " + l_strHive + CodeText(l_nCode));
    }
    return Outcome::Done;
}

} // namespace qvn::hive
