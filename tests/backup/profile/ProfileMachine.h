#pragma once
// A machine for the profile sections: the profiles ini at C:\Quovane\Quovane.ini, the local
// Computer.ini at C:\Computer.ini and the components file beside the program, each written
// by the test; the network test machine's fake clock, so that a server that drops the echo
// fails at once, and its log.

#include "backup/profile/QVMachineDataSection.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/network/NetworkMachine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qvtest {

constexpr const wchar_t* kProfilesIni = L"C:\\Quovane\\Quovane.ini";

struct EntryView {
    std::wstring strFilename;
    int nFlags;
    std::wstring strFTP;
    bool operator==(const EntryView& p_o) const {
        return strFilename == p_o.strFilename && nFlags == p_o.nFlags && strFTP == p_o.strFTP;
    }
};

inline std::ostream& operator<<(std::ostream& p_os, const EntryView& p_e) {
    return p_os << "{" << std::string(p_e.strFilename.begin(), p_e.strFilename.end()) << ", 0x"
                << std::hex << p_e.nFlags << std::dec << ", "
                << std::string(p_e.strFTP.begin(), p_e.strFTP.end()) << "}";
}

class ProfileMachine : public NetworkMachine {
public:
    explicit ProfileMachine(const std::string& p_strExtraIni = "") : NetworkMachine(p_strExtraIni) {
        InitSettingsPaths();
    }
    ~ProfileMachine() {
        QVMachineDataSection::DisconnectServers();
        while (!QVMachineDataSection::PopMessageAfterEntireInst().empty()) {
        }
    }

    void Profiles(const std::string& p_strText) const {
        m_machine.WriteFile(kProfilesIni, p_strText);
    }
    void ComputerIni(const std::string& p_strText) const {
        m_machine.WriteFile(L"C:\\Computer.ini", p_strText);
    }
    void Components(const std::string& p_strText) const {
        m_machine.WriteFile(L"C:\\Quovane\\Components.ini", p_strText);
    }

    // The entries of a section as read.
    static std::vector<EntryView> Entries(const QVMachineDataSection& p_section) {
        std::vector<EntryView> l_entries;
        for (const QVFileListEntry& l_e : p_section.GetFileList())
            l_entries.push_back(EntryView{l_e.strFilename, l_e.nFlags, l_e.strFTP});
        return l_entries;
    }
};

} // namespace qvtest
