// display DIR [WxHxBPP@HZ]: the panel's current and registry modes and the modes it accepts;
// with a mode, sets it as the display settings do (kept across a boot).

#include "tools/quovane-machine/Commands.h"

#include "win/text/Encoding.h"
#include "win/ui/Display.h"

#include <iostream>

namespace qvmachine {

namespace {

// Shows the panel's modes and, when one is given, sets it first. Display attaches the machine,
// lets SetMode parse and apply the mode, and then prints the current, registry and accepted modes,
// so the listing shows the state after the change. Text turns a mode into the form that it is
// printed in. A mode that cannot be parsed gives exit code 2, one that is refused 1, and both skip
// the listing.
std::string Text(const win::display::Mode& p_mode) {
    return win::text::WideToUtf8(win::display::Format(p_mode));
}

int SetMode(const std::string& p_strMode) {
    const auto l_mode = win::display::Parse(win::text::Utf8ToWide(p_strMode));
    if (!l_mode) {
        std::cerr << "quovane-machine display: \"" << p_strMode << "\" is no WxHxBPP@HZ mode\n";
        return 2;
    }
    win::DEVMODEW l_dm{};
    l_dm.dmSize = sizeof l_dm;
    // ChangeDisplaySettings heeds just the members named here, so a value set below without its
    // flag would have no effect.
    l_dm.dmFields =
        win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_BITSPERPEL | win::DM_DISPLAYFREQUENCY;
    l_dm.dmPelsWidth = l_mode->nWidth;
    l_dm.dmPelsHeight = l_mode->nHeight;
    l_dm.dmBitsPerPel = l_mode->nBitsPerPel;
    l_dm.dmDisplayFrequency = l_mode->nFrequency;
    // CDS_UPDATEREGISTRY stores the mode as well as switching to it, and CDS_GLOBAL, which works
    // only along with it, stores it for all users.
    const win::LONG l_nResult =
        win::ChangeDisplaySettings(&l_dm, win::CDS_UPDATEREGISTRY | win::CDS_GLOBAL);
    if (l_nResult == win::DISP_CHANGE_BADMODE) {
        std::cerr << "quovane-machine display: the panel does not take " << p_strMode << "\n";
        return 1;
    }
    if (l_nResult != win::DISP_CHANGE_SUCCESSFUL) {
        std::cerr << "quovane-machine display: the change failed with " << l_nResult << "\n";
        return 1;
    }
    return 0;
}

int Display(const std::vector<std::string>& p_args) {
    if (p_args.empty() || p_args.size() > 2) {
        std::cerr << "quovane-machine display: give a machine root folder and maybe a mode\n";
        return 2;
    }
    if (!AttachOrSay(p_args[0])) return 1;
    // Problems go to the error stream and do not stop the command, so the output proper holds just
    // the modes.
    for (const std::string& l_strProblem : win::display::Problems())
        std::cerr << l_strProblem << "\n";
    if (p_args.size() == 2) {
        const int l_nExit = SetMode(p_args[1]);
        if (l_nExit != 0) return l_nExit;
    }
    std::cout << "current   " << Text(win::display::Current()) << "\n"
              << "registry  " << Text(win::display::Registry()) << "\n"
              << "accepted ";
    for (const win::display::Mode& l_mode : win::display::AcceptedModes())
        std::cout << " " << Text(l_mode);
    std::cout << "\n";
    return 0;
}

const Registration s_display(
    "display",
    {"display DIR [WxHxBPP@HZ]       show the panel's modes; set one (kept at a boot)", Display});

} // namespace
} // namespace qvmachine
