#pragma once
// One file or folder of the ISO track, read from the file system when it is loaded.

#include "win/burn/nero/NeroIso.h"
#include "win/core/Types.h"

#include <cstdint>
#include <string>

class QVNeroIsoEntry : public win::CNeroIsoEntry {
public:
    QVNeroIsoEntry() = default;
    QVNeroIsoEntry(const QVNeroIsoEntry&) = default;
    QVNeroIsoEntry& operator=(const QVNeroIsoEntry&) = default;
    ~QVNeroIsoEntry() override = default;

    // Reads the entry's facts from the path; false (the entry unchanged) when it cannot be
    // examined.
    bool Load(const std::wstring& p_strPath);

    win::CNeroIsoIterator* CreateIterator() override;
    const char* GetName() override;
    const wchar_t* WideName() override { return m_strName.c_str(); }
    std::int64_t GetLength() override { return m_nLength; }
    win::CNeroIsoHandle* CreateHandle() override;
    win::BOOL GetTime(std::tm* p_pTime) override;

    const std::wstring& GetFullPath() const { return m_strFullPath; }
    const std::wstring& GetWideName() const { return m_strName; }
    bool IsDirectory() const { return m_nLength < 0; }

protected:
    void Clear();

private:
    win::ULONGLONG m_nTime = 0;  // last modification, as a FILETIME value
    std::int64_t m_nLength = -1; // -1 for a folder; 64 bits so that files of 2 GiB and more fit
    std::wstring m_strName;
    std::string m_strNarrowName;
    std::wstring m_strFullPath;
};
