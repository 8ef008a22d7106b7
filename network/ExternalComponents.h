#pragma once
// The known devices of the machine's component network, as a configuration component: each
// device's MAC text, the address the PC's DHCP server gives it and its functionality, kept in
// Computer.ini so that a backup carries them and a restore hands them back to the DHCP server:
//
//   [KnownMacIds]
//   Cnt=2
//   MacId1=00-01-05-1A-2B-3C     also the device's section in the DHCP server file
//   IpAddress1=172.16.17.5
//   Functionality1=VPX
//   ...
//
// Texts are read with 260-character buffers (259 characters count). The DHCP server file
// (DhcpServerFile.h) is found when the component is made.

#include "machineconfig/MachineConfigComponentInterface.h"

#include <string>
#include <vector>

namespace cfg {

class ExternalComponents : public MachineConfigComponentInterface {
public:
    struct ComponentEntry {
        std::wstring strMacAddress;
        std::wstring strIpAddress;
        std::wstring strFunctionality;

        bool operator==(const ComponentEntry& p_other) const {
            return strMacAddress == p_other.strMacAddress && strIpAddress == p_other.strIpAddress &&
                   strFunctionality == p_other.strFunctionality;
        }
        bool operator!=(const ComponentEntry& p_other) const { return !(*this == p_other); }
    };
    // A Cnt beyond it reads this many entries.
    static constexpr int kMaxEntries = 255;

    ExternalComponents();
    ~ExternalComponents() override;

    // MacId<n>, IpAddress<n>, Functionality<n> of every entry (n from 1), then Cnt, in one write;
    // keys of a larger earlier count stay. False, logged, when the file cannot be written or a
    // text holds a line break or a NUL (then nothing is written).
    bool WriteToComputerIni(const std::wstring& p_strPath) override;
    // The entries 1 to Cnt of the file; a negative Cnt reads none, a larger one kMaxEntries,
    // either logged.
    bool ReadFromComputerIni(const std::wstring& p_strPath) override;
    // [KnownMacIds] into the local Computer.ini, then for every entry with a MAC text and an
    // address [<MAC>] IPADDR into the DHCP server file (WriteDhcpLeases: a MAC that cannot be a
    // section name, an address that is none, or one another entry has is refused and logged).
    // False when anything was refused or not written.
    bool WriteToSystem() override;
    // The entries of the local Computer.ini; an entry without address takes its MAC's IPADDR
    // from the DHCP server file.
    bool ReadFromSystem() override;
    // Takes the entries of another ExternalComponents; any other component is logged and
    // throws std::logic_error("Incompatible types!").
    void Copy(const MachineConfigComponentInterface& p_other) override;

    // Entry p_nIndex + 1 of the file's [KnownMacIds], each text logged at level 3; missing keys
    // give empty texts.
    ComponentEntry ReadCurrentFromComputerIni(int p_nIndex, const std::wstring& p_strPath) const;

    const std::vector<ComponentEntry>& GetEntries() const { return m_entries; }
    void SetEntries(std::vector<ComponentEntry> p_entries) { m_entries = std::move(p_entries); }
    const std::wstring& GetDhcpServerFile() const { return m_strDhcpServerFile; }

private:
    // Cnt of the file, within 0 and kMaxEntries.
    int ReadCount(const std::wstring& p_strPath) const;
    // Entry p_nIndex + 1 of the file's text, logged.
    ComponentEntry EntryOfText(int p_nIndex, const std::wstring& p_strText) const;

    std::vector<ComponentEntry> m_entries;
    const std::wstring m_strSection;
    const std::wstring m_strDhcpServerFile;
};

} // namespace cfg
