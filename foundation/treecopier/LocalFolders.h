#pragma once
// Inside the copy library: folders named by Windows paths, made and tested through win/.

#include <string>

namespace qvfile {

class LocalFolders {
public:
    // Makes the folder and every missing parent. Returns a Win32 code (ERROR_SUCCESS when the
    // folder exists afterwards).
    static unsigned long CreateWithParents(const std::wstring& p_strPath);
    static bool Exists(const std::wstring& p_strPath);
};

} // namespace qvfile
