/*
 * Makes a folder path from its root downwards, one CreateDirectory call per element, and tells
 * whether a path names an existing folder.
 */
#include "foundation/treecopier/LocalFolders.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/machine/PathMap.h"

namespace qvfile {

unsigned long LocalFolders::CreateWithParents(const std::wstring& p_strPath) {
    win::path::FullPath l_full;
    unsigned long l_dw = win::path::Normalize(p_strPath, l_full);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    std::wstring l_strPath = l_full.Root();
    for (size_t l_i = 0; l_i < l_full.elements.size(); ++l_i) {
        if (l_i) l_strPath += L'\\';
        l_strPath += l_full.elements[l_i];
        if (win::CreateDirectory(l_strPath.c_str(), nullptr)) continue;
        l_dw = win::GetLastError();
        // A parent that is already there is the usual case; any other error ends the walk and
        // leaves the folders made so far.
        if (l_dw != win::ERROR_ALREADY_EXISTS) return l_dw;
    }
    // ERROR_ALREADY_EXISTS also comes back when a file has the name, so only this test tells a
    // folder from a file.
    return Exists(l_full.ToString()) ? win::ERROR_SUCCESS : win::ERROR_ALREADY_EXISTS;
}

bool LocalFolders::Exists(const std::wstring& p_strPath) {
    if (p_strPath.empty()) return false;
    win::DWORD l_dwAttr = win::GetFileAttributes(p_strPath.c_str());
    return l_dwAttr != win::INVALID_FILE_ATTRIBUTES && (l_dwAttr & win::FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace qvfile
