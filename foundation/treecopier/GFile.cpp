/*
 * Stands for exactly one file, on a drive, a share or an FTP server. Read splits the path into the
 * parent folder, which becomes the root of the plan, and one entry with the file's name, size and
 * times, the shape in which the base class copies it. Delete and GetTime go back to the bound path
 * instead of the plan and ask the server or the file system anew. A probe registered during static
 * initialisation lets path checks elsewhere use the same reading.
 */
#include "foundation/treecopier/GFile.h"

#include "foundation/treecopier/CopyPlan.h"
#include "foundation/treecopier/ErrorText.h"
#include "foundation/treecopier/FtpSession.h"
#include "foundation/treecopier/HostTree.h"
#include "foundation/treecopier/Log.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/PathProbe.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/HostFile.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

namespace qvfile {

namespace {

// PathExists hands the paths a file search cannot find (FTP addresses) to a file object; an
// FTP folder exists too.
const bool g_bPathProbe =
    (SetPathProbe([](const std::wstring& p_strPath) {
         // A file object turns a folder down with ERROR_DIRECTORY, so an FTP folder needs the
         // second question. Each call has its own GFile and thus its own session.
         GFile l_file;
         if (l_file.Set(p_strPath)) return true;
         FtpAddress l_ftp;
         return FtpAddress::Parse(p_strPath, l_ftp) && TreeCopier::FolderExists(p_strPath);
     }),
     true);

} // namespace

unsigned long GFile::Read(const std::wstring& p_strPath, CopyPlan& p_plan,
                          std::wstring& p_strError) {
    if (FtpAddress::Parse(p_strPath, p_plan.ftp)) {
        FtpSession::Item l_item;
        unsigned long l_dw = Ftp().Stat(p_plan.ftp, l_item);
        if (l_dw == win::ERROR_SUCCESS && l_item.bDirectory) l_dw = win::ERROR_DIRECTORY;
        if (l_dw != win::ERROR_SUCCESS) {
            // The server's own words are preferred, with the text for the Win32 code as the
            // fallback when it gave none.
            p_strError = L"Unable to read " + p_plan.ftp.Display() + L": " +
                         (Ftp().LastMessage().empty() ? ErrorText(l_dw) : Ftp().LastMessage());
            return l_dw;
        }
        CopyEntry l_entry;
        // The name has to be taken before the address is replaced by its parent: "/pub/a.txt"
        // becomes the entry "a.txt" under "/pub".
        l_entry.strRelative = p_plan.ftp.LastElement();
        l_entry.strHostRelative = win::text::WideToUtf8(l_entry.strRelative);
        l_entry.nSize = l_item.nSize;
        l_entry.mtime = l_entry.atime = l_item.mtime;
        p_plan.ftp = p_plan.ftp.Parent();
        p_plan.kind = CopyPlan::Kind::Ftp;
        p_plan.bSingleFile = true;
        p_plan.entries.push_back(l_entry);
        return win::ERROR_SUCCESS;
    }

    win::path::Mapped l_m;
    // A wildcard would name a set of files, so it is turned down before the path is mapped.
    unsigned long l_dw = p_strPath.find_first_of(L"*?") != std::wstring::npos
                             ? win::ERROR_INVALID_NAME
                             : win::path::Map(p_strPath, l_m);
    // As on Windows, a missing file in an existing folder and a missing folder give different
    // codes.
    if (l_dw == win::ERROR_SUCCESS && !l_m.bExists)
        l_dw = l_m.bParentExists ? win::ERROR_FILE_NOT_FOUND : win::ERROR_PATH_NOT_FOUND;
    if (l_dw == win::ERROR_SUCCESS && (l_m.bIsDirectory || l_m.full.IsRoot()))
        l_dw = win::ERROR_DIRECTORY;
    CopyEntry l_entry;
    // Fills the entry from the host file; both names are set afterwards, once nothing can fail.
    if (l_dw == win::ERROR_SUCCESS) l_dw = HostTree::Stat(l_m.strHost, l_entry);
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to read " + p_strPath + L": " + ErrorText(l_dw);
        return l_dw;
    }
    // The name as it is stored, so that the copy keeps its case.
    l_entry.strHostRelative = l_m.strHost.substr(l_m.strHost.rfind('/') + 1);
    // With "D:\in\report.txt" given and "/data/in/Report.TXT" on the host, the entry is named
    // "Report.TXT".
    l_entry.strRelative = win::text::Utf8ToWide(l_entry.strHostRelative);
    win::path::FullPath l_parent = l_m.full;
    // Root paths were refused above, so there is a last element to drop: "D:\in\report.txt" leaves
    // "D:\in".
    l_parent.elements.pop_back();
    p_plan.strWinRoot = l_parent.ToString();
    p_plan.kind = CopyPlan::Kind::Local;
    p_plan.bSingleFile = true;
    p_plan.entries.push_back(l_entry);
    return win::ERROR_SUCCESS;
}

bool GFile::Delete() {
    // The worker may be reading this very file, and it shares the FTP session that the deletion
    // below uses.
    StopCopy(true);
    ClearError();
    const std::wstring l_strPath = GetFilename();
    QVFILE_LOG_VALUE(3, L"l_strPath", l_strPath);
    FtpAddress l_ftp;
    unsigned long l_dw = win::ERROR_SUCCESS;
    if (FtpAddress::Parse(l_strPath, l_ftp)) {
        l_dw = Ftp().DeleteFile(l_ftp);
        if (l_dw != win::ERROR_SUCCESS) {
            SetError(l_dw,
                     L"Unable to delete " + l_ftp.Display() + L": " +
                         (Ftp().LastMessage().empty() ? ErrorText(l_dw) : Ftp().LastMessage()));
            return false;
        }
    } else {
        // An empty path never reaches the system call, so it gets a code of its own below instead
        // of whatever GetLastError holds from earlier.
        win::DWORD l_dwAttr = l_strPath.empty() ? win::INVALID_FILE_ATTRIBUTES
                                                : win::GetFileAttributes(l_strPath.c_str());
        // The chain stops at the first obstacle, and each failed call is followed directly by
        // GetLastError. The read-only attribute is removed first because DeleteFile refuses a file
        // that has it.
        if (l_dwAttr == win::INVALID_FILE_ATTRIBUTES)
            l_dw = l_strPath.empty() ? win::ERROR_INVALID_NAME : win::GetLastError();
        else if (l_dwAttr & win::FILE_ATTRIBUTE_DIRECTORY)
            l_dw = win::ERROR_ACCESS_DENIED; // a file object never removes a folder
        else if ((l_dwAttr & win::FILE_ATTRIBUTE_READONLY) &&
                 !win::SetFileAttributes(l_strPath.c_str(),
                                         l_dwAttr & ~win::FILE_ATTRIBUTE_READONLY))
            l_dw = win::GetLastError();
        else if (!win::DeleteFile(l_strPath.c_str()))
            l_dw = win::GetLastError();
        if (l_dw != win::ERROR_SUCCESS) {
            SetError(l_dw, L"Unable to delete " + l_strPath + L": " + ErrorText(l_dw));
            return false;
        }
    }
    // The entry describes a file that is gone; only the given path is kept.
    Plan().Clear();
    Plan().strGiven = l_strPath;
    return true;
}

// Returns the last write time as a 64-bit FILETIME value, in steps of 100 nanoseconds, or 0 when
// it cannot be read.
unsigned long long GFile::GetTime() {
    const std::wstring l_strPath = GetFilename();
    FtpAddress l_ftp;
    if (FtpAddress::Parse(l_strPath, l_ftp)) {
        // The session is one connection shared with the worker, so this waits for a running copy
        // to finish without stopping it, which can block the caller for as long as the copy takes.
        StopCopy(false);
        FtpSession::Item l_item;
        if (Ftp().Stat(l_ftp, l_item) != win::ERROR_SUCCESS || l_item.bDirectory) return 0;
        // Costs a further command, so it is sent only where listings lack seconds. Its result code
        // is not checked: a server that does not answer it does not make the call fail.
        if (!Ftp().ExactTimes()) Ftp().FileTime(l_ftp, l_item.mtime);
        return win::FileTimeToU64(win::fs::FileTimeFromTimespec(l_item.mtime));
    }
    win::WIN32_FILE_ATTRIBUTE_DATA l_data;
    if (l_strPath.empty() ||
        !win::GetFileAttributesEx(l_strPath.c_str(), win::GetFileExInfoStandard, &l_data))
        return 0;
    return win::FileTimeToU64(l_data.ftLastWriteTime);
}

} // namespace qvfile
