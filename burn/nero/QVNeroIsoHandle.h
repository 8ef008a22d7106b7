#pragma once
// A file of the track that the API can open for reading.

#include "win/burn/nero/NeroIso.h"

#include <string>

class QVNeroIsoHandle : public win::CNeroIsoHandle {
public:
    explicit QVNeroIsoHandle(const std::wstring& p_strPath) : m_strFullPath(p_strPath) {}
    ~QVNeroIsoHandle() override = default;

    win::CNeroIsoHandle* Clone() override { return new QVNeroIsoHandle(m_strFullPath); }
    int GetFileName(char* p_pszBuffer, int p_nSize) override;
    win::CNeroDataCallback* Open() override;

private:
    std::wstring m_strFullPath;
};
