/*
 * Answers the Windows-style calls that list and change the modes of a single display, keeping the
 * result in a small text file. A call parses the [Display] section into a Panel, reads the state
 * file with that Panel's first mode as fallback, then fills a DEVMODEW or writes a new State. One
 * mutex covers the whole read, change and write. It is not recursive, so code that holds it works
 * with ReadState directly and must not call Current or Registry, which lock it themselves. The
 * state is not cached, so a change made by another process shows at the next call.
 */
#include "win/ui/Display.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace win {
namespace display {

namespace {

const wchar_t* const kSection = L"Display";

// Strips spaces and tabs only. All-blank text has to return early, because substr throws when its
// start is npos. For " 800 " the first kept index is 1 and the last is 3, so the length is 3 - 1 +
// 1 = 3.
std::wstring Trim(const std::wstring& p_str) {
    const size_t l_b = p_str.find_first_not_of(L" \t");
    if (l_b == std::wstring::npos) return std::wstring();
    return p_str.substr(l_b, p_str.find_last_not_of(L" \t") - l_b + 1);
}

// Up to 5 digits: no panel has a size, depth or frequency past 99999.
bool ReadNumber(const std::wstring& p_str, DWORD& p_n) {
    return text::ReadPositiveNumber(p_str, 5, p_n);
}

// Gives at least one part, and keeps empty ones: empty text yields one empty part and "a;" yields
// "a" and "". Callers decide whether an empty part matters; ReadPanel skips it.
std::vector<std::wstring> Split(const std::wstring& p_str, wchar_t p_cSeparator) {
    std::vector<std::wstring> l_parts;
    size_t l_nStart = 0;
    for (;;) {
        const size_t l_nEnd = p_str.find(p_cSeparator, l_nStart);
        // On the last part l_nEnd is npos, and the huge length that results is cut by substr to
        // the end of the text.
        l_parts.push_back(Trim(p_str.substr(l_nStart, l_nEnd - l_nStart)));
        if (l_nEnd == std::wstring::npos) return l_parts;
        l_nStart = l_nEnd + 1;
    }
}

// "WxHxBPP@F1,F2,...": one mode per frequency; false for anything else.
bool ParseEntry(const std::wstring& p_strEntry, std::vector<Mode>& p_modes) {
    const size_t l_nAt = p_strEntry.find(L'@');
    if (l_nAt == std::wstring::npos) return false;
    // "800x600x16@60,75" splits here into "800", "600" and "16"; two or four parts make the entry
    // fail.
    const std::vector<std::wstring> l_size = Split(p_strEntry.substr(0, l_nAt), L'x');
    Mode l_mode;
    if (l_size.size() != 3 || !ReadNumber(l_size[0], l_mode.nWidth) ||
        !ReadNumber(l_size[1], l_mode.nHeight) || !ReadNumber(l_size[2], l_mode.nBitsPerPel))
        return false;
    // Modes are gathered aside so that a frequency that fails after good ones adds nothing:
    // p_modes changes only when the whole entry reads.
    std::vector<Mode> l_modes;
    // Size and depth stay in l_mode while the frequency is replaced on each turn, so
    // "800x600x16@60,75" becomes 800x600x16@60 and 800x600x16@75, in that order.
    for (const std::wstring& l_strHz : Split(p_strEntry.substr(l_nAt + 1), L',')) {
        if (!ReadNumber(l_strHz, l_mode.nFrequency)) return false;
        l_modes.push_back(l_mode);
    }
    p_modes.insert(p_modes.end(), l_modes.begin(), l_modes.end());
    return true;
}

// The parsed [Display] section. The member first is one of modes, and is what ReadState falls back
// on; problems holds one message for each setting that was passed over.
struct Panel {
    std::vector<Mode> modes;
    Mode first;
    std::vector<std::string> problems;
};

std::string Where(const wchar_t* p_pszKey) {
    return "machine.ini line " + std::to_string(machine::Ini().Line(kSection, p_pszKey)) +
           ": [Display] " + text::WideToUtf8(p_pszKey);
}

// Compares all four fields, so a listed size and depth at an unlisted frequency is not accepted.
bool IsAccepted(const std::vector<Mode>& p_modes, const Mode& p_mode) {
    for (const Mode& l_m : p_modes)
        if (l_m == p_mode) return true;
    return false;
}

// machine.ini is read once per attach; its [Display] is small enough to parse at each call.
Panel ReadPanel() {
    Panel l_panel;
    const MachineIni& l_ini = machine::Ini();
    const std::optional<std::wstring> l_strModes = l_ini.Get(kSection, L"Modes");
    if (l_strModes) {
        for (const std::wstring& l_strEntry : Split(*l_strModes, L';')) {
            // A trailing ";" or a doubled one leaves an empty entry, which is skipped without
            // being reported as a problem.
            if (l_strEntry.empty()) continue;
            if (!ParseEntry(l_strEntry, l_panel.modes))
                l_panel.problems.push_back(Where(L"Modes") + ": \"" + text::WideToUtf8(l_strEntry) +
                                           "\" is no WxHxBPP@HZ mode, left out");
        }
        // Reached only when Modes is present. A section without Modes takes the defaults with no
        // message.
        if (l_panel.modes.empty())
            l_panel.problems.push_back(Where(L"Modes") + " lists no mode: the default modes");
    }
    // Must be taken before the defaults are added, since the list is no longer empty afterwards
    // and the choice of the first mode depends on it.
    bool l_bDefault = l_panel.modes.empty();
    if (l_bDefault)
        for (const std::wstring& l_strEntry : Split(kDefaultModes, L';'))
            ParseEntry(l_strEntry, l_panel.modes);
    // The default list begins with 640x480x8@60 while kDefaultMode is 800x600x16@60, so front()
    // would be wrong for it. The dereference needs kDefaultMode to remain one readable mode, and
    // it should stay in kDefaultModes too.
    l_panel.first = l_bDefault ? *Parse(kDefaultMode) : l_panel.modes.front();
    const std::optional<std::wstring> l_strFirst = l_ini.Get(kSection, L"Mode");
    if (!l_strFirst) return l_panel;
    const std::optional<Mode> l_first = Parse(*l_strFirst);
    if (l_first && IsAccepted(l_panel.modes, *l_first)) {
        l_panel.first = *l_first;
        return l_panel;
    }
    // The mode printed at the end is the one used instead of the rejected one.
    l_panel.problems.push_back(
        Where(L"Mode") + ": \"" + text::WideToUtf8(*l_strFirst) +
        "\" is none of the panel's modes: " + text::WideToUtf8(Format(l_panel.first)));
    return l_panel;
}

std::mutex& StateMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

// Empty without a machine root. WriteState then reports ERROR_NOT_READY, while ReadState finds
// nothing to open and keeps its fallback.
std::string StateFile() {
    const std::string l_strRoot = machine::Root();
    return l_strRoot.empty() ? std::string() : l_strRoot + "/display.state";
}

struct State {
    Mode current;
    Mode registry;
};

// A missing or damaged line gives the panel's first mode.
State ReadState(const Panel& p_panel) {
    // Both modes start at the fallback and readable lines replace them one by one, so a missing
    // file needs no separate case.
    State l_state{p_panel.first, p_panel.first};
    std::ifstream l_in(StateFile());
    std::string l_strLine;
    while (std::getline(l_in, l_strLine)) {
        const size_t l_nEq = l_strLine.find('=');
        if (l_nEq == std::string::npos) continue;
        // Parse takes exactly one mode, so a value such as "800x600x16@60,75" is skipped. If a key
        // comes twice, the last readable line wins.
        const std::optional<Mode> l_mode = Parse(text::Utf8ToWide(l_strLine.substr(l_nEq + 1)));
        if (!l_mode) continue;
        const std::string l_strKey = l_strLine.substr(0, l_nEq);
        if (l_strKey == "Current") l_state.current = *l_mode;
        if (l_strKey == "Registry") l_state.registry = *l_mode;
    }
    return l_state;
}

// Written beside and renamed over, so another process reads the old state or the new one.
DWORD WriteState(const State& p_state) {
    const std::string l_strFile = StateFile();
    if (l_strFile.empty()) return ERROR_NOT_READY;
    // The process id keeps two processes off the same temporary file; threads of one process are
    // kept apart by StateMutex, which callers hold. The file lies in the same directory because
    // rename works only within one file system.
    const std::string l_strTemp = l_strFile + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream l_out(l_strTemp, std::ios::trunc);
        l_out << "Current=" << text::WideToUtf8(Format(p_state.current)) << "\n"
              << "Registry=" << text::WideToUtf8(Format(p_state.registry)) << "\n";
        // Output is buffered, so a full disk may show only at the flush; testing the stream before
        // it could miss the error. The enclosing block closes the file before the rename.
        l_out.flush();
        if (!l_out) {
            std::remove(l_strTemp.c_str());
            return ERROR_WRITE_FAULT;
        }
    }
    if (std::rename(l_strTemp.c_str(), l_strFile.c_str()) != 0) {
        std::remove(l_strTemp.c_str());
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

void Fill(const Mode& p_mode, DEVMODEW& p_dm) {
    // The two sizes belong to the caller and must survive the clearing of the record below.
    const WORD l_nSize = p_dm.dmSize;
    const WORD l_nExtra = p_dm.dmDriverExtra;
    p_dm = DEVMODEW{};
    // At most 31 characters are copied into the 32 of the cleared array, so the name stays
    // terminated.
    std::wcsncpy(p_dm.dmDeviceName, L"\\\\.\\DISPLAY1", CCHDEVICENAME - 1);
    p_dm.dmSpecVersion = 0x0401;
    p_dm.dmSize = l_nSize;
    p_dm.dmDriverExtra = l_nExtra;
    // DM_DISPLAYFLAGS is named although no line sets dmDisplayFlags: its value is the zero left by
    // the clearing.
    p_dm.dmFields =
        DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    p_dm.dmBitsPerPel = p_mode.nBitsPerPel;
    p_dm.dmPelsWidth = p_mode.nWidth;
    p_dm.dmPelsHeight = p_mode.nHeight;
    p_dm.dmDisplayFrequency = p_mode.nFrequency;
}

bool IsPrimary(const wchar_t* p_pszDeviceName) {
    return !p_pszDeviceName || !*p_pszDeviceName ||
           text::EqualNoCase(p_pszDeviceName, L"\\\\.\\DISPLAY1");
}

// The mode a change asks for: the named fields over the current mode; without a frequency,
// the current one when the new size and depth take it, else their first.
std::optional<Mode> Wanted(const DEVMODEW& p_dm, const Mode& p_current,
                           const std::vector<Mode>& p_modes) {
    // Say the panel lists 800x600x16@60,75 and 1280x1024x16@60, and the current mode is
    // 800x600x16@75. A request for 1280 by 1024 alone first gives 1280x1024x16@75, which is not
    // listed, so the loop settles on 1280x1024x16@60.
    Mode l_mode = p_current;
    if (p_dm.dmFields & DM_PELSWIDTH) l_mode.nWidth = p_dm.dmPelsWidth;
    if (p_dm.dmFields & DM_PELSHEIGHT) l_mode.nHeight = p_dm.dmPelsHeight;
    if (p_dm.dmFields & DM_BITSPERPEL) l_mode.nBitsPerPel = p_dm.dmBitsPerPel;
    if (p_dm.dmFields & DM_DISPLAYFREQUENCY) {
        l_mode.nFrequency = p_dm.dmDisplayFrequency;
        // A frequency the caller names is never swapped for another one.
        if (IsAccepted(p_modes, l_mode)) return l_mode;
        return std::nullopt;
    }
    if (IsAccepted(p_modes, l_mode)) return l_mode;
    for (const Mode& l_m : p_modes)
        if (l_m.nWidth == l_mode.nWidth && l_m.nHeight == l_mode.nHeight &&
            l_m.nBitsPerPel == l_mode.nBitsPerPel)
            return l_m;
    return std::nullopt;
}

} // namespace

bool Mode::operator==(const Mode& p_other) const {
    return nWidth == p_other.nWidth && nHeight == p_other.nHeight &&
           nBitsPerPel == p_other.nBitsPerPel && nFrequency == p_other.nFrequency;
}

// Writes the form Parse reads, which the state file relies on; a change to one needs the same
// change in the other.
std::wstring Format(const Mode& p_mode) {
    return std::to_wstring(p_mode.nWidth) + L"x" + std::to_wstring(p_mode.nHeight) + L"x" +
           std::to_wstring(p_mode.nBitsPerPel) + L"@" + std::to_wstring(p_mode.nFrequency);
}

// ParseEntry also takes frequency lists, so the count is checked to turn those away.
std::optional<Mode> Parse(const std::wstring& p_strText) {
    std::vector<Mode> l_modes;
    if (!ParseEntry(Trim(p_strText), l_modes) || l_modes.size() != 1) return std::nullopt;
    return l_modes.front();
}

std::vector<Mode> AcceptedModes() {
    return ReadPanel().modes;
}

std::vector<std::string> Problems() {
    return ReadPanel().problems;
}

// Locks before reading, so a thread never reads while another one in this process is in the middle
// of a change.
Mode Current() {
    std::lock_guard<std::mutex> l_lock(StateMutex());
    return ReadState(ReadPanel()).current;
}

Mode Registry() {
    std::lock_guard<std::mutex> l_lock(StateMutex());
    return ReadState(ReadPanel()).registry;
}

DWORD ResetForBoot() {
    if (!machine::IsAttached()) return ERROR_NOT_READY;
    std::lock_guard<std::mutex> l_lock(StateMutex());
    State l_state = ReadState(ReadPanel());
    // Equal modes need no write, so a boot with nothing to undo leaves the file untouched.
    if (l_state.current == l_state.registry) return ERROR_SUCCESS;
    l_state.current = l_state.registry;
    return WriteState(l_state);
}

} // namespace display

BOOL EnumDisplaySettings(const wchar_t* p_pszDeviceName, DWORD p_iModeNum, DEVMODEW* p_pDevMode) {
    // Comes first because Fill overwrites a whole DEVMODEW and keeps the caller's dmSize.
    if (!p_pDevMode || p_pDevMode->dmSize < sizeof(DEVMODEW))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!machine::IsAttached()) return Fail(ERROR_NOT_READY, FALSE);
    if (!display::IsPrimary(p_pszDeviceName)) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
    display::Mode l_mode;
    // The two special numbers are the highest DWORD values, so they must be picked out before the
    // index test, which would take them for numbers past the end.
    if (p_iModeNum == ENUM_CURRENT_SETTINGS) {
        l_mode = display::Current();
    } else if (p_iModeNum == ENUM_REGISTRY_SETTINGS) {
        l_mode = display::Registry();
    } else {
        const std::vector<display::Mode> l_modes = display::AcceptedModes();
        // The default list holds seven modes: number 2 is 800x600x16@75, and 7 ends the
        // enumeration.
        if (p_iModeNum >= l_modes.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
        l_mode = l_modes[p_iModeNum];
    }
    display::Fill(l_mode, *p_pDevMode);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

LONG ChangeDisplaySettings(DEVMODEW* p_pDevMode, DWORD p_dwFlags) {
    if ((p_dwFlags & CDS_GLOBAL) && !(p_dwFlags & CDS_UPDATEREGISTRY)) return DISP_CHANGE_BADFLAGS;
    if (!machine::IsAttached()) return DISP_CHANGE_FAILED;
    // Held until the return, so no other thread can change the state between the read and the
    // write.
    std::lock_guard<std::mutex> l_lock(display::StateMutex());
    const display::Panel l_panel = display::ReadPanel();
    display::State l_state = display::ReadState(l_panel);
    if (!p_pDevMode) {
        if (p_dwFlags != 0) return DISP_CHANGE_BADPARAM;
        if (l_state.current == l_state.registry) return DISP_CHANGE_SUCCESSFUL;
        l_state.current = l_state.registry;
        return display::WriteState(l_state) == ERROR_SUCCESS ? DISP_CHANGE_SUCCESSFUL
                                                             : DISP_CHANGE_FAILED;
    }
    if (p_pDevMode->dmSize < sizeof(DEVMODEW)) return DISP_CHANGE_BADPARAM;
    const std::optional<display::Mode> l_wanted =
        display::Wanted(*p_pDevMode, l_state.current, l_panel.modes);
    if (!l_wanted) return DISP_CHANGE_BADMODE;
    // The test stops after the mode check and before the state is touched, so it gives the same
    // BADMODE answer as a real change.
    if (p_dwFlags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    l_state.current = *l_wanted;
    // Without this flag the registry mode keeps its old value, which is what ResetForBoot and a
    // null record go back to.
    if (p_dwFlags & CDS_UPDATEREGISTRY) l_state.registry = *l_wanted;
    if (display::WriteState(l_state) == ERROR_SUCCESS) return DISP_CHANGE_SUCCESSFUL;
    return (p_dwFlags & CDS_UPDATEREGISTRY) ? DISP_CHANGE_NOTUPDATED : DISP_CHANGE_FAILED;
}

} // namespace win
