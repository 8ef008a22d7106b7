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

ApiState& State() {
    static auto* s_p = new ApiState;
    return *s_p;
}

std::mutex& StateMutex() {
    static auto* s_p = new std::mutex;
    return *s_p;
}

bool IsOpen(NERO_DEVICEHANDLE p_hDevice) {
    std::lock_guard<std::mutex> l_lock(StateMutex());
    return p_hDevice && State().openDevices.count(p_hDevice) != 0;
}

std::wstring RecorderSetting(wchar_t p_cLetter, const std::wstring& p_strKey,
                             const std::wstring& p_strDefault) {
    if (!machine::IsAttached()) return p_strDefault;
    return machine::Ini().Get(std::wstring(L"Recorder ") + p_cLetter, p_strKey, p_strDefault);
}

int RecorderInt(wchar_t p_cLetter, const std::wstring& p_strKey, int p_nDefault) {
    const std::wstring l_str = RecorderSetting(p_cLetter, p_strKey, L"");
    try {
        return l_str.empty() ? p_nDefault : std::stoi(l_str);
    } catch (...) {
        return p_nDefault;
    }
}

DWORD MediaBitOf(burn::MediaKind p_kind) {
    switch (p_kind) {
    case burn::MediaKind::CdR:
        return MEDIA_CD;
    case burn::MediaKind::CdRw:
        return MEDIA_CDRW;
    case burn::MediaKind::DvdDashR:
    case burn::MediaKind::DvdDashRw:
    case burn::MediaKind::DvdDashRDualLayer:
        return MEDIA_DVD_M;
    case burn::MediaKind::DvdPlusR:
    case burn::MediaKind::DvdPlusRw:
    case burn::MediaKind::DvdPlusRDualLayer:
        return MEDIA_DVD_P;
    case burn::MediaKind::DvdRam:
        return MEDIA_DVD_RAM;
    default:
        return 0;
    }
}

NeroUserDlgInOut AskUser(NeroUserDlgInOut p_type, void* p_pData) {
    NERO_USER_DIALOG l_pCallback;
    void* l_pUserData;
    {
        std::lock_guard<std::mutex> l_lock(StateMutex());
        l_pCallback = State().settings.nstUserDialogCallback;
        l_pUserData = State().settings.nstUserDialogUserData;
    }
    return l_pCallback ? l_pCallback(l_pUserData, p_type, p_pData) : DLG_RETURN_EXIT;
}

} // namespace nero

BOOL NeroGlueConnect(void* p_pReserved) {
    // The library is there unless the machine says it is not.
    if (!machine::IsAttached() || machine::Ini().Get(L"Nero", L"Library", L"1") == L"0")
        return Fail(ERROR_MOD_NOT_FOUND, FALSE);
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::State().bConnected = true;
    return TRUE;
}

void NeroGlueDone() {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::State().bConnected = false;
}

NEROAPI_INIT_ERROR NeroInit(const NERO_SETTINGS* p_pSettings, const char* p_pszReserved) {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::ApiState& l_state = nero::State();
    if (!l_state.bConnected) return NEROAPI_INIT_NOT_CONNECTED;
    if (!p_pSettings || !p_pSettings->nstSoftware || !p_pSettings->nstVendor)
        return NEROAPI_INIT_INVALID_ARGS;
    l_state.settings = *p_pSettings;
    l_state.bInitialised = true;
    return NEROAPI_INIT_OK;
}

void NeroClearErrors() {}

BOOL NeroDone() {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    nero::ApiState& l_state = nero::State();
    for (NERO_DEVICEHANDLE l_h : l_state.openDevices) delete l_h;
    l_state.openDevices.clear();
    l_state.failuresLeft.clear();
    l_state.settings = NERO_SETTINGS();
    l_state.bInitialised = false;
    return TRUE;
}

NERO_SCSI_DEVICE_INFO* NeroDeviceInfoAt(NERO_SCSI_DEVICE_INFOS* p_pInfos, DWORD p_nIndex) {
    if (!p_pInfos || p_nIndex >= p_pInfos->nsdisNumDevInfos) return nullptr;
    BYTE* l_pFirst = reinterpret_cast<BYTE*>(p_pInfos) + sizeof(NERO_SCSI_DEVICE_INFOS);
    return reinterpret_cast<NERO_SCSI_DEVICE_INFO*>(l_pFirst +
                                                    p_nIndex * sizeof(NERO_SCSI_DEVICE_INFO));
}

NERO_SCSI_DEVICE_INFOS* NeroGetAvailableDrivesEx(DWORD p_dwMediaFlags, void* p_pReserved) {
    {
        std::lock_guard<std::mutex> l_lock(nero::StateMutex());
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

    const size_t l_nBytes =
        sizeof(NERO_SCSI_DEVICE_INFOS) + l_records.size() * sizeof(NERO_SCSI_DEVICE_INFO);
    auto* l_pInfos = static_cast<NERO_SCSI_DEVICE_INFOS*>(std::calloc(1, l_nBytes));
    if (!l_pInfos) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    l_pInfos->nsdisNumDevInfos = static_cast<DWORD>(l_records.size());
    for (size_t l_i = 0; l_i < l_records.size(); ++l_i) {
        NERO_SCSI_DEVICE_INFO* l_p = NeroDeviceInfoAt(l_pInfos, static_cast<DWORD>(l_i));
        std::strncpy(l_p->nsdiDeviceName, l_records[l_i].strName.c_str(),
                     sizeof l_p->nsdiDeviceName - 1);
        std::strncpy(l_p->nsdiHostAdapterName, l_records[l_i].strAdapter.c_str(),
                     sizeof l_p->nsdiHostAdapterName - 1);
        l_p->nsdiDriveLetter = l_records[l_i].cLetter;
        l_p->nsdiMaxWriteSpeed = 48;
    }
    return l_pInfos;
}

NERO_DEVICEHANDLE NeroOpenDevice(const NERO_SCSI_DEVICE_INFO* p_pDevice) {
    if (!p_pDevice) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    if (!nero::State().bInitialised) return Fail(ERROR_NOT_READY, nullptr);
    auto* l_pDevice = new NeroDevice__;
    l_pDevice->cLetter =
        static_cast<wchar_t>(static_cast<unsigned char>(p_pDevice->nsdiDriveLetter));
    l_pDevice->bVirtual = std::strncmp(p_pDevice->nsdiHostAdapterName, nero::kVirtualAdapter,
                                       sizeof p_pDevice->nsdiHostAdapterName) == 0;
    nero::State().openDevices.insert(l_pDevice);
    return l_pDevice;
}

void NeroCloseDevice(NERO_DEVICEHANDLE p_hDevice) {
    std::lock_guard<std::mutex> l_lock(nero::StateMutex());
    if (nero::State().openDevices.erase(p_hDevice)) delete p_hDevice;
}

NERO_CD_INFO* NeroGetCDInfo(NERO_DEVICEHANDLE p_hDevice, DWORD p_dwFlags) {
    if (!nero::IsOpen(p_hDevice)) return Fail(ERROR_INVALID_HANDLE, nullptr);
    if (p_hDevice->bVirtual) return nullptr;
    burn::MediaInfo l_media;
    if (burn::GetMediaInfo(p_hDevice->cLetter, l_media) != ERROR_SUCCESS || !l_media.HasDisc())
        return nullptr;
    auto* l_pInfo = static_cast<NERO_CD_INFO*>(std::calloc(1, sizeof(NERO_CD_INFO)));
    if (!l_pInfo) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    switch (l_media.kind) {
    case burn::MediaKind::CdRom:
        l_pInfo->ncdiMediumType = NMT_CD_ROM;
        break;
    case burn::MediaKind::CdR:
        l_pInfo->ncdiMediumType = NMT_CD_RECORDABLE;
        break;
    case burn::MediaKind::CdRw:
        l_pInfo->ncdiMediumType = NMT_CD_REWRITEABLE;
        break;
    default:
        l_pInfo->ncdiMediumType = NMT_DVD;
        break;
    }
    l_pInfo->ncdiMediaType = nero::MediaBitOf(l_media.kind);
    l_pInfo->ncdiIsWriteable = l_media.bBlank && l_pInfo->ncdiMediaType != 0;
    l_pInfo->ncdiFreeCapacityInBlocks =
        static_cast<DWORD>(l_media.FreeBytes() / burn::kSectorBytes);
    l_pInfo->ncdiAvailableSpeeds = 48;
    std::strncpy(l_pInfo->ncdiTitle, text::WideToAnsi(l_media.strLabel).c_str(),
                 sizeof l_pInfo->ncdiTitle - 1);
    if (!l_media.bBlank) {
        l_pInfo->ncdiNumTracks = 1;
        l_pInfo->ncdiTrackInfos[0].ntiSessionNumber = 1;
        l_pInfo->ncdiTrackInfos[0].ntiTrackNumber = 1;
        l_pInfo->ncdiTrackInfos[0].ntiTrackLengthInBlks =
            static_cast<DWORD>(l_media.nUsedBytes / burn::kSectorBytes);
    }
    return l_pInfo;
}

void NeroFreeMem(void* p_pMem) {
    std::free(p_pMem);
}

} // namespace win
