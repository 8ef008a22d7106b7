#pragma once
// Inside the copy library: folder trees on an FTP server, through one session.

#include "foundation/treecopier/CopyPlan.h"
#include "foundation/treecopier/FtpSession.h"
#include "foundation/treecopier/NameFilter.h"

#include <string>
#include <vector>

namespace qvfile {

class FtpTree {
public:
    // Appends the entries below the folder, files of a folder before its subfolders. A name
    // that is not a plain file name ("/", "\", "..", a drive letter) is listed as refused.
    static unsigned long List(FtpSession& p_session, const FtpAddress& p_root,
                              const NameFilter& p_filter, bool p_bRecurse,
                              std::vector<CopyEntry>& p_out);
    // Removes the folder's contents and, with p_bRemoveRoot, the folder.
    static unsigned long Remove(FtpSession& p_session, const FtpAddress& p_folder,
                                bool p_bRemoveRoot);
    static unsigned long MakeWithParents(FtpSession& p_session, const FtpAddress& p_folder);
    // Whether a name from a server's listing may become a file or folder name here.
    static bool IsPlainName(const std::wstring& p_strName);
};

} // namespace qvfile
