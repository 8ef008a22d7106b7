// Building the copy objects of a run from the queued entries.

#include "backup/QVBackup.h"

#include "foundation/error/ContinueCancelPrompt.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/TextReplace.h"

namespace {

// Continue/Cancel about one entry; Cancel ends the run.
void AskContinue(const std::wstring& p_strText) {
    // Any answer but Cancel returns, and the caller goes on with the next entry.
    if (QVErrorInteractive(p_strText, 0x36).Show() == kCancelAnswer)
        throw QVBackup::XCancel(L"QVBackup::CreateFileList: " + p_strText);
}

} // namespace

// Turns each entry into a copy object with its target folder and options. Exceptions other than
// XCancel leave as XCancel, so callers see one kind of failure.
void QVBackup::CreateFileList(bool p_bRestore) {
    SetStatus(L"Creating file list!");
    PumpMessages();
    ClearFinalQueue();
    // Has to come before the loop: it erases and inserts entries in m_FileList, and the loop must
    // meet only real files and folders.
    ResolveIndirectEntries(p_bRestore);

    try {
        for (const QVFileListEntry& l_entry : m_FileList) {
            // SetCancel may come from another thread; here it takes effect between two entries.
            if (m_bCancel) throw XCancel(QV_LOG_POSITION());
            if (l_entry.strFilename.empty() || l_entry.strTargetDir.empty())
                throw XCancel(QV_LOG_POSITION());
            // A path without a root would be copied onto itself: it is refused by name.
            if (GetPathRoot(l_entry.strURL).empty()) {
                MarkIncomplete();
                AskContinue(L"Path without drive or share: " +
                            dbg::MaskCredentials(l_entry.strURL));
                continue;
            }

            std::wstring l_strSource = l_entry.strURL;
            // A restore swaps the ends: the place in the backup becomes the source, and
            // CreateTargetName takes strURL as the target.
            if (p_bRestore) l_strSource = GetEntryBackupName(l_entry);

            std::unique_ptr<qvfile::GAbstractFile> l_pObject =
                CreateFileOperationClass(l_strSource, l_entry.strExclusion);
            if (!l_pObject) {
                // A missing optional entry is passed over without a question and leaves the run
                // complete.
                if (l_entry.nFlags & qvn::kEntryOptional) continue;
                AskContinue(L"File or Folder not found: " + dbg::MaskCredentials(l_strSource));
                MarkIncomplete(); // a required part of the backup is not in it
                continue;
            }
            // The object found decides, not the spelling of the path: a file's target is cut back
            // to its parent folder, a folder's is kept.
            bool l_bIsFolder =
                dynamic_cast<qvfile::GAbstractDirectory*>(l_pObject.get()) != nullptr;
            std::wstring l_strTarget =
                CreateTargetName(l_entry, l_strSource, p_bRestore, l_bIsFolder);
            l_pObject->SetCopyOptions(static_cast<qvfile::GFileOperationClass::CopyOptions>(
                GetCopyOptions(l_entry.nFlags)));
            m_FinalQueue.push_back(FinalQueueEntry{std::move(l_pObject), l_strTarget});
        }
    } catch (const XCancel&) {
        // Passed on as it is, because making another XCancel would write a second error entry to
        // the log.
        throw;
    } catch (...) {
        throw XCancel(QV_LOG_POSITION());
    }
}

// Tries the path as a single file first and falls back to a folder tree when that fails. A path
// with wildcards goes straight to the tree.
std::unique_ptr<qvfile::GAbstractFile>
QVBackup::CreateFileOperationClass(const std::wstring& p_strFileName,
                                   const std::wstring& p_strExclusion) {
    std::wstring l_strFileName = p_strFileName;
    if (!HasWildcards(l_strFileName)) {
        auto l_pFile = std::make_unique<qvfile::GFile>();
        if (l_pFile->Set(l_strFileName) && !l_pFile->GetErrorOccured()) {
            QV_LOG_NAMED_VALUE(9, L"l_pResult", static_cast<const void*>(l_pFile.get()));
            return l_pFile;
        }
    }

    std::wstring l_strFilter = L"*.*";
    if (HasWildcards(l_strFileName)) {
        // "C:\Data\*.txt" is split into the filter "*.txt" and the folder "C:\Data\".
        l_strFilter = GetLastPathElement(l_strFileName);
        ReplaceAll(l_strFileName, l_strFilter, L"");
    }
    QV_LOG_VALUE(5, l_strFilter);
    QV_LOG_NAMED_VALUE(5, L"l_strFileName", dbg::MaskCredentials(l_strFileName));
    // A pattern without a folder leaves nothing to read, which the caller treats as not found.
    if (l_strFileName.empty()) return nullptr;

    auto l_pTree = std::make_unique<qvfile::TreeCopier>();
    l_pTree->SetFilter(l_strFilter);
    // A narrower pattern takes matches from the folder's own level only; "*.*", given or by
    // default, takes the whole tree.
    if (l_strFilter != L"*.*") l_pTree->SetRecurse(false);
    l_pTree->SetExclusionFilter(p_strExclusion);
    l_pTree->Set(l_strFileName);
    // The size is not used here, but the call must stay ahead of the error check, which would
    // otherwise judge a tree not yet read.
    l_pTree->GetSize(); // makes the object read its tree
    if (l_pTree->GetErrorOccured()) return nullptr;
    QV_LOG_NAMED_VALUE(9, L"l_pResult", static_cast<const void*>(l_pTree.get()));
    return l_pTree;
}

// Counts what CreateFileList has queued, so it is 0 before that call or for an empty job.
double QVBackup::TreeSize() {
    try {
        double l_dSize = 0;
        for (FinalQueueEntry& l_entry : m_FinalQueue)
            l_dSize += static_cast<double>(l_entry.pObjectToCopy->GetSize());
        return l_dSize;
    } catch (const XCancel&) {
        throw;
    } catch (...) {
        throw XCancel(QV_LOG_POSITION());
    }
}
