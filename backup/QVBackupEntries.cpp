// Indirect entries: a list file whose paths are the real entries, read when the copy objects
// are built, and FTP entries, looked up when they are queued.

#include "backup/QVBackup.h"

#include "backup/profile/ConvertLstToIni.h"
#include "backup/profile/QVMachineDataSection.h"
#include "backup/profile/SectionKeys.h"
#include "components/QVComponentFTP.h"
#include "foundation/error/ContinueCancelPrompt.h"
#include "foundation/error/GException.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/ftp/FtpUrl.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/Paths.h"
#include "network/QVSearchIpDevice.h"
#include "win/fs/FileOps.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

namespace {

constexpr int kOkCancelExclamation = 0x31;
constexpr int kCancel = 2;

// The text of the exception being handled, for the run's error entry.
std::wstring ExceptionText() {
    try {
        throw;
    } catch (const QVErrorInteractive& p_e) {
        return p_e.GetMessage();
    } catch (const QVErrorInternal& p_e) {
        return p_e.GetMessage();
    } catch (const err::GException& p_e) {
        return p_e.GetDescription().empty() ? p_e.GetText() : p_e.GetDescription();
    } catch (const std::exception& p_e) {
        return dbg::ValueText(std::string(p_e.what()));
    } catch (...) {
        return L"unknown exception";
    }
}

// OK goes on, Cancel ends the run.
void AskOkCancel(const std::wstring& p_strText) {
    if (QVErrorInteractive(p_strText, kOkCancelExclamation).Show() == kCancel)
        throw QVBackup::XCancel(L"QVBackup::ResolveIndirectEntries: " + p_strText);
}

// A temporary folder of one list, removed with what is left in it.
class ListFolder {
public:
    ListFolder() : m_strPath(CreateTempDirectory(L"", L"qvn")) {}
    ~ListFolder() {
        if (m_strPath.empty()) return;
        qvfile::TreeCopier l_folder;
        if (l_folder.Set(m_strPath)) l_folder.Delete();
    }
    ListFolder(const ListFolder&) = delete;
    ListFolder& operator=(const ListFolder&) = delete;
    // With a trailing '\'; empty when no folder could be made.
    std::wstring Path() const { return m_strPath.empty() ? m_strPath : m_strPath + L"\\"; }

private:
    std::wstring m_strPath;
};

// A path of this PC (a drive, a share) or a full FTP address, not one on a list's device.
bool IsMachinePath(const std::wstring& p_strPath) {
    return (p_strPath.size() >= 2 && p_strPath[1] == L':') ||
           p_strPath.compare(0, 2, L"\\\\") == 0 ||
           win::text::EqualNoCase(p_strPath.substr(0, 6), L"ftp://");
}

} // namespace

void QVBackup::AddFtpEntry(const std::wstring& p_strFTP, QVFileListEntry& p_entry) {
    QV_LOG_MESSAGE(0, L"Start");
    // Only the item's values: the search below finds the address, the copy library connects.
    Components::QVComponentFTP l_item;
    l_item.SetItemName(p_strFTP);
    const std::wstring l_strUser = l_item.GetValue(L"User");
    const std::wstring l_strPassword = l_item.GetValue(L"Password");
    const std::wstring l_strDir = l_item.GetValue(L"DIR");
    std::wstring l_strAddress = l_item.GetValue(L"ADDR");
    const std::wstring l_strTmp = l_item.GetTmpAddress();
    if (!l_strTmp.empty()) l_strAddress += L";" + l_strTmp;

    QVSearchIpDevice l_search;
    l_search.SetAddress(l_strAddress);
    l_search.Search();
    if (!l_search.IsFound()) {
        QVErrorInteractive l_error(L"Unable to connect with\r\n" + p_strFTP, 0x36);
        if (l_error.Show() == kCancelAnswer)
            throw XCancel(L"QVBackup::AddFtpEntry: Unable to connect with " + p_strFTP);
        throw l_error; // Continue: the entry is dropped
    }

    std::wstring l_strPath = p_entry.strFilename;
    std::replace(l_strPath.begin(), l_strPath.end(), L'\\', L'/');
    if (!l_strPath.empty() && l_strPath.front() == L'/') l_strPath.erase(0, 1);
    p_entry.strFilename = l_strPath;
    // ':' and '@' of the credentials encoded, or the address would end the user early.
    p_entry.strURL = L"Ftp://" + FtpUrl::EncodeCredential(l_strUser) + L":" +
                     FtpUrl::EncodeCredential(l_strPassword) + L"@" + l_search.GetHost() + L"/" +
                     (l_strDir.empty() ? std::wstring() : l_strDir + L"/") + l_strPath;
    QV_LOG_NAMED_VALUE(3, L"p_entry.strURL", dbg::MaskCredentials(p_entry.strURL));
}

void QVBackup::ResolveIndirectEntries(bool p_bRestore) {
    // The lists each queued list was reached through: one that its own chain holds would
    // queue itself for ever.
    std::map<const QVFileListEntry*, std::vector<std::wstring>> l_chains;
    for (auto l_it = m_FileList.begin(); l_it != m_FileList.end();) {
        if (!(l_it->nFlags & qvn::kEntryIndirect)) {
            ++l_it;
            continue;
        }
        const QVFileListEntry l_list = *l_it;
        std::vector<std::wstring> l_chain;
        auto l_itChain = l_chains.find(&*l_it);
        if (l_itChain != l_chains.end()) {
            l_chain = std::move(l_itChain->second);
            l_chains.erase(l_itChain);
        }
        const std::wstring l_strKey = win::text::ToLower(l_list.strURL);
        const auto l_itLast = std::prev(m_FileList.end());
        try {
            if (std::find(l_chain.begin(), l_chain.end(), l_strKey) != l_chain.end()) {
                MarkIncomplete();
                AskOkCancel(L"List names itself through its lists, not read again: " +
                            dbg::MaskCredentials(l_list.strURL));
            } else {
                ReadIndirectList(l_list, p_bRestore);
            }
        } catch (const XCancel&) {
            throw;
        } catch (...) {
            throw XCancel(L"List " + dbg::MaskCredentials(l_list.strURL) + L": " + ExceptionText());
        }
        l_chain.push_back(l_strKey);
        for (auto l_itNew = std::next(l_itLast); l_itNew != m_FileList.end(); ++l_itNew)
            if (l_itNew->nFlags & qvn::kEntryIndirect) l_chains[&*l_itNew] = l_chain;
        l_it = m_FileList.erase(l_it);
    }
}

void QVBackup::ReadIndirectList(const QVFileListEntry& p_list, bool p_bRestore) {
    // The list as a file of the backup: saved with it, and read from it by the restore.
    QVFileListEntry l_listFile = p_list;
    // Replacing the copy that is there, as a PATH entry does.
    l_listFile.nFlags = (p_list.nFlags & ~qvn::kEntryIndirect) | qvn::kEntryNormal;

    ListFolder l_folder;
    const std::wstring l_strTemp = l_folder.Path();
    if (l_strTemp.empty()) QV_LOG_ERROR(L"No temporary folder for the list");
    const std::wstring l_strIni = l_strTemp + L"indirect.ini";
    const bool l_bPlainList = qvn::IsPlainList(p_list.strFilename);
    // Its relative lines name files on the same device.
    const bool l_bFtpList = l_bPlainList && (p_list.nFlags & qvn::kEntryFtp);
    bool l_bSuccess = false;
    std::wstring l_strRead = l_strIni; // the ini file read
    std::wstring l_strList;            // the file the list was taken from
    if (l_strTemp.empty()) {
        // Not fetched: reported below.
    } else if (p_bRestore) {
        l_strList = GetEntryBackupName(l_listFile);
        qvfile::GFile l_copy;
        l_bSuccess =
            l_copy.Set(l_strList) && WaitForCopy(l_copy, l_strTemp) && !l_copy.GetErrorOccured();
        l_strRead = l_strTemp + GetLastPathElement(l_strList);
        if (l_bSuccess && l_bPlainList) l_strList = l_strRead;
    } else if (p_list.nFlags & qvn::kEntryFtp) {
        QV_LOG_MESSAGE(5, L"Save");
        QV_LOG_NAMED_VALUE(3, L"l_CurrentEntry.strURL", dbg::MaskCredentials(p_list.strURL));
        qvfile::GFile l_copy;
        l_bSuccess = l_copy.Set(p_list.strURL) && WaitForCopy(l_copy, l_strTemp) &&
                     !l_copy.GetErrorOccured();
        // A single file lands in the folder under its own name.
        l_strRead = l_strTemp + GetLastPathElement(p_list.strFilename);
        l_strList = l_strRead;
        QV_LOG_NAMED_VALUE(3, L"l_strTempFile", l_strRead);
    } else {
        QV_LOG_MESSAGE(5, L"Save");
        l_strList = p_list.strFilename;
        if (PathExists(l_strList))
            l_bSuccess = l_bPlainList || win::CopyFile(l_strList.c_str(), l_strIni.c_str(),
                                                       win::FALSE) != win::FALSE;
    }
    if (l_bSuccess && l_bPlainList) {
        // Relative lines name places beside the list on the machine, also on a restore.
        qvn::ListConversion l_conversion = qvn::ConvertLstToIni(
            l_bFtpList ? p_list.strFilename : p_list.strURL, l_strList, l_strIni);
        l_strRead = l_strIni;
        l_bSuccess = l_conversion.dwError == 0;
        if (l_conversion.nRefused) {
            MarkIncomplete();
            std::wstring l_strText =
                L"File or Folder not found: " + dbg::MaskCredentials(l_conversion.refused.front());
            if (l_conversion.nRefused > 1)
                l_strText += L"\r\n(" + std::to_wstring(l_conversion.nRefused - 1) +
                             L" more lines of the list refused)";
            AskOkCancel(l_strText);
        }
    }
    QV_LOG_VALUE(3, l_bSuccess);

    if (!l_bSuccess) {
        if (p_list.nFlags & qvn::kEntryOptional) return;
        MarkIncomplete();
        AskOkCancel(L"File or Folder not found: " + dbg::MaskCredentials(p_list.strFilename));
        return;
    }
    QVMachineDataSection l_section;
    l_section.Read(l_strRead, qvn::kIndirectSection);
    for (const QVFileListEntry& l_Entry : l_section.GetFileList()) {
        QV_LOG_VALUE(3, l_Entry.strFilename);
        if (l_bFtpList && l_Entry.strFTP.empty() && !IsMachinePath(l_Entry.strFilename))
            AddFile(l_Entry.strFilename, p_list.strTargetDir, p_list.strFTP,
                    l_Entry.nFlags | qvn::kEntryFtp);
        else
            AddFile(l_Entry.strFilename, p_list.strTargetDir, l_Entry.strFTP, l_Entry.nFlags);
    }
    DeleteFileIfExists(l_strRead);
    m_FileList.Insert(l_listFile);
}
