#pragma once
// A test machine for the cell-controller client: the type plate's machine (log, a clock whose
// sleeps pass a little real time) with the peers' addresses in one [Network] section, the
// settings paths taken from it, and a plate that names the controller at 10.10.10.20 for
// commission 42.

#include "foundation/settings/SettingsPaths.h"
#include "tests/network/typeplate/PlateMachine.h"
#include "tests/support/CellControllerPeer.h"
#include "tests/support/TypePlatePeer.h"

#include <map>
#include <string>

namespace qvtest {

// Registers 5 to 7 of a plate that holds 10.10.10.20 and commission 42.
inline const std::map<int, int> kControllerPlate = {{5, 0x0A0A}, {6, 0x140A}, {7, 42}};

// The controller's share, with its own logon.
constexpr const char* kControllerShare = "[Share \\\\10.10.10.20\\Backup]\n"
                                         "User=backup\n"
                                         "Password=s3cret\n";

// One [Network] section for both peers (a second section of that name would not be read),
// then p_strExtraIni.
inline std::string PeersIni(const CellControllerPeer& p_cell, const TypePlatePeer* p_pPlate,
                            const std::string& p_strExtraIni = "") {
    std::string l_str = p_cell.NetworkIni();
    if (p_pPlate) l_str += p_pPlate->NetworkIni().substr(std::string("[Network]\n").size());
    return l_str + p_strExtraIni;
}

class CellMachine : public PlateMachine {
public:
    explicit CellMachine(const std::string& p_strIni) : PlateMachine(p_strIni) {
        InitSettingsPaths();
    }
};

} // namespace qvtest
