#pragma once
// An entry of the staging folder that goes onto the disc: a file or a folder.

#include "win/core/Types.h"

#include <string>

namespace burn {

class CBaseObject {
public:
    explicit CBaseObject(const std::wstring& p_strPath) : m_strPath(p_strPath) {}
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    const std::wstring& GetPath() const { return m_strPath; }
    // The part behind the last "\", the whole path when it has none.
    virtual std::wstring GetName() const;
    // Bytes the entry takes on a disc.
    virtual win::ULONGLONG GetSizeOnDisc() const = 0;

private:
    std::wstring m_strPath;
};

} // namespace burn
