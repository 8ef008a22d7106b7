#pragma once
// The second burning API, bound at run time: initialisation, the drive list, devices, the
// disc information, erasing a rewritable CD and burning an ISO track, with the callbacks the
// program hands in. Its recorders are the emulated ones of machine.ini (win/burn/Recorders.h),
// with a few keys of this API's own:
//   [Nero]
//   Library=0               ; the API is not there: NeroLoaderConnect fails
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
BOOL NeroLoaderConnect(void* p_pReserved);
void NeroLoaderDone();

// ---- initialisation ------------------------------------------------------------------------

using NeroIdleCallback = BOOL (*)(void* p_pUserData);

// The questions the API asks through the user-dialog callback, and their answers.
enum NeroDialog : int {
    NeroDialogWaitForDisc = 1, // no disc in the drive: wait for one (NeroDialogContinue) or not
    NeroDialogWrittenRewritable = 2, // a written rewritable disc: erase it first (CONTINUE) or not
    NeroDialogNote = 3,              // a note for the user; the data is its narrow text
    NeroDialogExit = 100,
    NeroDialogContinue = 101,
    NeroDialogOk = 102,
};
using NeroUserDialogCallback = NeroDialog (*)(void* p_pUserData, NeroDialog p_type, void* p_pData);

struct NeroSettings {
    const char* pszFilesPath = nullptr;
    const char* pszVendor = nullptr;
    const char* pszSoftware = nullptr;
    const char* pszLanguageFile = nullptr;
    NeroIdleCallback pfnIdle = nullptr;
    void* pIdleUserData = nullptr;
    NeroUserDialogCallback pfnUserDialog = nullptr;
    void* pUserDialogUserData = nullptr;
};

enum NeroInitResult : int {
    NeroInitOk = 0,
    NeroInitBadArguments = 1,
    NeroInitFailed = 2,
    NeroInitNotBound = 3,
};

// 0 on success. The settings are kept until NeroDone; so are the callbacks.
NeroInitResult NeroInit(const NeroSettings* p_pSettings, const char* p_pszReserved);
void NeroClearErrors();
// Closes what is still open; the API may be initialised again afterwards.
BOOL NeroDone();

// ---- drives --------------------------------------------------------------------------------

// Media the drive list asks for.
constexpr DWORD kNeroMediaDvdMinus = 0x00004; // DVD-R, DVD-RW
constexpr DWORD kNeroMediaDvdPlus = 0x00008;  // DVD+R, DVD+RW
constexpr DWORD kNeroMediaDvdRam = 0x00010;
constexpr DWORD kNeroMediaCd = 0x40000; // CD-R
constexpr DWORD kNeroMediaCdRw = 0x80000;
constexpr DWORD kNeroMediaDvdAny = kNeroMediaDvdMinus | kNeroMediaDvdPlus | kNeroMediaDvdRam;

// One device, 1720 bytes as the API lays it out.
struct NeroDeviceRecord {
    char szName[64];    // the drive's product name
    char szAdapter[20]; // "Virtual" for the API's image recorder
    char cDrive;        // upper case, 0 for a recorder without a drive
    char reserved0[3];
    DWORD dwCapabilities;
    DWORD dwMaxSpeed; // in multiples of 150 KiB/s
    BYTE reserved[1720 - 96];
};
static_assert(sizeof(NeroDeviceRecord) == 1720, "device record size");
static_assert(offsetof(NeroDeviceRecord, szAdapter) == 64, "adapter name");
static_assert(offsetof(NeroDeviceRecord, cDrive) == 84, "drive letter");

struct NeroDeviceList {
    DWORD dwCount;
    DWORD dwReserved;
    // dwCount records follow; DeviceInfoAt reaches them.
};
NeroDeviceRecord* NeroDeviceAt(NeroDeviceList* p_pInfos, DWORD p_nIndex);

// The recorders that take any of the media; null when the API is not initialised. Freed with
// NeroFreeMem.
NeroDeviceList* NeroGetAvailableDrivesEx(DWORD p_dwMediaFlags, void* p_pReserved);

struct NeroDevice__;
using NeroDeviceHandle = NeroDevice__*;

NeroDeviceHandle NeroOpenDevice(const NeroDeviceRecord* p_pDevice);
void NeroCloseDevice(NeroDeviceHandle p_hDevice);

// ---- the disc ------------------------------------------------------------------------------

constexpr DWORD kNeroDiscInfoAllTracks = 2; // the information of every track

enum NeroMedium : DWORD {
    NeroMediumNone = 0,
    NeroMediumCdRom = 1,
    NeroMediumCdR = 2,
    NeroMediumCdRw = 3,
    NeroMediumDvd = 4,
};

// The medium as the write description names it: one of the drive-list media bits.
using NeroMediaBits = DWORD;
constexpr NeroMediaBits kNeroMediaNone = 0;

struct NeroTrackRecord {
    DWORD dwSession;
    DWORD dwTrack;
    DWORD dwStartBlock;
    DWORD dwBlocks;
};

struct NeroDiscInfo {
    DWORD dwFreeBlocks;
    DWORD dwWritable;
    NeroMedium medium; // byte 8: what kind of disc
    char szArtist[65];
    char szTitle[65];
    BYTE reserved0[10];
    NeroMediaBits media; // byte 152: the media the write description names
    DWORD dwSpeeds;
    BYTE reserved1[112];
    DWORD dwTrackCount; // byte 272
    NeroTrackRecord tracks[1];
};
static_assert(offsetof(NeroDiscInfo, medium) == 8, "medium type");
static_assert(offsetof(NeroDiscInfo, media) == 152, "media type");
static_assert(offsetof(NeroDiscInfo, dwTrackCount) == 272, "track count");

// The disc in the drive; null when there is none or it cannot be read. Freed with NeroFreeMem.
NeroDiscInfo* NeroGetCDInfo(NeroDeviceHandle p_hDevice, DWORD p_dwFlags);

void NeroFreeMem(void* p_pMem);

// ---- erasing -------------------------------------------------------------------------------

enum NeroEraseMode : int { NeroEraseFull = 0, NeroEraseQuick = 1 };

// The estimated time in seconds; -1 no disc, -2 the recorder cannot erase, -3 the disc is not
// rewritable.
int NeroGetCDRWErasingTime(NeroDeviceHandle p_hDevice, int p_nMode);
// 0 on success. Runs for the estimated time (on the machine's clock).
int NeroEraseCDRW(NeroDeviceHandle p_hDevice, int p_nMode);

// ---- burning -------------------------------------------------------------------------------

using NeroProgressCallback = BOOL (*)(void* p_pUserData, DWORD p_dwProgressInPercent);
using NeroAbortedCallback = BOOL (*)(void* p_pUserData);
enum NeroLogKind : int { NeroLogInfo = 0, NeroLogStop = 1, NeroLogWarning = 2 };
using NeroLogLineCallback = void (*)(void* p_pUserData, NeroLogKind p_type, const char* p_pszText);
using NeroPhaseCallback = void (*)(void* p_pUserData, const char* p_pszText);
using NeroAbortEnableCallback = void (*)(void* p_pUserData, BOOL p_bAbortEnabled);

struct NeroProgress {
    NeroProgressCallback pfnProgress = nullptr;
    NeroAbortedCallback pfnAborted = nullptr;
    NeroLogLineCallback pfnLogLine = nullptr;
    NeroPhaseCallback pfnPhase = nullptr;
    void* pUserData = nullptr;
    NeroAbortEnableCallback pfnAbortEnable = nullptr;
    void* pMajorPhase = nullptr;
    void* pSubTaskProgress = nullptr;
};

// What NeroBurn writes in format kNeroFormatIsoTrack: an ISO track, no audio tracks.
struct NeroWriteDescription {
    const char* pszArtist = nullptr;
    const char* pszTitle = nullptr;
    CNeroIsoTrack* pIsoTrack = nullptr;
    BOOL bCdExtra = FALSE;
    void* pStamp = nullptr;
    DWORD dwAudioTracks = 0;
    NeroMediaBits media = kNeroMediaNone;
};

constexpr int kNeroFormatIsoTrack = 0;

constexpr DWORD kNeroBurnSpeedTest = 0x00001;
constexpr DWORD kNeroBurnSimulate = 0x00002;
constexpr DWORD kNeroBurnWrite = 0x00004;
constexpr DWORD kNeroBurnDiscAtOnce = 0x00008;
constexpr DWORD kNeroBurnCloseSession = 0x00040;
constexpr DWORD kNeroBurnUnderrunProtection = 0x00100;
constexpr DWORD kNeroBurnDetectWrittenRewritable = 0x00200;

enum NeroBurnResult : int {
    NeroBurnOk = 0,
    NeroBurnUnknownFormat = 1,
    NeroBurnInvalidDrive = 2,
    NeroBurnFailed = 3,
    NeroBurnNotAllowed = 4,
    NeroBurnDriveNotAllowed = 5,
    NeroBurnUserAbort = 6,
};

// Writes the track onto the disc; with kNeroBurnSimulate nothing is written. Speed 0 is the
// recorder's fastest.
NeroBurnResult NeroBurn(NeroDeviceHandle p_hDevice, int p_nFormat, void* p_pWriteCD,
                        DWORD p_dwFlags, DWORD p_dwSpeed, NeroProgress* p_pProgress);

} // namespace win
