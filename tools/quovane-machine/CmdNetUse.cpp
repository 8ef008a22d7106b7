// net DIR use REMOTE USER PASSWORD and net DIR unuse REMOTE [FORCE]: a connection of the
// machine's logon session to a share, made or ended as the program's NetUseAdd and NetUseDel do.
// A password of "*" is read from standard input, so that it need not stand on a command line.

#include "tools/quovane-machine/NetCommands.h"

#include "win/net/NetUse.h"
#include "win/text/Encoding.h"

#include <iostream>

namespace qvmachine::netcmd {

namespace {

int Use(const std::vector<std::string>& p_args) {
    if (p_args.size() != 3) {
        std::cerr << "quovane-machine net use: give REMOTE USER PASSWORD (or * to read it)\n";
        return 2;
    }
    std::string l_strPassword = p_args[2];
    if (l_strPassword == "*" && !std::getline(std::cin, l_strPassword)) l_strPassword.clear();
    std::wstring l_strRemote = win::text::Utf8ToWide(p_args[0]);
    std::wstring l_strUser = win::text::Utf8ToWide(p_args[1]);
    std::wstring l_strWidePassword = win::text::Utf8ToWide(l_strPassword);
    win::USE_INFO_2 l_info{};
    l_info.ui2_remote = &l_strRemote[0];
    l_info.ui2_username = &l_strUser[0];
    l_info.ui2_password = &l_strWidePassword[0];
    l_info.ui2_asg_type = win::USE_DISKDEV;
    l_info.ui2_usecount = 1;
    win::DWORD l_dw = win::NetUseAdd(nullptr, 2, reinterpret_cast<win::BYTE*>(&l_info), nullptr);
    if (l_dw) {
        std::cerr << "quovane-machine net use: " << p_args[0] << " refused with " << l_dw << "\n";
        return 1;
    }
    std::cout << "connected " << p_args[0] << "\n";
    return 0;
}

int Unuse(const std::vector<std::string>& p_args) {
    if (p_args.empty() || p_args.size() > 2 ||
        (p_args.size() == 2 &&
         (p_args[1].size() != 1 || p_args[1][0] < '0' || p_args[1][0] > '2'))) {
        std::cerr << "quovane-machine net unuse: give REMOTE and a force of 0 to 2 (default 0)\n";
        return 2;
    }
    const win::DWORD l_nForce =
        p_args.size() == 2 ? static_cast<win::DWORD>(p_args[1][0] - '0') : 0;
    win::DWORD l_dw = win::NetUseDel(nullptr, win::text::Utf8ToWide(p_args[0]).c_str(), l_nForce);
    if (l_dw) {
        std::cerr << "quovane-machine net unuse: " << p_args[0] << " failed with " << l_dw << "\n";
        return 1;
    }
    std::cout << "disconnected " << p_args[0] << "\n";
    return 0;
}

const SubcommandRegistration s_use("use", {"use REMOTE USER PASSWORD|*", Use});
const SubcommandRegistration s_unuse("unuse", {"unuse REMOTE [FORCE]", Unuse});

} // namespace

} // namespace qvmachine::netcmd
