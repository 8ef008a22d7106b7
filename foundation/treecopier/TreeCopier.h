#pragma once
// A folder tree on a drive, a share or an FTP server. Set lists the files under the filters;
// Copy puts the folder's contents into the target, keeping their relative paths.

#include "foundation/treecopier/GAbstractDirectory.h"

#include <string>
#include <vector>

namespace qvfile {

class TreeCopier : public GAbstractDirectory {
public:
    // Windows wildcard patterns, without regard to case, separated by ";"; set before Set.
    // The filter picks file names ("*.*" every file); an exclusion pattern drops every file
    // and folder whose name, or whose path below the folder, it matches.
    void SetFilter(const std::wstring& p_strFilter);
    void SetExclusionFilter(const std::wstring& p_strExclusion);
    // False lists the folder's own files only.
    void SetRecurse(bool p_bRecurse);
    bool Set(const std::wstring& p_strPath) override;

    // Removes the folder with its contents. A drive root, a share root, an FTP server's root
    // and an empty path are refused.
    bool Delete() override;
    // True: as Delete. False: empties the folder and keeps it.
    bool DeleteEx(bool p_bRemoveFolder);

    int GetNumberOfFiles() const;
    // The full path of a listed file: the folder as given to Set, a separator, the rest.
    std::wstring GetIdxedFilename(int p_nIndex) const;

    static bool FolderExists(const std::wstring& p_strPath);
    // Makes the folder with all its missing parents; true when it exists afterwards.
    static bool CreateDirectoryWithPath(const std::wstring& p_strPath);

protected:
    unsigned long Read(const std::wstring& p_strPath, CopyPlan& p_plan,
                       std::wstring& p_strError) override;

private:
    std::wstring m_strFilter = L"*.*";
    std::wstring m_strExclusion;
    bool m_bRecurse = true;
    std::vector<size_t> m_files; // the plan's file entries, in order
};

} // namespace qvfile
