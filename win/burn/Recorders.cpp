/*
 * Describes the emulated recorders from machine.ini and keeps track of the disc and the client of
 * each. What is in a drive comes from its media.ini once a change has been stored there, and from
 * the machine.ini section before that. The calls that take a drive letter and return a code first
 * pass it through CheckLetter, which also brings it to upper case for the paths and keys built
 * from it. One mutex guards both the state files and the table of holders.
 */
#include "win/burn/Recorders.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/text/Encoding.h"

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace win::burn {

namespace {

namespace stdfs = std::filesystem;

std::wstring SectionOf(wchar_t p_cLetter) {
    return std::wstring(L"Recorder ") + p_cLetter;
}

// Does not change the case of the letter, so callers pass it in upper case; "f" would name a
// different folder than "F" on a case-sensitive host.
std::string RecorderFolder(wchar_t p_cLetter) {
    return machine::Root() + "/recorders/" + static_cast<char>(p_cLetter);
}

std::string StateFile(wchar_t p_cLetter) {
    return RecorderFolder(p_cLetter) + "/media.ini";
}

// Gives no value for empty text, for a number too large for 64 bits (stoull throws) and for text
// left over after the number: "650MB" stops after 3 of 5 characters and is refused whole.
std::optional<ULONGLONG> ParseBytes(const std::wstring& p_str) {
    if (p_str.empty()) return std::nullopt;
    try {
        size_t l_nUsed = 0;
        ULONGLONG l_n = std::stoull(p_str, &l_nUsed);
        if (l_nUsed != p_str.size()) return std::nullopt;
        return l_n;
    } catch (...) {
        return std::nullopt;
    }
}

// Rounds down to whole sectors: a disc holds no part sector.
ULONGLONG WholeSectors(ULONGLONG p_n) {
    // The integer division drops the remainder: 5000 bytes are 2 sectors, so 4096 bytes.
    return p_n / kSectorBytes * kSectorBytes;
}

bool IsCdRomDrive(wchar_t p_cLetter) {
    std::optional<DriveInfo> l_drive = machine::Drive(p_cLetter);
    return l_drive && l_drive->nType == DRIVE_CDROM;
}

// Changes the caller's letter to upper case, so everything the caller does afterwards uses the
// same section, folder and holder key. The machine is tested first because the drive lookup
// depends on it.
DWORD CheckLetter(wchar_t& p_cLetter) {
    if (!machine::IsAttached()) return ERROR_NOT_READY;
    p_cLetter = static_cast<wchar_t>(std::towupper(p_cLetter));
    if (p_cLetter < L'A' || p_cLetter > L'Z' || !IsCdRomDrive(p_cLetter))
        return ERROR_INVALID_DRIVE;
    return ERROR_SUCCESS;
}

// Expects a letter already known to be a CD-ROM drive in upper case. The mere presence of the
// section makes the drive a writer; each missing key gets a default.
RecorderInfo Describe(wchar_t p_cLetter) {
    const MachineIni& l_ini = machine::Ini();
    const std::wstring l_strSection = SectionOf(p_cLetter);
    RecorderInfo l_info;
    l_info.cLetter = p_cLetter;
    l_info.strUniqueId = std::wstring(L"\\\\?\\qvemu#cdrom#") + p_cLetter;
    l_info.bWriter = l_ini.HasSection(l_strSection);
    l_info.strVendor = l_ini.Get(l_strSection, L"Vendor", L"QVEMU");
    l_info.strProduct =
        l_ini.Get(l_strSection, L"Product", l_info.bWriter ? L"DVD RW DRIVE" : L"DVD-ROM DRIVE");
    l_info.strRevision = l_ini.Get(l_strSection, L"Revision", L"1.00");
    if (l_info.bWriter) {
        std::wstring l_strSupports = l_ini.Get(l_strSection, L"Supports", L"");
        if (l_strSupports.empty()) {
            l_info.writableKinds = DefaultWritableKinds();
        } else {
            std::wstringstream l_stream(l_strSupports);
            std::wstring l_strItem;
            while (std::getline(l_stream, l_strItem, L',')) {
                while (!l_strItem.empty() && l_strItem.front() == L' ') l_strItem.erase(0, 1);
                while (!l_strItem.empty() && l_strItem.back() == L' ') l_strItem.pop_back();
                MediaKind l_kind;
                // Unknown names and empty items are skipped: "CD-R, DVD+R,,XYZ" gives CD-R and
                // DVD+R. A list without one known name leaves the writer with no kinds, since the
                // defaults apply only to an empty list.
                if (ParseMediaKind(l_strItem, l_kind) && l_kind != MediaKind::None)
                    l_info.writableKinds.push_back(l_kind);
            }
        }
        // A missing or unreadable number leaves the option without a value, which differs from a
        // given 0.
        l_info.nFailWriteAfter = ParseBytes(l_ini.Get(l_strSection, L"FailWriteAfter", L""));
        l_info.nWriteRate = ParseBytes(l_ini.Get(l_strSection, L"WriteRate", L""));
    }
    return l_info;
}

// Reads the same keys from a recorder's section of machine.ini and from the [Media] section of
// media.ini. An unknown media name counts as no disc, and the other keys are then not read.
MediaInfo MediaFromSection(const MachineIni& p_ini, const std::wstring& p_strSection) {
    MediaInfo l_info;
    if (!ParseMediaKind(p_ini.Get(p_strSection, L"Media", L""), l_info.kind))
        l_info.kind = MediaKind::None;
    if (!l_info.HasDisc()) return l_info;
    // The nominal capacity steps in only when the key gives no number; either value is then cut to
    // whole sectors.
    l_info.nCapacityBytes = WholeSectors(ParseBytes(p_ini.Get(p_strSection, L"Capacity", L""))
                                             .value_or(DefaultCapacity(l_info.kind)));
    // A pressed disc is never blank, whatever the key says; for other kinds only the exact text
    // "0" means written.
    l_info.bBlank = !IsReadOnly(l_info.kind) && p_ini.Get(p_strSection, L"Blank", L"1") != L"0";
    l_info.nUsedBytes = ParseBytes(p_ini.Get(p_strSection, L"Used", L"")).value_or(0);
    // A written disc without a usable "Used" counts as full: a CD-R with Blank=0 and no other keys
    // has 736966656 bytes used.
    if (!l_info.bBlank && l_info.nUsedBytes == 0) l_info.nUsedBytes = l_info.nCapacityBytes;
    if (l_info.bBlank) l_info.nUsedBytes = 0;
    l_info.strLabel = p_ini.Get(p_strSection, L"Label", L"");
    return l_info;
}

// Not recursive: code that holds it must not call GetMediaInfo, StoreMediaInfo or the exclusive
// calls, which lock it themselves. It is never deleted, so it stays usable while static objects
// are destroyed at exit.
std::mutex& StateMutex() {
    static auto* s_p = new std::mutex;
    return *s_p;
}

// Who holds each recorder, per machine root.
std::map<std::string, std::wstring>& Holders() {
    static auto* s_p = new std::map<std::string, std::wstring>;
    return *s_p;
}

} // namespace

bool RecorderInfo::Writes(MediaKind p_kind) const {
    if (!bWriter) return false;
    for (MediaKind l_k : writableKinds)
        if (l_k == p_kind) return true;
    return false;
}

std::vector<RecorderInfo> ListRecorders() {
    std::vector<RecorderInfo> l_list;
    if (!machine::IsAttached()) return l_list;
    for (const DriveInfo& l_drive : machine::Drives())
        if (l_drive.nType == DRIVE_CDROM) l_list.push_back(Describe(l_drive.cLetter));
    return l_list;
}

DWORD FindRecorder(wchar_t p_cLetter, RecorderInfo& p_info) {
    if (DWORD l_dw = CheckLetter(p_cLetter)) return l_dw;
    p_info = Describe(p_cLetter);
    return ERROR_SUCCESS;
}

DWORD FindRecorderById(const std::wstring& p_strUniqueId, RecorderInfo& p_info) {
    // Tested here because ListRecorders returns an empty list without a machine, which would look
    // like an unknown id.
    if (!machine::IsAttached()) return ERROR_NOT_READY;
    for (const RecorderInfo& l_info : ListRecorders()) {
        if (text::EqualNoCase(l_info.strUniqueId, p_strUniqueId)) {
            p_info = l_info;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

DWORD GetMediaInfo(wchar_t p_cLetter, MediaInfo& p_info) {
    if (DWORD l_dw = CheckLetter(p_cLetter)) return l_dw;
    std::lock_guard<std::mutex> l_lock(StateMutex());
    std::ifstream l_in(StateFile(p_cLetter), std::ios::binary);
    if (l_in) {
        std::stringstream l_text;
        l_text << l_in.rdbuf();
        MachineIni l_state;
        // A state file that parses replaces the disc keys of machine.ini altogether. After an
        // eject it says "none", so the disc named in machine.ini does not come back. Without the
        // file, or when it does not parse, machine.ini decides.
        if (l_state.Parse(l_text.str()).empty()) {
            p_info = MediaFromSection(l_state, L"Media");
            return ERROR_SUCCESS;
        }
    }
    p_info = MediaFromSection(machine::Ini(), SectionOf(p_cLetter));
    return ERROR_SUCCESS;
}

// Writes a temporary file and renames it over media.ini, so a failed write leaves the former state
// in place. Takes the mutex itself, so the caller must not hold it.
DWORD StoreMediaInfo(wchar_t p_cLetter, const MediaInfo& p_info) {
    if (DWORD l_dw = CheckLetter(p_cLetter)) return l_dw;
    std::lock_guard<std::mutex> l_lock(StateMutex());
    std::error_code l_ec;
    stdfs::create_directories(RecorderFolder(p_cLetter), l_ec);
    const std::string l_strTemp = StateFile(p_cLetter) + ".new";
    {
        std::ofstream l_out(l_strTemp, std::ios::binary | std::ios::trunc);
        l_out << "[Media]\n"
              << "Media=" << text::WideToUtf8(MediaKindName(p_info.kind)) << "\n"
              << "Capacity=" << p_info.nCapacityBytes << "\n"
              << "Blank=" << (p_info.bBlank ? 1 : 0) << "\n"
              << "Used=" << p_info.nUsedBytes << "\n"
              << "Label=" << text::WideToUtf8(p_info.strLabel) << "\n";
        // Also catches a folder that could not be created: the stream then never opened, and flush
        // reports the failed state.
        if (!l_out.flush()) return ERROR_WRITE_FAULT;
    }
    // The block above has closed the file by now. The rename sets l_ec anew, so an earlier error
    // of create_directories does not reach the result.
    stdfs::rename(l_strTemp, StateFile(p_cLetter), l_ec);
    return l_ec ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
}

// Fills in only kind and capacity; the defaults of MediaInfo make the disc blank, unused and
// without a label.
DWORD InsertMedia(wchar_t p_cLetter, MediaKind p_kind, ULONGLONG p_nCapacityBytes) {
    if (DWORD l_dw = CheckLetter(p_cLetter)) return l_dw;
    MediaInfo l_info;
    l_info.kind = p_kind;
    if (p_kind != MediaKind::None)
        l_info.nCapacityBytes =
            WholeSectors(p_nCapacityBytes ? p_nCapacityBytes : DefaultCapacity(p_kind));
    std::error_code l_ec;
    // The letter check above has to come first, since this deletes a whole folder named by the
    // letter. The old files go before the new state is stored, and their absence is no error.
    stdfs::remove_all(ViewHostPath(p_cLetter), l_ec);
    stdfs::remove(ImageHostPath(p_cLetter), l_ec);
    return StoreMediaInfo(p_cLetter, l_info);
}

DWORD EjectMedia(wchar_t p_cLetter) {
    // Stores "none" as the state instead of deleting media.ini, which would bring back the disc of
    // machine.ini.
    return InsertMedia(p_cLetter, MediaKind::None);
}

std::string ImageHostPath(wchar_t p_cLetter) {
    // Converts the letter itself, because callers may come here without CheckLetter.
    return RecorderFolder(static_cast<wchar_t>(std::towupper(p_cLetter))) + "/disc.iso";
}

std::string ViewHostPath(wchar_t p_cLetter) {
    return machine::Root() + "/drives/" + static_cast<char>(std::towupper(p_cLetter));
}

DWORD AcquireExclusive(wchar_t p_cLetter, const std::wstring& p_strClient) {
    if (DWORD l_dw = CheckLetter(p_cLetter)) return l_dw;
    std::lock_guard<std::mutex> l_lock(StateMutex());
    // The emplace keeps an existing entry, so a second client gets ERROR_BUSY while the holder may
    // ask again. Calls are not counted: one release ends the hold however often it was acquired.
    auto l_result = Holders().emplace(RecorderFolder(p_cLetter), p_strClient);
    if (!l_result.second && l_result.first->second != p_strClient) return ERROR_BUSY;
    return ERROR_SUCCESS;
}

DWORD ReleaseExclusive(wchar_t p_cLetter) {
    if (DWORD l_dw = CheckLetter(p_cLetter)) return l_dw;
    std::lock_guard<std::mutex> l_lock(StateMutex());
    // Erasing a key that is not there does nothing, so releasing a free recorder succeeds.
    Holders().erase(RecorderFolder(p_cLetter));
    return ERROR_SUCCESS;
}

} // namespace win::burn
