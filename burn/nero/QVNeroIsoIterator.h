#pragma once
// Walks the contents of one folder for the API; the iterator is itself its current entry.

#include "burn/nero/QVNeroIsoEntry.h"
#include "win/burn/nero/NeroIso.h"
#include "win/core/Types.h"
#include "win/fs/FileTypes.h"

#include <string>

class QVNeroIsoIterator : public win::CNeroIsoIterator, public QVNeroIsoEntry {
public:
    // A folder path, or a search pattern with "*" or "?"; an empty path lists nothing.
    explicit QVNeroIsoIterator(const std::wstring& p_strPath);
    ~QVNeroIsoIterator() override;
    QVNeroIsoIterator(const QVNeroIsoIterator&) = delete;
    QVNeroIsoIterator& operator=(const QVNeroIsoIterator&) = delete;

    win::CNeroIsoEntry* Current() override;
    void Next() override;

private:
    void LoadCurrent();

    std::wstring m_strBasePath;
    bool m_bCurrent = false;
    win::HANDLE m_hSearch = win::INVALID_HANDLE_VALUE;
    win::WIN32_FIND_DATAW m_findData;
};
