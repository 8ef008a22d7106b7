#pragma once
// The burn step that checks a burned disc file by file against the staging folder it was
// burned from. A difference asks the user to abort, compare again or ignore it.

#include "burn/BurnOpInterface.h"

#include <atomic>
#include <string>

namespace burn {

class FileComparator : public BurnOpInterface {
public:
    // p_strBackupDrive: the disc's root ("F:\"); p_pCancel: the burner's cancel flag.
    FileComparator(const std::wstring& p_strBackupDrive, const std::wstring& p_strSourceDir,
                   const std::atomic<bool>* p_pCancel);

    // Ends when every file matched or its difference was ignored; else throws
    // std::runtime_error "Canceled!".
    void Run() override;
    // "Comparing files 40%".
    std::wstring GetMessage() override;
    unsigned GetPercent() const { return m_nPercent; }

    // Where the source file lies on the disc: the source folder at its start (without regard
    // to case or to "/" against "\") replaced by the drive path. Empty when the path does not
    // lie in the source folder.
    static std::wstring DiscPathOf(const std::wstring& p_strSource,
                                   const std::wstring& p_strSourceDir,
                                   const std::wstring& p_strBackupDrive);

private:
    void RunFiles();

    std::atomic<unsigned> m_nPercent{0};
    std::wstring m_strBackupDrive;
    std::wstring m_strSourceDir;
    const std::atomic<bool>* m_pCancel;
};

} // namespace burn
