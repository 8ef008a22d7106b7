#pragma once
// A machine for the profile sections: the profiles ini at C:\Quovane\Quovane.ini, the local
// Computer.ini at C:\Computer.ini and the components file beside the program, each written
// by the test; a fake machine clock, so that a server that drops the echo fails at once; the
// log at level 9 in C:\Temp\profile-test.log.

#include "backup/profile/QVMachineDataSection.h"
#include "foundation/log/Log.h"
#include "foundation/log/LoggerStream.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/TestMachine.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <memory>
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

class ProfileMachine {
public:
    explicit ProfileMachine(const std::string& p_strExtraIni = "") : m_machine(p_strExtraIni) {
        InitSettingsPaths();
        m_pOldClock = win::SetClock(m_pClock);
        m_pLog = dbg::LoggerStream::Create(L"profile-test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pLog);
        dbg::LogStreamAccess::Instance().SetLevel(9);
    }
    ~ProfileMachine() {
        QVMachineDataSection::DisconnectServers();
        while (!QVMachineDataSection::PopMessageAfterEntireInst().empty()) {
        }
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
        win::SetClock(m_pOldClock);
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

    std::string Log() const { return m_machine.ReadFile(L"C:\\Temp\\profile-test.log"); }
    bool Logged(const std::string& p_strText) const {
        return Log().find(p_strText) != std::string::npos;
    }

    TestMachine m_machine;

private:
    std::shared_ptr<win::FakeClock> m_pClock = std::make_shared<win::FakeClock>();
    std::shared_ptr<win::Clock> m_pOldClock;
    std::shared_ptr<dbg::LoggerStream> m_pLog;
};

} // namespace qvtest
