#pragma once
// The logging decorator: writes a log line before and after the main operations of T and
// forwards to T's own. T is QVBackup (current layout) or QVBackupCompatibility (older layout).
// Because the job calls its operations virtually, the calls it makes to itself are logged too.

#include "backup/QVBackupCompatibility.h"

#include <string>

template <typename T> class QVBackupLog : public QVBackupCompatibility {
public:
    void AddFile(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                 const std::wstring& p_strFTP, int p_nFlags) override;
    [[nodiscard]] RunResult SaveAll() override;
    std::wstring GetBackupFileName(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                                   const std::wstring& p_strFTP,
                                   const std::wstring& p_strSubdir) override;
    bool SaveAllRegEntries() override;
    bool RestoreAllRegEntries() override;

private:
    // "QVBackupLog<class QVBackup>::AddFile  line: N"
    static std::wstring Position(const wchar_t* p_pszOperation, unsigned p_nLine);
    void LogRegEntries(const wchar_t* p_pszOperation, unsigned p_nLine);
};

extern template class QVBackupLog<QVBackup>;
extern template class QVBackupLog<QVBackupCompatibility>;
