#pragma once
// The profiles of a profiles ini: [Quovane] CntEntries (20 at most used) and Entry1 to
// Entry<n>, each with the Type of its section, those hidden on this machine marked (the
// hidden names of its Computer.ini, QVHiddenProfiles).
//
//   QVProfileEntries l_profiles;
//   l_profiles.SetComputerIniPath(GetComputerIniPath());
//   l_profiles.SetProfilesIniPath(GetQvnIniPath());
//   l_profiles.Read();
//   for (int i = 0; i < l_profiles.GetEntryCount(); ++i)
//       if (!l_profiles.IsHidden(i)) Offer(l_profiles.GetName(i), l_profiles.GetType(i));

#include <string>
#include <vector>

class QVProfileEntries {
public:
    static constexpr int kMaxEntries = 20;
    static constexpr int kNotFound = 9999;

    QVProfileEntries() = default;

    void SetComputerIniPath(const std::wstring& p_strPath) { m_strComputerIniPath = p_strPath; }
    void SetProfilesIniPath(const std::wstring& p_strPath) { m_strProfilesIniPath = p_strPath; }

    // Replaces the list with the profiles ini's; stays empty when the computer ini does not
    // exist (the machine's hidden list cannot be known).
    void Read();

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // "" for an index not below the count.
    std::wstring GetName(int p_nIndex) const;
    std::wstring GetType(int p_nIndex) const;
    // True for an index outside the list (so also for 20 and more).
    bool IsHidden(int p_nIndex) const;
    // The first entry of that name without regard to case; kNotFound when there is none.
    int Find(const std::wstring& p_strName) const;
    bool Exists(const std::wstring& p_strName) const { return Find(p_strName) != kNotFound; }

private:
    struct Entry {
        std::wstring strName;
        std::wstring strType;
        bool bHidden = false;
    };
    bool IsIndex(int p_nIndex) const { return p_nIndex >= 0 && p_nIndex < GetEntryCount(); }

    std::wstring m_strComputerIniPath;
    std::wstring m_strProfilesIniPath;
    std::vector<std::wstring> m_hiddenNames; // lower case, kMaxEntries at most
    std::vector<Entry> m_entries;
};
