#pragma once
// The second burning API, bound at run time: initialisation, the drive list, devices, the
// disc information, erasing a rewritable CD and burning an ISO track, with the callbacks the
// program hands in. Its recorders are the emulated ones of machine.ini (win/burn/Recorders.h),
// with a few keys of this API's own:
//   [Nero]
//   Library=0               ; the API is not there: NeroGlueConnect fails
//   ImageRecorder=0         ; no "Virtual" image recorder at the end of the drive list
//   [Recorder F]
//   Adapter=Virtual         ; the host adapter the drive list names (default "atapi")
//   EraseSeconds=30         ; the erase estimate, and how long an erase takes on the clock
//   FailErase=1             ; fault: an erase runs its time and leaves the disc written
//   NeroBurnError=3         ; fault: NeroBurn fails with this code ...
//   NeroBurnErrorTimes=1    ; ... so many times (default: every time)

#include "win/burn/nero/NeroIso.h"
#include "win/core/Types.h"

#include <cstddef>

namespace win {

// The loader: binds the API; FALSE when it is not installed on the machine.
BOOL NeroGlueConnect(void* p_pReserved);
void NeroGlueDone();

// ---- initialisation ------------------------------------------------------------------------

using NERO_IDLE_CALLBACK = BOOL (*)(void* p_pUserData);

// The questions the API asks through the user-dialog callback, and their answers.
enum NeroUserDlgInOut : int {
    DLG_WAITCD = 1,         // no disc in the drive: wait for one (DLG_RETURN_CONTINUE) or not
    DLG_NON_EMPTY_CDRW = 2, // a written rewritable disc: erase it first (CONTINUE) or not
    DLG_MESSAGEINFO = 3,    // a note for the user; the data is its narrow text
    DLG_RETURN_EXIT = 100,
    DLG_RETURN_CONTINUE = 101,
    DLG_RETURN_OK = 102,
};
using NERO_USER_DIALOG = NeroUserDlgInOut (*)(void* p_pUserData, NeroUserDlgInOut p_type,
                                              void* p_pData);

struct NERO_SETTINGS {
    const char* nstNeroFilesPath = nullptr;
    const char* nstVendor = nullptr;
    const char* nstSoftware = nullptr;
    const char* nstLanguageFile = nullptr;
    NERO_IDLE_CALLBACK nstIdleCallback = nullptr;
    void* nstIdleUserData = nullptr;
    NERO_USER_DIALOG nstUserDialogCallback = nullptr;
    void* nstUserDialogUserData = nullptr;
};

enum NEROAPI_INIT_ERROR : int {
    NEROAPI_INIT_OK = 0,
    NEROAPI_INIT_INVALID_ARGS = 1,
    NEROAPI_INIT_UNSPECIFIED_ERROR = 2,
    NEROAPI_INIT_NOT_CONNECTED = 3,
};

// 0 on success. The settings are kept until NeroDone; so are the callbacks.
NEROAPI_INIT_ERROR NeroInit(const NERO_SETTINGS* p_pSettings, const char* p_pszReserved);
void NeroClearErrors();
// Closes what is still open; the API may be initialised again afterwards.
BOOL NeroDone();

// ---- drives --------------------------------------------------------------------------------

// Media the drive list asks for.
constexpr DWORD MEDIA_DVD_M = 0x00004; // DVD-R, DVD-RW
constexpr DWORD MEDIA_DVD_P = 0x00008; // DVD+R, DVD+RW
constexpr DWORD MEDIA_DVD_RAM = 0x00010;
constexpr DWORD MEDIA_CD = 0x40000; // CD-R
constexpr DWORD MEDIA_CDRW = 0x80000;
constexpr DWORD MEDIA_DVD_ANY = MEDIA_DVD_M | MEDIA_DVD_P | MEDIA_DVD_RAM;

// One device, 1720 bytes as the API lays it out.
struct NERO_SCSI_DEVICE_INFO {
    char nsdiDeviceName[64];      // the drive's product name
    char nsdiHostAdapterName[20]; // "Virtual" for the API's image recorder
    char nsdiDriveLetter;         // upper case, 0 for a recorder without a drive
    char nsdiReserved0[3];
    DWORD nsdiCapabilities;
    DWORD nsdiMaxWriteSpeed; // in multiples of 150 KiB/s
    BYTE nsdiReserved[1720 - 96];
};
static_assert(sizeof(NERO_SCSI_DEVICE_INFO) == 1720, "device record size");
static_assert(offsetof(NERO_SCSI_DEVICE_INFO, nsdiHostAdapterName) == 64, "adapter name");
static_assert(offsetof(NERO_SCSI_DEVICE_INFO, nsdiDriveLetter) == 84, "drive letter");

struct NERO_SCSI_DEVICE_INFOS {
    DWORD nsdisNumDevInfos;
    DWORD nsdisReserved;
    // nsdisNumDevInfos records follow; DeviceInfoAt reaches them.
};
NERO_SCSI_DEVICE_INFO* NeroDeviceInfoAt(NERO_SCSI_DEVICE_INFOS* p_pInfos, DWORD p_nIndex);

// The recorders that take any of the media; null when the API is not initialised. Freed with
// NeroFreeMem.
NERO_SCSI_DEVICE_INFOS* NeroGetAvailableDrivesEx(DWORD p_dwMediaFlags, void* p_pReserved);

struct NeroDevice__;
using NERO_DEVICEHANDLE = NeroDevice__*;

NERO_DEVICEHANDLE NeroOpenDevice(const NERO_SCSI_DEVICE_INFO* p_pDevice);
void NeroCloseDevice(NERO_DEVICEHANDLE p_hDevice);

// ---- the disc ------------------------------------------------------------------------------

constexpr DWORD NCDI_READ_ALL = 2; // the information of every track

enum NERO_MEDIUM_TYPE : DWORD {
    NMT_NONE = 0,
    NMT_CD_ROM = 1,
    NMT_CD_RECORDABLE = 2,
    NMT_CD_REWRITEABLE = 3,
    NMT_DVD = 4,
};

// The medium as the write description names it: one of the drive-list media bits.
using NERO_MEDIA_TYPE = DWORD;
constexpr NERO_MEDIA_TYPE MEDIA_NONE = 0;

struct NERO_TRACK_INFO {
    DWORD ntiSessionNumber;
    DWORD ntiTrackNumber;
    DWORD ntiTrackStartBlk;
    DWORD ntiTrackLengthInBlks;
};

struct NERO_CD_INFO {
    DWORD ncdiFreeCapacityInBlocks;
    DWORD ncdiIsWriteable;
    NERO_MEDIUM_TYPE ncdiMediumType; // byte 8: what kind of disc
    char ncdiArtist[65];
    char ncdiTitle[65];
    BYTE ncdiReserved0[10];
    NERO_MEDIA_TYPE ncdiMediaType; // byte 152: the media the write description names
    DWORD ncdiAvailableSpeeds;
    BYTE ncdiReserved1[112];
    DWORD ncdiNumTracks; // byte 272
    NERO_TRACK_INFO ncdiTrackInfos[1];
};
static_assert(offsetof(NERO_CD_INFO, ncdiMediumType) == 8, "medium type");
static_assert(offsetof(NERO_CD_INFO, ncdiMediaType) == 152, "media type");
static_assert(offsetof(NERO_CD_INFO, ncdiNumTracks) == 272, "track count");

// The disc in the drive; null when there is none or it cannot be read. Freed with NeroFreeMem.
NERO_CD_INFO* NeroGetCDInfo(NERO_DEVICEHANDLE p_hDevice, DWORD p_dwFlags);

void NeroFreeMem(void* p_pMem);

// ---- erasing -------------------------------------------------------------------------------

enum NEROAPI_CDRW_ERASE_MODE : int { NEROAPI_ERASE_ENTIRE = 0, NEROAPI_ERASE_QUICK = 1 };

// The estimated time in seconds; -1 no disc, -2 the recorder cannot erase, -3 the disc is not
// rewritable.
int NeroGetCDRWErasingTime(NERO_DEVICEHANDLE p_hDevice, int p_nMode);
// 0 on success. Runs for the estimated time (on the machine's clock).
int NeroEraseCDRW(NERO_DEVICEHANDLE p_hDevice, int p_nMode);

// ---- burning -------------------------------------------------------------------------------

using NERO_PROGRESS_CALLBACK = BOOL (*)(void* p_pUserData, DWORD p_dwProgressInPercent);
using NERO_ABORTED_CALLBACK = BOOL (*)(void* p_pUserData);
enum NERO_TEXT_TYPE : int { NERO_TEXT_INFO = 0, NERO_TEXT_STOP = 1, NERO_TEXT_EXCLAMATION = 2 };
using NERO_ADD_LOG_LINE_CALLBACK = void (*)(void* p_pUserData, NERO_TEXT_TYPE p_type,
                                            const char* p_pszText);
using NERO_SET_PHASE_CALLBACK = void (*)(void* p_pUserData, const char* p_pszText);
using NERO_DISABLE_ABORT_CALLBACK = void (*)(void* p_pUserData, BOOL p_bAbortEnabled);

struct NERO_PROGRESS {
    NERO_PROGRESS_CALLBACK npProgressCallback = nullptr;
    NERO_ABORTED_CALLBACK npAbortedCallback = nullptr;
    NERO_ADD_LOG_LINE_CALLBACK npAddLogLineCallback = nullptr;
    NERO_SET_PHASE_CALLBACK npSetPhaseCallback = nullptr;
    void* npUserData = nullptr;
    NERO_DISABLE_ABORT_CALLBACK npDisableAbortCallback = nullptr;
    void* npSetMajorPhaseCallback = nullptr;
    void* npSubTaskProgressCallback = nullptr;
};

// What NeroBurn writes in format NERO_ISO_AUDIO_CD: an ISO track, no audio tracks.
struct NERO_WRITE_CD {
    const char* nwcdArtist = nullptr;
    const char* nwcdTitle = nullptr;
    CNeroIsoTrack* nwcdIsoTrack = nullptr;
    BOOL nwcdCDExtra = FALSE;
    void* nwcdpCDStamp = nullptr;
    DWORD nwcdNumTracks = 0;
    NERO_MEDIA_TYPE nwcdMediaType = MEDIA_NONE;
};

constexpr int NERO_ISO_AUDIO_CD = 0;

constexpr DWORD NBF_SPEED_TEST = 0x00001;
constexpr DWORD NBF_SIMULATE = 0x00002;
constexpr DWORD NBF_WRITE = 0x00004;
constexpr DWORD NBF_DAO = 0x00008;
constexpr DWORD NBF_CLOSE_SESSION = 0x00040;
constexpr DWORD NBF_BUF_UNDERRUN_PROT = 0x00100;
constexpr DWORD NBF_DETECT_NON_EMPTY_CDRW = 0x00200;

enum NEROAPI_BURN_ERROR : int {
    NEROAPI_BURN_OK = 0,
    NEROAPI_BURN_UNKNOWN_CD_FORMAT = 1,
    NEROAPI_BURN_INVALID_DRIVE = 2,
    NEROAPI_BURN_FAILED = 3,
    NEROAPI_BURN_FUNCTION_NOT_ALLOWED = 4,
    NEROAPI_BURN_DRIVE_NOT_ALLOWED = 5,
    NEROAPI_BURN_USER_ABORT = 6,
};

// Writes the track onto the disc; with NBF_SIMULATE nothing is written. Speed 0 is the
// recorder's fastest.
NEROAPI_BURN_ERROR NeroBurn(NERO_DEVICEHANDLE p_hDevice, int p_nFormat, void* p_pWriteCD,
                            DWORD p_dwFlags, DWORD p_dwSpeed, NERO_PROGRESS* p_pProgress);

} // namespace win
