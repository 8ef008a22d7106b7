#pragma once
// The profiles not offered on this machine: [Quovane] CntHiddenProfiles and HiddenProfile<n>
// of Computer.ini. Names are kept in lower case, so an upper-case entry hides its profile too.

#include <string>
#include <vector>

class QVHiddenProfiles {
public:
    QVHiddenProfiles() = default;
    QVHiddenProfiles(const QVHiddenProfiles& p_other) = default;
    virtual ~QVHiddenProfiles() = default;
    QVHiddenProfiles& operator=(const QVHiddenProfiles& p_other);

    void SetIniFile(const std::wstring& p_strIniPath);
    // Replaces the names with those of the file.
    void Read();
    // CntHiddenProfiles and HiddenProfile1..n; keys of a longer earlier list stay, unread.
    void Write() const;

    bool IsHidden(const std::wstring& p_strProfile) const;
    const std::vector<std::wstring>& GetNames() const { return m_names; }
    void AddName(const std::wstring& p_strProfile);

private:
    std::vector<std::wstring> m_names;
    std::wstring m_strIniPath;
};
