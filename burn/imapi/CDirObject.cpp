/*
 * Builds a folder tree in memory: the constructor makes a CDirObject for each subfolder, whose own
 * constructor lists the next level, so the tree is complete when the outermost constructor
 * returns. Sizes are not stored but summed by the same recursion at each call.
 */
#include "burn/imapi/CDirObject.h"

#include "win/fs/Find.h"

namespace burn {

CDirObject::CDirObject(const std::wstring& p_strPath) : CBaseObject(p_strPath) {
    win::WIN32_FIND_DATAW l_data;
    const std::wstring l_strPattern = p_strPath + L"\\*.*";
    win::HANDLE l_hFind = win::FindFirstFile(l_strPattern.c_str(), &l_data);
    // A folder that cannot be listed stays an object without children, of size 0.
    if (l_hFind == win::INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring l_strName = l_data.cFileName;
        // Without this test "." would make the constructor list the same folder again without end.
        if (l_strName == L"." || l_strName == L"..") continue;
        const std::wstring l_strPath = p_strPath + L"\\" + l_strName;
        if (l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
            m_directories.push_back(std::make_unique<CDirObject>(l_strPath));
        else
            m_files.push_back(std::make_unique<CFileObject>(l_strPath));
    } while (win::FindNextFile(l_hFind, &l_data));
    win::FindClose(l_hFind);
}

win::ULONGLONG CDirObject::GetSizeOnDisc() const {
    win::ULONGLONG l_n = 0;
    for (const auto& l_p : m_directories) l_n += l_p->GetSizeOnDisc();
    for (const auto& l_p : m_files) l_n += l_p->GetSizeOnDisc();
    return l_n;
}

} // namespace burn
