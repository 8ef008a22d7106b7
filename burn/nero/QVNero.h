#pragma once
// The one Nero object of the process: the API's settings and callbacks, the opened device and
// the ISO track of what to burn. QVNeroCreator makes it on first use.

#include "burn/nero/QVNeroIsoTrack.h"
#include "win/burn/nero/NeroApi.h"
#include "win/core/Types.h"

#include <atomic>
#include <string>

namespace burn {

class QVNero {
public:
    // What NeroGetCDInfo says of the drive.
    enum class DiscState { NoDisc, Empty, Written };

    QVNero();
    virtual ~QVNero();
    QVNero(const QVNero&) = delete;
    QVNero& operator=(const QVNero&) = delete;

    // Binds and initialises the API and opens a device; true when a device is open.
    virtual bool Init();
    // Opens the first device that is not the API's image recorder and holds a disc (when
    // p_cDrive is set, only that drive's). Devices opened earlier are closed.
    void OpenDevice(wchar_t p_cDrive = 0);
    // The drive root of the opened device ("F:\"); empty when none is open.
    std::wstring GetDrivePath() const;
    wchar_t GetOpenedDrive() const { return m_cDrive; }

    DiscState GetDiscState();
    bool IsEmpty() { return GetDiscState() == DiscState::Empty; }
    bool IsRewritable();
    // Erases the rewritable disc, waiting for the worker; false with the reason in the error
    // text.
    bool EraseCDRW();
    // Burns the track; false with the reason in the error text.
    bool Burn();

    bool AddEntry(const std::wstring& p_strPath);
    void ClearTrack();
    bool HasEntries() const { return m_bHasEntries; }
    void SetTrackName(const std::wstring& p_strName) { m_isoTrack.SetName(p_strName); }
    QVNeroIsoTrack& GetTrack() { return m_isoTrack; }
    bool IsInited() const { return m_bInited; }
    // The flag the progress and aborted callbacks answer (a set flag aborts the API's
    // operation); none: nothing aborts. Set from the burning thread, read by the callbacks.
    void SetAbortFlag(const std::atomic<bool>* p_pAbort) { m_pAbort = p_pAbort; }

    void Close();

    // The callbacks the API calls with this object as user data.
    static win::BOOL IdleCallback(void* p_pUserData);
    static win::BOOL ProgressCallback(void* p_pUserData, win::DWORD p_dwPercent);
    static win::BOOL AbortedCallback(void* p_pUserData);
    static void AddLogLineCallback(void* p_pUserData, win::NeroLogKind p_type,
                                   const char* p_pszText);
    static void SetPhaseCallback(void* p_pUserData, const char* p_pszText);
    static win::NeroDialog UserDialogCallback(void* p_pUserData, win::NeroDialog p_type,
                                              void* p_pData);
    // Dispatches every pending message of the calling thread, then of the Nero window.
    static void PumpAllMessages();

    // The answer the Burn failure codes leave in the error text.
    static std::wstring BurnErrorText(int p_nCode);

private:
    void CloseDevice();
    static void EraseThread(QVNero* p_pNero, std::atomic<int>* p_pnResult);

    std::atomic<const std::atomic<bool>*> m_pAbort{nullptr};
    int m_nEraseMode = win::NeroEraseFull;
    QVNeroIsoTrack m_isoTrack;
    bool m_bHasEntries = false;
    win::NeroWriteDescription m_writeCD;
    win::NeroDeviceList* m_pndiDeviceInfos = nullptr;
    win::NeroProgress m_progress;
    win::NeroDeviceHandle m_hDevice = nullptr;
    wchar_t m_cDrive = 0; // the opened device's drive letter
    std::string m_strLanguageFile = "Nero.txt";
    std::string m_strSoftware = "Nero - Burning ROM";
    std::string m_strVendor = "ahead";
    std::string m_strNeroFilesPath = "NeroFiles";
    win::NeroSettings m_settings;
    bool m_bInited = false;
    bool m_bConnected = false;
    // The API's last error line of the running burn.
    std::wstring m_strStopLine;
};

} // namespace burn
