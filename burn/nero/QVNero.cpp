/*
 * Drives the Nero API through one object: Init connects the loader, initialises the API and opens
 * a recorder, AddEntry fills the track, and Burn writes it to the opened device. The API calls
 * back into static functions that get the object as user data; they turn its reports into the
 * process-wide text and percentage and pump messages so that the window keeps responding.
 * EraseCDRW puts the blocking erase on a worker thread and polls a shared flag meanwhile. Close
 * releases the device and the drive list before it shuts the API down and lets go of the loader.
 */
#include "burn/nero/QVNero.h"

#include "burn/nero/NeroPlatform.h"
#include "burn/nero/NeroState.h"
#include "foundation/log/Log.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace burn {

namespace {
constexpr win::DWORD kDriveMedia = 0xC001C; // every CD and DVD medium the API knows
constexpr win::DWORD kBurnFlags = 844;      // write, DAO, close session, underrun protection,
                                            // detect a written rewritable disc
constexpr const wchar_t* kVirtualAdapter = L"Virtual";

// The name sits in a fixed array, so strnlen bounds the read even when the array is full and has
// no terminator.
std::wstring AdapterName(const win::NeroDeviceRecord& p_info) {
    std::string l_str(p_info.szAdapter, ::strnlen(p_info.szAdapter, sizeof p_info.szAdapter));
    return win::text::AnsiToWide(l_str);
}

// The disc information, given back to the API when the holder goes.
struct CdInfo {
    // A null device and a failed query both leave m_p null, so it has to be tested before anything
    // is read through it.
    explicit CdInfo(win::NeroDeviceHandle p_hDevice)
        : m_p(p_hDevice ? win::NeroGetCDInfo(p_hDevice, win::kNeroDiscInfoAllTracks) : nullptr) {}
    ~CdInfo() {
        if (m_p) win::NeroFreeMem(m_p);
    }
    // A copy would free the same block twice.
    CdInfo(const CdInfo&) = delete;
    CdInfo& operator=(const CdInfo&) = delete;
    win::NeroDiscInfo* m_p;
};
} // namespace

QVNero::QVNero() {
    m_isoTrack.SetName(L"Quovane");
    m_writeCD.pIsoTrack = &m_isoTrack;
    m_progress.pfnProgress = &QVNero::ProgressCallback;
    m_progress.pfnAborted = &QVNero::AbortedCallback;
    m_progress.pfnLogLine = &QVNero::AddLogLineCallback;
    m_progress.pfnPhase = &QVNero::SetPhaseCallback;
    m_progress.pUserData = this;
    // The settings hold bare pointers into the string members, so those strings must not be
    // changed or replaced while the API may still read them.
    m_settings.pszFilesPath = m_strNeroFilesPath.c_str();
    m_settings.pszVendor = m_strVendor.c_str();
    m_settings.pszSoftware = m_strSoftware.c_str();
    m_settings.pszLanguageFile = m_strLanguageFile.c_str();
    m_settings.pfnIdle = &QVNero::IdleCallback;
    m_settings.pIdleUserData = this;
    // The API's questions get a real answer, not the progress callback's abort flag.
    m_settings.pfnUserDialog = &QVNero::UserDialogCallback;
    m_settings.pUserDialogUserData = this;
    g_nNeroPercent = 0;
    ClearNeroText();
    nero::SetEjectTheCdLater();
}

QVNero::~QVNero() {
    QV_LOG_MESSAGE(0, L"Destructor");
    Close();
}

bool QVNero::Init() {
    if (m_bInited) return true;
    QV_LOG_MESSAGE(5, L"Glue connect");
    // The connection is remembered apart from m_bInited, so an Init repeated after a later step
    // failed does not connect the loader a second time.
    if (!m_bConnected) {
        if (!win::NeroLoaderConnect(nullptr)) {
            QV_LOG_ERROR(L"GlueConnect error!");
            return false;
        }
        m_bConnected = true;
    }
    QV_LOG_MESSAGE(0, L"NeroInit");
    if (win::NeroInit(&m_settings, nullptr) != win::NeroInitOk) return false;
    QV_LOG_MESSAGE(0, L"OpenDevice");
    OpenDevice();
    QV_LOG_MESSAGE(0, L"SetVolumeName");
    m_isoTrack.SetName(L"Quovane");
    // Success means an open device, not a disc: OpenDevice can leave a recorder open that gave no
    // disc information. Callers learn about the disc from GetDiscState.
    m_bInited = m_hDevice != nullptr;
    QV_LOG_NAMED_VALUE(5, L"m_bInited", m_bInited);
    return m_bInited;
}

void QVNero::CloseDevice() {
    if (m_hDevice) win::NeroCloseDevice(m_hDevice);
    m_hDevice = nullptr;
    m_cDrive = 0;
}

// Reads the drive list afresh and tries its entries in order, stopping at the first device that
// gives disc information. A device that opens without it stays open until the next matching entry
// is tried, so when no drive holds a disc the last one tried remains, provided it could be opened.
void QVNero::OpenDevice(wchar_t p_cDrive) {
    QV_LOG_MESSAGE(0, L"Start");
    CloseDevice();
    if (m_pndiDeviceInfos) win::NeroFreeMem(m_pndiDeviceInfos);
    m_pndiDeviceInfos = win::NeroGetAvailableDrivesEx(kDriveMedia, nullptr);
    if (!m_pndiDeviceInfos) return;
    QV_LOG_NAMED_VALUE(0, L"m_pndiDeviceInfos->dwCount", m_pndiDeviceInfos->dwCount);
    for (win::DWORD l_i = 0; l_i < m_pndiDeviceInfos->dwCount; ++l_i) {
        const win::NeroDeviceRecord* l_pInfo = win::NeroDeviceAt(m_pndiDeviceInfos, l_i);
        const std::wstring l_strTemp = AdapterName(*l_pInfo);
        QV_LOG_NAMED_VALUE(0, L"l_strTemp", l_strTemp);
        if (l_strTemp == kVirtualAdapter) continue;
        // Both letters are folded before the comparison, so "f" and "F" name the same drive;
        // m_cDrive keeps the folded form.
        const wchar_t l_cDrive = win::text::FoldCase(static_cast<wchar_t>(l_pInfo->cDrive));
        if (p_cDrive && l_cDrive != win::text::FoldCase(p_cDrive)) continue;
        // Only one device stays open: the one whose drive the comparison reads.
        CloseDevice();
        QV_LOG_MESSAGE(0, L"Start Open");
        m_hDevice = win::NeroOpenDevice(l_pInfo);
        if (!m_hDevice) continue;
        m_cDrive = l_cDrive;
        QV_LOG_MESSAGE(0, L"Start GetCD Info");
        CdInfo l_info(m_hDevice);
        if (l_info.m_p) break;
    }
}

std::wstring QVNero::GetDrivePath() const {
    if (!m_hDevice || !m_cDrive) return std::wstring();
    return std::wstring(1, m_cDrive) + L":\\";
}

// An object that is not initialised and a drive that gives no information both count as NoDisc.
// Otherwise the track count decides: 0 is Empty, 1 or more is Written.
QVNero::DiscState QVNero::GetDiscState() {
    if (!m_bInited) return DiscState::NoDisc;
    CdInfo l_info(m_hDevice);
    if (!l_info.m_p || l_info.m_p->medium == win::NeroMediumNone) return DiscState::NoDisc;
    return l_info.m_p->dwTrackCount == 0 ? DiscState::Empty : DiscState::Written;
}

bool QVNero::IsRewritable() {
    if (!m_bInited) return false;
    CdInfo l_info(m_hDevice);
    return l_info.m_p && l_info.m_p->medium == win::NeroMediumCdRw;
}

bool QVNero::AddEntry(const std::wstring& p_strPath) {
    if (!m_isoTrack.AddEntry(p_strPath)) return false;
    m_bHasEntries = true;
    return true;
}

// The flag must be reset together with the track, because Burn relies on it alone to refuse an
// empty one.
void QVNero::ClearTrack() {
    m_isoTrack.RemoveAll();
    m_bHasEntries = false;
}

std::wstring QVNero::BurnErrorText(int p_nCode) {
    switch (p_nCode) {
    case win::NeroBurnUnknownFormat:
        return L"Unknown CD format";
    case win::NeroBurnInvalidDrive:
        return L"Invalid drive";
    case win::NeroBurnFailed:
        return L"Burn failed";
    case win::NeroBurnNotAllowed:
        return L"Function not allowed";
    case win::NeroBurnDriveNotAllowed:
        return L"drive not allowed";
    case win::NeroBurnUserAbort:
        return L"Aborted by the user";
    default:
        return L"Unknown error";
    }
}

bool QVNero::Burn() {
    if (!m_bHasEntries) return false;
    m_writeCD.pIsoTrack = &m_isoTrack;
    const int l_nSpeed = nero::ReadBurnSpeed();
    {
        // The block ends the life of the disc information before the burn starts; only its media
        // value is kept, in the write description.
        CdInfo l_info(m_hDevice);
        if (!l_info.m_p) {
            SetNeroError(L"No CD inserted");
            return false;
        }
        m_writeCD.media = l_info.m_p->media;
    }
    // Cleared before each burn, so that a failure is not explained with the stop line of an
    // earlier one. AddLogLineCallback fills it again while NeroBurn runs.
    m_strStopLine.clear();
    // A negative speed from the settings is passed as 0, since the cast to an unsigned DWORD would
    // turn -1 into 4294967295.
    const int l_nResult =
        win::NeroBurn(m_hDevice, win::kNeroFormatIsoTrack, &m_writeCD, kBurnFlags,
                      static_cast<win::DWORD>(l_nSpeed < 0 ? 0 : l_nSpeed), &m_progress);
    if (l_nResult == win::NeroBurnOk) return true;
    // What the API said of the failure (the file it could not put on the disc, and why) goes
    // on a second line: "Burn failed" alone would leave the user guessing.
    SetNeroError(BurnErrorText(l_nResult) +
                 (m_strStopLine.empty() ? std::wstring() : L"\r\n" + m_strStopLine));
    return false;
}

// Runs on the worker. The result is stored before the flag is raised, so whoever sees the flag set
// also finds the result in place.
void QVNero::EraseThread(QVNero* p_pNero, std::atomic<int>* p_pnResult) {
    *p_pnResult = win::NeroEraseCDRW(p_pNero->m_hDevice, p_pNero->m_nEraseMode);
    g_bEraseDone = true;
}

bool QVNero::EraseCDRW() {
    m_nEraseMode = win::NeroEraseQuick;
    // Zero or more is the estimated duration in seconds; a negative value is a refusal, and the
    // checks below turn it into text before any thread is started.
    const int l_nSeconds = win::NeroGetCDRWErasingTime(m_hDevice, m_nEraseMode);
    const wchar_t* l_pszRefusal = nullptr;
    if (l_nSeconds == -1) l_pszRefusal = L"No CD inserted";
    if (l_nSeconds == -2) l_pszRefusal = L"This CD recorder doesn't support CDRW";
    if (l_nSeconds <= -3) l_pszRefusal = L"This medium is not rewritable";
    if (l_pszRefusal) {
        AppendNeroText(std::wstring(l_pszRefusal) + L"\r\n");
        SetNeroError(l_pszRefusal);
        return false;
    }
    wchar_t l_szLine[96];
    std::swprintf(l_szLine, sizeof l_szLine / sizeof l_szLine[0],
                  L"Erasing medium. This will take %d seconds.\r\n", l_nSeconds);
    AppendNeroText(l_szLine);
    // Must be lowered before the worker starts: a flag left over from an earlier erase would end
    // the wait at once, and lowering it later could wipe out the worker's own signal.
    g_bEraseDone = false;
    g_nNeroPercent = 0;
    std::atomic<int> l_nResult{0};
    std::thread l_worker;
    try {
        l_worker = std::thread(&QVNero::EraseThread, this, &l_nResult);
    } catch (const std::system_error&) {
        SetNeroError(L"Unable to start erasing");
        return false;
    }
    const win::ULONGLONG l_nStart = win::GetTickCount64();
    while (!g_bEraseDone) {
        // Whole seconds since the start, from which the percentage is estimated. With an estimate
        // of 90 seconds, 45 elapsed give 4500 / 90 = 50; after 100 seconds the quotient is 111 and
        // is capped at 100.
        const win::ULONGLONG l_nElapsed = (win::GetTickCount64() - l_nStart) / 1000;
        // An estimate of 0 seconds has nothing left to wait for.
        g_nNeroPercent =
            l_nSeconds == 0 ? 100
                            : static_cast<int>(std::min<win::ULONGLONG>(
                                  100, l_nElapsed * 100 / static_cast<win::ULONGLONG>(l_nSeconds)));
        PumpAllMessages();
        win::Sleep(100);
    }
    // The join is needed even though the flag is already set: the worker holds a pointer to
    // l_nResult on this stack, and destroying a thread that is still joinable terminates the
    // process.
    l_worker.join();
    if (l_nResult != 0) {
        const std::wstring l_strError = L"Erasing the medium failed";
        AppendNeroText(l_strError + L"\r\n");
        SetNeroError(l_strError);
        return false;
    }
    // The medium may be done sooner than estimated, so the percentage is brought to its end here.
    g_nNeroPercent = 100;
    return true;
}

// Can be called repeatedly, because each part is released only if it is held and is then marked as
// gone. It also cleans up after an Init that stopped halfway, for instance with the loader
// connected but no device open.
void QVNero::Close() {
    if (m_bInited || m_hDevice || m_pndiDeviceInfos) {
        CloseDevice();
        if (m_pndiDeviceInfos) win::NeroFreeMem(m_pndiDeviceInfos);
        m_pndiDeviceInfos = nullptr;
        win::NeroClearErrors();
        win::NeroDone();
    }
    if (m_bConnected) win::NeroLoaderDone();
    m_bConnected = false;
    m_bInited = false;
}

win::BOOL QVNero::IdleCallback(void* p_pUserData) {
    PumpAllMessages();
    return win::TRUE;
}

// Messages are dispatched before the abort flag is read, so a flag set by a handler during this
// pump already counts for this answer.
win::BOOL QVNero::ProgressCallback(void* p_pUserData, win::DWORD p_dwPercent) {
    g_nNeroPercent = static_cast<int>(p_dwPercent);
    PumpAllMessages();
    return AbortedCallback(p_pUserData);
}

win::BOOL QVNero::AbortedCallback(void* p_pUserData) {
    const QVNero* l_pNero = static_cast<const QVNero*>(p_pUserData);
    // The pointer is loaded once into a local, so SetAbortFlag on another thread cannot turn it
    // null between the test and the use.
    const std::atomic<bool>* l_pAbort = l_pNero ? l_pNero->m_pAbort.load() : nullptr;
    if (!l_pAbort || !l_pAbort->load()) return win::FALSE;
    AppendNeroText(L"Canceled!\r\n");
    SetNeroError(L"Canceled!");
    return win::TRUE;
}

void QVNero::AddLogLineCallback(void* p_pUserData, win::NeroLogKind p_type, const char* p_pszText) {
    const std::wstring l_strLine = win::text::AnsiToWide(p_pszText ? p_pszText : "");
    AppendNeroText(l_strLine + L"\r\n");
    // Lines of every kind go into the progress text, but only a stop line is kept for Burn's error
    // text; a later one replaces an earlier one.
    if (p_type == win::NeroLogStop && p_pUserData)
        static_cast<QVNero*>(p_pUserData)->m_strStopLine = l_strLine;
}

void QVNero::SetPhaseCallback(void* p_pUserData, const char* p_pszText) {
    AppendNeroText(win::text::AnsiToWide(p_pszText ? p_pszText : "") + L"\r\n");
    PumpAllMessages();
}

win::NeroDialog QVNero::UserDialogCallback(void* p_pUserData, win::NeroDialog p_type,
                                           void* p_pData) {
    // Only a note is answered with OK. Every other question, including kinds not named here, gets
    // Exit, so nothing is agreed to on the user's behalf.
    switch (p_type) {
    case win::NeroDialogNote:
        AppendNeroText(win::text::AnsiToWide(p_pData ? static_cast<const char*>(p_pData) : "") +
                       L"\r\n");
        return win::NeroDialogOk;
    case win::NeroDialogWrittenRewritable:
        // The burn flow asks the user before it erases; the API never erases on its own.
    case win::NeroDialogWaitForDisc:
        // The burn flow checks the disc itself before it burns.
    default:
        return win::NeroDialogExit;
    }
}

void QVNero::PumpAllMessages() {
    nero::PumpAllMessages(g_pNeroWindow);
}

} // namespace burn
