// The API's binding, initialisation, drive list, devices and disc information.

#include "win/burn/nero/NeroApiState.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"
#include "win/text/Encoding.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace win {

namespace nero {

// Created at the first call and not destroyed, so the state and its mutex stay usable for threads
// or destructors that still run while the program exits.
ApiState& State() {
    static auto* s_p = new ApiState;
    return *s_p;
}

std::mutex& StateMutex() {
    static auto* s_p = new std::mutex;
    return *s_p;
}

// Looks the pointer up without following it, so a null or closed handle can be tested. It takes
// the state lock, so a caller must not hold that lock already.
bool IsOpen(NeroDeviceHandle p_hDevice) {
    std::lock_guard<std::mutex> l_lock(StateMutex());
    return p_hDevice && State().openDevices.count(p_hDevice) != 0;
}

std::wstring RecorderSetting(wchar_t p_cLetter, const std::wstring& p_strKey,
                             const std::wstring& p_strDefault) {
    if (!machine::IsAttached()) return p_strDefault;
    // For the letter F this reads the section "Recorder F".
    return machine::Ini().Get(std::wstring(L"Recorder ") + p_cLetter, p_strKey, p_strDefault);
}

int RecorderInt(wchar_t p_cLetter, const std::wstring& p_strKey, int p_nDefault) {
    const std::wstring l_str = RecorderSetting(p_cLetter, p_strKey, L"");
    try {
        // std::stoi reads leading digits, so "30s" gives 30. Text without a number, or a number
        // too large for an int, throws and ends in the default, as a missing key does.
        return l_str.empty() ? p_nDefault : std::stoi(l_str);
    } catch (...) {
        return p_nDefault;
    }
}

// Dual-layer discs share the bit of their single-layer family. ROM and Blu-ray kinds end in 0,
// which keeps them out of the drive list's match and makes NeroGetCDInfo report them as not
// writable.
DWORD MediaBitOf(burn::MediaKind p_kind) {
    switch (p_kind) {
    case burn::MediaKind::CdR:
        return kNeroMediaCd;
    case burn::MediaKind::CdRw:
        return kNeroMediaCdRw;
    case burn::MediaKind::DvdDashR:
    case burn::MediaKind::DvdDashRw:
    case burn::MediaKind::DvdDashRDualLayer:
        return kNeroMediaDvdMinus;
    case burn::MediaKind::DvdPlusR:
    case burn::MediaKind::DvdPlusRw:
    case burn::MediaKind::DvdPlusRDualLayer:
        return kNeroMediaDvdPlus;
    case burn::MediaKind::DvdRam:
        return kNeroMediaDvdRam;
    default:
        return 0;
    }
}

NeroDialog AskUser(NeroDialog p_type, void* p_pData) {
    NeroUserDialogCallback l_pCallback;
    void* l_pUserData;
    {
        // Copied under the lock and called outside it, because the dialog may call the API again.
        std::lock_guard<std::mutex> l_lock(StateMutex());
        l_pCallback = State().settings.pfnUserDialog;
        l_pUserData = State().settings.pUserDialogUserData;
    }
    // NeroDialogExit is not the answer NeroBurn waits for, so without a dialog it neither waits
    // for a disc nor erases one.
    return l_pCallback ? l_pCallback(l_pUserData, p_type, p_pData) : NeroDialogExit;
}

} // namespace nero

// No attached machine and Library=0 give the same error, that of a module that cannot be found.
BOOL NeroLoaderConnect(void* p_pReserved) {
    // The library is there unless the machine says it is not.
    if (!machine::IsAttached() || machine::Ini().Get(L"Nero", L"Library", L"1") == L"0")
        return Fail(ERROR_MOD_NOT_FOUND, FALSE);
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::State().bConnected = true;
    return TRUE;
}

void NeroLoaderDone() {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    // Clears the binding alone. Settings and open devices stay until NeroDone, but a new NeroInit
    // needs a new connect.
    nero::State().bConnected = false;
}

NeroInitResult NeroInit(const NeroSettings* p_pSettings, const char* p_pszReserved) {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::ApiState& l_state = nero::State();
    if (!l_state.bConnected) return NeroInitNotBound;
    if (!p_pSettings || !p_pSettings->pszSoftware || !p_pSettings->pszVendor)
        return NeroInitBadArguments;
    // Copies the structure with its pointers, not what they point to: texts and user data remain
    // the program's. A second call replaces the settings of the first.
    l_state.settings = *p_pSettings;
    l_state.bInitialised = true;
    return NeroInitOk;
}

void NeroClearErrors() {}

BOOL NeroDone() {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::ApiState& l_state = nero::State();
    // Handles the program still holds are invalid from here on. The fault counters go as well, so
    // NeroBurnErrorTimes is counted afresh, while bConnected stays set and NeroInit can follow
    // directly.
    for (NeroDeviceHandle l_h : l_state.openDevices) delete l_h;
    l_state.openDevices.clear();
    l_state.failuresLeft.clear();
    l_state.settings = NeroSettings();
    l_state.bInitialised = false;
    return TRUE;
}

NeroDeviceRecord* NeroDeviceAt(NeroDeviceList* p_pInfos, DWORD p_nIndex) {
    if (!p_pInfos || p_nIndex >= p_pInfos->dwCount) return nullptr;
    // The records follow the 8-byte header without a gap: record 2 starts at 8 + 2 * 1720 = 3448.
    BYTE* l_pFirst = reinterpret_cast<BYTE*>(p_pInfos) + sizeof(NeroDeviceList);
    return reinterpret_cast<NeroDeviceRecord*>(l_pFirst + p_nIndex * sizeof(NeroDeviceRecord));
}

NeroDeviceList* NeroGetAvailableDrivesEx(DWORD p_dwMediaFlags, void* p_pReserved) {
    {
        std::lock_guard<std::mutex> l_lock(nero::StateMutex());
        // The lock covers this check only and is released before the recorders are listed.
        if (!nero::State().bInitialised) return nullptr;
    }
    struct Record {
        std::string strName;
        std::string strAdapter;
        char cLetter;
    };
    std::vector<Record> l_records;
    for (const burn::RecorderInfo& l_rec : burn::ListRecorders()) {
        if (!l_rec.bWriter) continue;
        DWORD l_dwMedia = 0;
        // Gathers the bits of everything the recorder writes; one bit in common with the request
        // is enough. A CD-R and CD-RW writer has 0xC0000, which matches a request for 0x40000.
        for (burn::MediaKind l_kind : l_rec.writableKinds) l_dwMedia |= nero::MediaBitOf(l_kind);
        if (!(l_dwMedia & p_dwMediaFlags)) continue;
        const std::wstring l_strAdapter =
            nero::RecorderSetting(l_rec.cLetter, L"Adapter", L"atapi");
        l_records.push_back({text::WideToAnsi(l_rec.strVendor + L" " + l_rec.strProduct),
                             text::WideToAnsi(l_strAdapter), static_cast<char>(l_rec.cLetter)});
    }
    // The API's own image recorder writes a file and has no drive.
    if (machine::Ini().Get(L"Nero", L"ImageRecorder", L"1") != L"0")
        l_records.push_back({"Image Recorder", nero::kVirtualAdapter, 0});

    // Header and records share one block, so a single NeroFreeMem releases the whole list.
    const size_t l_nBytes = sizeof(NeroDeviceList) + l_records.size() * sizeof(NeroDeviceRecord);
    auto* l_pInfos = static_cast<NeroDeviceList*>(std::calloc(1, l_nBytes));
    if (!l_pInfos) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    // Must be set before the loop, because NeroDeviceAt returns null for an index not below the
    // count.
    l_pInfos->dwCount = static_cast<DWORD>(l_records.size());
    for (size_t l_i = 0; l_i < l_records.size(); ++l_i) {
        // Filled apart and copied in: the records lie behind the list's header, where the
        // compiler cannot follow a pointer to them.
        NeroDeviceRecord l_record{};
        // The record starts zeroed and one byte is held back, so a long name is cut to 63
        // characters and still ends in a null.
        std::strncpy(l_record.szName, l_records[l_i].strName.c_str(), sizeof l_record.szName - 1);
        std::strncpy(l_record.szAdapter, l_records[l_i].strAdapter.c_str(),
                     sizeof l_record.szAdapter - 1);
        l_record.cDrive = l_records[l_i].cLetter;
        l_record.dwMaxSpeed = 48;
        std::memcpy(NeroDeviceAt(l_pInfos, static_cast<DWORD>(l_i)), &l_record, sizeof l_record);
    }
    return l_pInfos;
}

NeroDeviceHandle NeroOpenDevice(const NeroDeviceRecord* p_pDevice) {
    if (!p_pDevice) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    if (!nero::State().bInitialised) return Fail(ERROR_NOT_READY, nullptr);
    auto* l_pDevice = new NeroDevice__;
    // The step through unsigned char keeps a value above 127 from being sign-extended into a
    // different wide character.
    l_pDevice->cLetter = static_cast<wchar_t>(static_cast<unsigned char>(p_pDevice->cDrive));
    l_pDevice->bVirtual =
        std::strncmp(p_pDevice->szAdapter, nero::kVirtualAdapter, sizeof p_pDevice->szAdapter) == 0;
    // Membership in this set is what makes a handle valid: IsOpen tests it, and NeroCloseDevice
    // and NeroDone delete through it.
    nero::State().openDevices.insert(l_pDevice);
    return l_pDevice;
}

void NeroCloseDevice(NeroDeviceHandle p_hDevice) {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    // erase returns 0 for a null, unknown or already closed handle, so nothing is deleted twice.
    if (nero::State().openDevices.erase(p_hDevice)) delete p_hDevice;
}

NeroDiscInfo* NeroGetCDInfo(NeroDeviceHandle p_hDevice, DWORD p_dwFlags) {
    if (!nero::IsOpen(p_hDevice)) return Fail(ERROR_INVALID_HANDLE, nullptr);
    // The image recorder has no drive letter to look up, so it has no disc information.
    if (p_hDevice->bVirtual) return nullptr;
    burn::MediaInfo l_media;
    if (burn::GetMediaInfo(p_hDevice->cLetter, l_media) != ERROR_SUCCESS || !l_media.HasDisc())
        return nullptr;
    // Allocated with calloc to match the std::free in NeroFreeMem. Fields not set below stay zero,
    // among them the first track's start block.
    auto* l_pInfo = static_cast<NeroDiscInfo*>(std::calloc(1, sizeof(NeroDiscInfo)));
    if (!l_pInfo) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    switch (l_media.kind) {
    case burn::MediaKind::CdRom:
        l_pInfo->medium = NeroMediumCdRom;
        break;
    case burn::MediaKind::CdR:
        l_pInfo->medium = NeroMediumCdR;
        break;
    case burn::MediaKind::CdRw:
        l_pInfo->medium = NeroMediumCdRw;
        break;
    default:
        // Whatever is not a CD is reported as a DVD, Blu-ray discs included.
        l_pInfo->medium = NeroMediumDvd;
        break;
    }
    l_pInfo->media = nero::MediaBitOf(l_media.kind);
    // Needs a blank disc of a kind with a media bit, so a written CD-RW counts as not writable
    // until it is erased.
    l_pInfo->dwWritable = l_media.bBlank && l_pInfo->media != 0;
    l_pInfo->dwFreeBlocks = static_cast<DWORD>(l_media.FreeBytes() / burn::kSectorBytes);
    l_pInfo->dwSpeeds = 48;
    std::strncpy(l_pInfo->szTitle, text::WideToAnsi(l_media.strLabel).c_str(),
                 sizeof l_pInfo->szTitle - 1);
    // A written disc is shown as one track in one session that holds all used bytes. A blank disc
    // keeps a track count of 0.
    if (!l_media.bBlank) {
        l_pInfo->dwTrackCount = 1;
        l_pInfo->tracks[0].dwSession = 1;
        l_pInfo->tracks[0].dwTrack = 1;
        l_pInfo->tracks[0].dwBlocks = static_cast<DWORD>(l_media.nUsedBytes / burn::kSectorBytes);
    }
    return l_pInfo;
}

// Takes the blocks of NeroGetAvailableDrivesEx and NeroGetCDInfo. Device handles come from new and
// go to NeroCloseDevice instead.
void NeroFreeMem(void* p_pMem) {
    std::free(p_pMem);
}

} // namespace win
