// FTP and indirect entries. Both need facilities that come later (the components file and the
// device search for FTP, the profile sections for the lists); until then such entries are
// refused by name instead of being copied as if they were ordinary paths.

#include "backup/QVBackup.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"

void QVBackup::AddFtpEntry(const std::wstring& p_strFTP, QVFileListEntry& p_entry) {
    throw QVErrorInternal(L"FTP entry not queued, its device cannot be looked up: " + p_strFTP +
                              L" " + p_entry.strFilename,
                          0);
}

void QVBackup::ResolveIndirectEntries(bool /*p_bRestore*/) {
    for (auto l_it = m_FileList.begin(); l_it != m_FileList.end();) {
        if (!(l_it->nFlags & qvn::kEntryIndirect)) {
            ++l_it;
            continue;
        }
        QVErrorInternal(L"Indirect list not read: " + dbg::MaskCredentials(l_it->strFilename), 0);
        if (!(l_it->nFlags & qvn::kEntryOptional)) MarkIncomplete();
        l_it = m_FileList.erase(l_it);
    }
}
