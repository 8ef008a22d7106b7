#pragma once
// One file on a drive, a share or an FTP server; Set fails for a folder or a missing file.

#include "foundation/treecopier/GAbstractFile.h"

namespace qvfile {

class GFile : public GAbstractFile {
public:
    bool Delete() override;
    // The file's modification time as a FILETIME in 64 bits; 0 when it cannot be read.
    unsigned long long GetTime();

protected:
    unsigned long Read(const std::wstring& p_strPath, CopyPlan& p_plan,
                       std::wstring& p_strError) override;
};

} // namespace qvfile
