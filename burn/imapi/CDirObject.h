#pragma once
// A folder of the staging folder with everything below it, listed when it is made.

#include "burn/imapi/CBaseObject.h"
#include "burn/imapi/CFileObject.h"

#include <memory>
#include <vector>

namespace burn {

class CDirObject : public CBaseObject {
public:
    explicit CDirObject(const std::wstring& p_strPath);
    // The sum of its children's sizes.
    win::ULONGLONG GetSizeOnDisc() const override;
    const std::vector<std::unique_ptr<CDirObject>>& GetDirectories() const { return m_directories; }
    const std::vector<std::unique_ptr<CFileObject>>& GetFiles() const { return m_files; }

private:
    std::vector<std::unique_ptr<CDirObject>> m_directories;
    std::vector<std::unique_ptr<CFileObject>> m_files;
};

} // namespace burn
