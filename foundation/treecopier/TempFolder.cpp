/*
 * Keeps a temporary folder for the life of an object, removing it through TreeCopier, and turns
 * the library's background copy of a file into a blocking call.
 */
#include "foundation/treecopier/TempFolder.h"

#include "foundation/settings/EnvPath.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "win/time/Clock.h"

namespace qvfile {

TempFolder::TempFolder()
    : m_strPath(CreateTempDirectory(ExpandEnvPath(L"%TEMP%", L"c:\\Temp"), L"qvn")) {
    // A failed creation has to stay empty, since the destructor and the callers test for that; a
    // lone "\" would pass as a path.
    if (!m_strPath.empty() && m_strPath.back() != L'\\') m_strPath += L'\\';
}

TempFolder::~TempFolder() {
    // A folder whose name came back empty is never deleted: it would be taken for a drive.
    if (m_strPath.empty()) return;
    TreeCopier l_tree;
    if (l_tree.Set(m_strPath)) l_tree.DeleteEx(true);
}

bool CopyFileInto(const std::wstring& p_strFile, const std::wstring& p_strFolder,
                  std::wstring& p_strError) {
    GFile l_file;
    if (!l_file.Set(p_strFile) || l_file.GetErrorOccured() || !l_file.Copy(p_strFolder)) {
        p_strError = l_file.GetErrorMessage();
        return false;
    }
    while (!l_file.GetCopyComplete()) {
        PumpMessages();
        win::Sleep(10);
    }
    // GetCopyComplete only says that the copy has ended, so the error flag is asked again for its
    // outcome.
    if (l_file.GetErrorOccured()) {
        p_strError = l_file.GetErrorMessage();
        return false;
    }
    return true;
}

} // namespace qvfile
