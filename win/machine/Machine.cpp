/*
 * Loads a machine root folder and its machine.ini into a new MachineState, and answers questions
 * about the machine from it. Attach checks everything on a local state and publishes it with
 * SetState as its last step, so a failed attach leaves the earlier machine in place. The accessors
 * fetch the current state at each call and give an empty or default result when there is none.
 * Attach reports a problem as text, an empty string meaning success.
 */
#include "win/machine/Machine.h"

#include "win/core/Errors.h"
#include "win/machine/MachineState.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace win {
namespace machine {

namespace {

// Follows links, so a link to a folder counts as a folder; a path that cannot be examined does
// not.
bool IsDir(const std::string& p_strPath) {
    struct stat l_st;
    return ::stat(p_strPath.c_str(), &l_st) == 0 && S_ISDIR(l_st.st_mode);
}

// Case does not matter here; a name outside this list makes Attach fail.
std::optional<UINT> DriveTypeFromName(const std::wstring& p_strName) {
    std::wstring l_name = text::ToLower(p_strName);
    if (l_name == L"fixed") return DRIVE_FIXED;
    if (l_name == L"removable") return DRIVE_REMOVABLE;
    if (l_name == L"remote") return DRIVE_REMOTE;
    if (l_name == L"cdrom" || l_name == L"cd-rom") return DRIVE_CDROM;
    if (l_name == L"ramdisk") return DRIVE_RAMDISK;
    return std::nullopt;
}

std::optional<ULONGLONG> ParseBytes(const std::wstring& p_strValue) {
    if (p_strValue.empty()) return std::nullopt;
    try {
        size_t l_nUsed = 0;
        ULONGLONG l_n = std::stoull(p_strValue, &l_nUsed, 10);
        // The conversion stops at the first character that is no digit, so the whole length must
        // be used up: "10GB" uses 2 of 4 characters and is refused, not taken as 10.
        if (l_nUsed != p_strValue.size()) return std::nullopt;
        return l_n;
    } catch (...) {
        // std::stoull throws when it finds no number and when the number is out of range; either
        // way the size stays unset.
        return std::nullopt;
    }
}

} // namespace

std::string Attach(const std::string& p_strHostRoot) {
    if (p_strHostRoot.empty()) return "no machine root given";
    char l_szReal[PATH_MAX];
    // Resolves links and relative parts, so the stored root still holds if the host process
    // changes its working directory.
    if (!::realpath(p_strHostRoot.c_str(), l_szReal) || !IsDir(l_szReal))
        return "machine root " + p_strHostRoot + " is not a folder";
    std::string l_strRoot = l_szReal;
    std::ifstream l_in(l_strRoot + "/machine.ini", std::ios::binary);
    if (!l_in) return "machine root " + l_strRoot + " has no machine.ini";
    std::stringstream l_buf;
    l_buf << l_in.rdbuf();

    auto l_pState = std::make_shared<MachineState>();
    l_pState->strRoot = l_strRoot;
    std::string l_strProblem = l_pState->ini.Parse(l_buf.str());
    if (!l_strProblem.empty()) return l_strRoot + "/" + l_strProblem;

    for (const auto& l_kv : l_pState->ini.Keys(L"Drives")) {
        // The range check also guards the drive table, which is indexed by the letter further
        // down.
        if (l_kv.first.size() != 1 || text::FoldCase(l_kv.first[0]) < L'A' ||
            text::FoldCase(l_kv.first[0]) > L'Z')
            return "machine.ini [Drives]: '" + text::WideToUtf8(l_kv.first) +
                   "' is not a drive letter";
        DriveInfo l_drive;
        l_drive.cLetter = text::FoldCase(l_kv.first[0]);
        auto l_type = DriveTypeFromName(l_kv.second);
        if (!l_type)
            return "machine.ini [Drives]: drive " + text::WideToUtf8(l_kv.first) +
                   " has unknown type '" + text::WideToUtf8(l_kv.second) + "'";
        l_drive.nType = *l_type;
        std::wstring l_strSection = std::wstring(L"Drive ") + l_drive.cLetter;
        const MachineIni& l_ini = l_pState->ini;
        l_drive.strLabel = l_ini.Get(l_strSection, L"Label", L"");
        l_drive.strFileSystem = l_ini.Get(l_strSection, L"FileSystem",
                                          l_drive.nType == DRIVE_CDROM ? L"CDFS" : L"NTFS");
        std::wstring l_strSerial = l_ini.Get(l_strSection, L"Serial", L"");
        // Without a Serial the letter supplies one, so drives differ: C gives 0x1000 + 0x43 =
        // 0x1043. A configured serial is read as hexadecimal.
        l_drive.dwSerial = l_strSerial.empty()
                               ? 0x1000u + static_cast<DWORD>(l_drive.cLetter)
                               : static_cast<DWORD>(std::wcstoul(l_strSerial.c_str(), nullptr, 16));
        l_drive.nFreeBytes = ParseBytes(l_ini.Get(l_strSection, L"FreeBytes", L""));
        l_drive.nTotalBytes = ParseBytes(l_ini.Get(l_strSection, L"TotalBytes", L""));
        // Free space given alone gets a total to go with it: 1000 free bytes make 2001 in all.
        if (l_drive.nFreeBytes && !l_drive.nTotalBytes)
            l_drive.nTotalBytes = *l_drive.nFreeBytes * 2 + 1;
        // A CD-ROM is read-only whatever its section says; for other types only the value "1"
        // counts, so "yes" leaves the drive writable.
        l_drive.bReadOnly = l_drive.nType == DRIVE_CDROM ||
                            text::ToLower(l_ini.Get(l_strSection, L"ReadOnly", L"0")) == L"1";
        // The folder is not required to exist at this point; while it is missing, DriveHasMedium
        // answers false.
        l_drive.strHostRoot = l_strRoot + "/drives/" + static_cast<char>(l_drive.cLetter);
        // Slots follow the alphabet: A is 0, C is 2.
        l_pState->drives[l_drive.cLetter - L'A'] = l_drive;
    }

    std::wstring l_strProgram =
        l_pState->ini.Get(L"Machine", L"ProgramPath", L"C:\\Quovane\\Quovane.exe");
    // Checked before the current directory is set, because its default is cut from this path.
    if (!path::IsFullPath(l_strProgram))
        return "machine.ini [Machine] ProgramPath must be a full Windows path";
    // The default is the program's folder including the last separator: C:\Quovane\Quovane.exe
    // gives C:\Quovane\.
    l_pState->strCurrentDirectory =
        l_pState->ini.Get(L"Machine", L"CurrentDirectory",
                          l_strProgram.substr(0, l_strProgram.find_last_of(L"\\/") + 1));
    // Relative paths are resolved against it, so it must not be relative itself.
    if (!path::IsFullPath(l_pState->strCurrentDirectory))
        return "machine.ini [Machine] CurrentDirectory must be a full Windows path";
    // Copied out of the ini, because env::Set changes this list while the process runs.
    for (const auto& l_kv : l_pState->ini.Keys(L"Environment"))
        l_pState->environment.emplace_back(l_kv.first, l_kv.second);

    // Attaching again starts from machine.ini: variables set in the earlier state are not carried
    // over.
    SetState(l_pState);
    return "";
}

std::string AttachFromEnvironment() {
    const char* l_pszRoot = std::getenv("QUOVANE_MACHINE");
    // An empty variable is treated like one that is not set.
    if (!l_pszRoot || !*l_pszRoot)
        return "QUOVANE_MACHINE is not set: it must name the machine root folder";
    return Attach(l_pszRoot);
}

void Detach() {
    SetState(nullptr);
}

bool IsAttached() {
    return State() != nullptr;
}

std::string Root() {
    auto l_pState = State();
    return l_pState ? l_pState->strRoot : std::string();
}

const MachineIni& Ini() {
    auto l_pState = State();
    if (!l_pState) {
        // The function returns a reference, so it needs an object that outlives the call even when
        // no machine is attached.
        static const MachineIni s_empty;
        return s_empty;
    }
    // The state lives until the next Attach; callers hold the reference only briefly.
    return l_pState->ini;
}

// Empty for anything outside A to Z and for a letter that machine.ini does not list; 'd' and 'D'
// both read slot 3.
std::optional<DriveInfo> Drive(wchar_t p_cLetter) {
    auto l_pState = State();
    wchar_t l_c = text::FoldCase(p_cLetter);
    if (!l_pState || l_c < L'A' || l_c > L'Z') return std::nullopt;
    return l_pState->drives[l_c - L'A'];
}

// The result is in letter order, whatever the order of the keys in [Drives].
std::vector<DriveInfo> Drives() {
    std::vector<DriveInfo> l_drives;
    auto l_pState = State();
    if (!l_pState) return l_drives;
    for (const auto& l_d : l_pState->drives)
        if (l_d) l_drives.push_back(*l_d);
    return l_drives;
}

// Looks at the host at each call, so creating or removing the folder acts like inserting or
// ejecting a disc.
bool DriveHasMedium(const DriveInfo& p_drive) {
    return IsDir(p_drive.strHostRoot);
}

std::optional<ShareInfo> ShareLogon(const std::wstring& p_strServer,
                                    const std::wstring& p_strShare) {
    auto l_pState = State();
    if (!l_pState) return std::nullopt;
    // Server SRV and share Data look for the section [Share \\SRV\Data]. The section alone makes
    // the share known; a missing User or Password is returned as empty.
    std::wstring l_strSection = L"Share \\\\" + p_strServer + L"\\" + p_strShare;
    if (!l_pState->ini.HasSection(l_strSection)) return std::nullopt;
    ShareInfo l_info;
    l_info.strServer = p_strServer;
    l_info.strShare = p_strShare;
    l_info.strUser = l_pState->ini.Get(l_strSection, L"User", L"");
    l_info.strPassword = l_pState->ini.Get(l_strSection, L"Password", L"");
    return l_info;
}

// With no machine attached the caller's default stands, so ConfiguredComputerName still has a name
// to give.
std::wstring Setting(const std::wstring& p_strKey, const std::wstring& p_strDefault) {
    auto l_pState = State();
    if (!l_pState) return p_strDefault;
    return l_pState->ini.Get(L"Machine", p_strKey, p_strDefault);
}

} // namespace machine
} // namespace win
