/*
 * Reads a folder tree, local or on FTP, into the plan of its base class and keeps m_files, the
 * positions of the plan's usable files. Set runs the base's Set and then rebuilds m_files; Read
 * fills the plan handed to it through FtpTree or HostTree, under the filters set beforehand.
 * DeleteEx stops a copy, removes the tree and clears both lists. FtpAddress::Parse makes the
 * choice throughout: a path it does not accept is treated as a Windows path.
 */
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/log/LogText.h"

#include "foundation/treecopier/CopyPlan.h"
#include "foundation/treecopier/ErrorText.h"
#include "foundation/treecopier/FtpSession.h"
#include "foundation/treecopier/FtpTree.h"
#include "foundation/treecopier/HostTree.h"
#include "foundation/treecopier/LocalFolders.h"
#include "foundation/treecopier/Log.h"
#include "win/core/Errors.h"
#include "win/machine/PathMap.h"

namespace qvfile {

namespace {

// "C:" or a relative path names the current folder, which a caller never means to remove.
bool IsFullPath(const std::wstring& p_str) {
    // "C:\x" and "\\server\share" pass; "C:x" fails because its third character is no separator,
    // and "\x" because it has neither form.
    auto l_bSep = [](wchar_t p_ch) { return p_ch == L'\\' || p_ch == L'/'; };
    if (p_str.size() >= 2 && l_bSep(p_str[0]) && l_bSep(p_str[1])) return true;
    return p_str.size() >= 3 && p_str[1] == L':' && l_bSep(p_str[2]);
}

} // namespace

void TreeCopier::SetFilter(const std::wstring& p_strFilter) {
    m_strFilter = p_strFilter;
}

void TreeCopier::SetExclusionFilter(const std::wstring& p_strExclusion) {
    m_strExclusion = p_strExclusion;
}

void TreeCopier::SetRecurse(bool p_bRecurse) {
    m_bRecurse = p_bRecurse;
}

bool TreeCopier::Set(const std::wstring& p_strPath) {
    bool l_bOk = GAbstractFile::Set(p_strPath);
    // m_files holds positions in Plan().entries, so it is rebuilt whenever Set runs, also after a
    // failure; old positions could lie beyond the new entries.
    m_files.clear();
    const auto& l_entries = Plan().entries;
    for (size_t l_i = 0; l_i < l_entries.size(); ++l_i)
        if (!l_entries[l_i].bDirectory && !l_entries[l_i].bRefused) m_files.push_back(l_i);
    return l_bOk;
}

unsigned long TreeCopier::Read(const std::wstring& p_strPath, CopyPlan& p_plan,
                               std::wstring& p_strError) {
    NameFilter l_filter;
    l_filter.SetInclude(m_strFilter);
    l_filter.SetExclude(m_strExclusion);
    QVFILE_LOG_VALUE(5, L"m_strFilter", m_strFilter);
    QVFILE_LOG_VALUE(5, L"m_strExclusion", m_strExclusion);

    if (FtpAddress::Parse(p_strPath, p_plan.ftp)) {
        p_plan.kind = CopyPlan::Kind::Ftp;
        unsigned long l_dw = FtpTree::List(Ftp(), p_plan.ftp, l_filter, m_bRecurse, p_plan.entries);
        // The server's own message says more than a Win32 code, so the general text is used only
        // when there is none.
        if (l_dw != win::ERROR_SUCCESS)
            p_strError = L"Unable to read " + p_plan.ftp.Display() + L": " +
                         (Ftp().LastMessage().empty() ? ErrorText(l_dw) : Ftp().LastMessage());
        return l_dw;
    }

    win::path::Mapped l_m;
    unsigned long l_dw = win::path::Map(p_strPath, l_m);
    // The first failure is kept, as every later step runs only while l_dw is ERROR_SUCCESS. A
    // missing path is thus reported as not found, not as something that is no folder.
    if (l_dw == win::ERROR_SUCCESS && !l_m.bExists) l_dw = win::ERROR_PATH_NOT_FOUND;
    if (l_dw == win::ERROR_SUCCESS && !l_m.bIsDirectory) l_dw = win::ERROR_DIRECTORY;
    if (l_dw == win::ERROR_SUCCESS)
        l_dw = HostTree::List(l_m.strHost, l_filter, m_bRecurse, p_plan.entries);
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to read the folder " + p_strPath + L": " + ErrorText(l_dw);
        return l_dw;
    }
    p_plan.strWinRoot = l_m.full.ToString();
    p_plan.kind = CopyPlan::Kind::Local;
    return win::ERROR_SUCCESS;
}

int TreeCopier::GetNumberOfFiles() const {
    return static_cast<int>(m_files.size());
}

std::wstring TreeCopier::GetIdxedFilename(int p_nIndex) const {
    // An index out of range gives an empty string, not an error. Valid ones run from 0 to
    // GetNumberOfFiles() - 1 and count files only.
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= m_files.size()) return L"";
    const CopyEntry& l_entry = Plan().entries[m_files[static_cast<size_t>(p_nIndex)]];
    std::wstring l_str = GetFilename();
    const bool l_bFtp = Plan().kind == CopyPlan::Kind::Ftp;
    // The plan keeps relative paths with backslashes for FTP too, so a copy is converted:
    // "sub\a.txt" becomes "sub/a.txt".
    std::wstring l_strRel = l_entry.strRelative;
    if (l_bFtp)
        for (auto& l_ch : l_strRel)
            if (l_ch == L'\\') l_ch = L'/';
    if (l_str.empty() || (l_str.back() != L'\\' && l_str.back() != L'/'))
        l_str += l_bFtp ? L'/' : L'\\';
    return l_str + l_strRel;
}

bool TreeCopier::Delete() {
    return DeleteEx(true);
}

bool TreeCopier::DeleteEx(bool p_bRemoveFolder) {
    // The copy is stopped before anything is removed, because it works on the same tree and the
    // plan's entries are cleared below.
    StopCopy(true);
    ClearError();
    const std::wstring l_strPath = GetFilename();
    QVFILE_LOG_VALUE(3, L"l_strPath", l_strPath);
    unsigned long l_dw = win::ERROR_SUCCESS;
    std::wstring l_strShown = l_strPath;
    FtpAddress l_ftp;
    if (FtpAddress::Parse(l_strPath, l_ftp)) {
        l_strShown = l_ftp.Display();
        // The server's root is refused without asking the server, whether or not the folder itself
        // was to be removed.
        l_dw = l_ftp.IsRoot() ? win::ERROR_ACCESS_DENIED
                              : FtpTree::Remove(Ftp(), l_ftp, p_bRemoveFolder);
    } else {
        win::path::Mapped l_m;
        // These tests look at the text alone and come before Map, so that an empty, wildcard or
        // relative path is never resolved to some folder. When one of them fails, l_m stays
        // unfilled, and the checks on l_dw below keep it from being read.
        l_dw = l_strPath.empty() || l_strPath.find_first_of(L"*?") != std::wstring::npos
                   ? win::ERROR_INVALID_NAME
               : !IsFullPath(l_strPath) ? win::ERROR_ACCESS_DENIED
                                        : win::path::Map(l_strPath, l_m);
        // A drive or share root is never emptied by a tree delete.
        if (l_dw == win::ERROR_SUCCESS && l_m.full.IsRoot()) l_dw = win::ERROR_ACCESS_DENIED;
        if (l_dw == win::ERROR_SUCCESS && !l_m.bExists) l_dw = win::ERROR_PATH_NOT_FOUND;
        if (l_dw == win::ERROR_SUCCESS && !l_m.bIsDirectory) l_dw = win::ERROR_DIRECTORY;
        if (l_dw == win::ERROR_SUCCESS && l_m.bReadOnlyVolume) l_dw = win::ERROR_ACCESS_DENIED;
        if (l_dw == win::ERROR_SUCCESS) l_dw = HostTree::RemoveTree(l_m.strHost, p_bRemoveFolder);
    }
    if (l_dw != win::ERROR_SUCCESS) {
        SetError(l_dw, L"Unable to delete " + l_strShown + L": " +
                           (l_dw == win::ERROR_ACCESS_DENIED && !Ftp().LastMessage().empty()
                                ? Ftp().LastMessage()
                                : ErrorText(l_dw)));
        return false;
    }
    // Both lists go together, since m_files points into the entries. After a failed delete they
    // stay as Set left them, even if part of the tree is gone.
    Plan().entries.clear();
    m_files.clear();
    return true;
}

bool TreeCopier::FolderExists(const std::wstring& p_strPath) {
    FtpAddress l_ftp;
    if (FtpAddress::Parse(p_strPath, l_ftp)) {
        // A static method has no object whose session it could use, so it opens its own. Any
        // failure of Stat, a lost connection included, reads as "no such folder".
        FtpSession l_session;
        FtpSession::Item l_item;
        return l_session.Stat(l_ftp, l_item) == win::ERROR_SUCCESS && l_item.bDirectory;
    }
    return LocalFolders::Exists(p_strPath);
}

bool TreeCopier::CreateDirectoryWithPath(const std::wstring& p_strPath) {
    FtpAddress l_ftp;
    unsigned long l_dw;
    if (FtpAddress::Parse(p_strPath, l_ftp)) {
        FtpSession l_session;
        l_dw = FtpTree::MakeWithParents(l_session, l_ftp);
    } else {
        l_dw = p_strPath.empty() ? win::ERROR_INVALID_NAME
                                 : LocalFolders::CreateWithParents(p_strPath);
    }
    // The caller gets only false, so the reason is kept in the log. The path may carry an FTP
    // logon and is masked first.
    if (l_dw != win::ERROR_SUCCESS)
        QVFILE_LOG_ERROR(L"Unable to create " + dbg::MaskCredentials(p_strPath) + L": " +
                         ErrorText(l_dw));
    return l_dw == win::ERROR_SUCCESS;
}

} // namespace qvfile
