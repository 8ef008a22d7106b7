#pragma once
// Brings the firmware of the machine's servo controller and its drives to the versions the
// machine requires. The controller's own Firmware.ini (on its FTP server, the components-file
// item "ELAU_FTP") names its controller and drive types and the firmware number each must run;
// the PC's store (ElauFirmwareStore.h) holds the firmware folders per type and version; the
// controller tells the versions running now over its query on port 5000 (ElauQuery.h).
//
//   QVElauFirmware l_firmware;
//   l_firmware.SetRegistryPool(QVRegistryPool::Instance());
//   l_firmware.Init();                  // required, available and running versions
//   if (l_firmware.GetErrorCode() == 0) l_firmware.Upload();
//   Report(l_firmware.GetErrorCode(), l_firmware.GetErrorString());
//
// The error code moves from 0 to the first failure of a run and stays there (Init starts a
// run). Nothing is thrown to the caller. The waits between attempts are on the machine clock;
// the query's time-out is a setting. User-interface thread only.

#include "components/firmware/ElauQuery.h"
#include "foundation/version/GVersionInfo.h"
#include "network/sockets/CBlockingSocket.h"

#include <cstdint>
#include <memory>
#include <string>

class QVNetworkAdapters;
class QVRegistryPool;
namespace Components {
class QVComponentFTP;
}

// The error codes and their texts (g_ElauErrorTexts).
enum ElauError : std::uint32_t {
    kElauNoError = 0,
    kElauNoFirmwareIni = 1,      // Firmware.ini was not fetched
    kElauInvalidFirmwareIni = 2, // a required number or a type name is missing or invalid
    kElauNoDrives = 3,
    kElauNoConnection = 4,     // no TCP connection to the controller for its own query
    kElauCdUpgradeNeeded = 5,  // the local store cannot serve the machine
    kElauNoFirmwareFolder = 6, // a chosen firmware folder is not a folder
    kElauNoFtp = 7,            // no FTP connection to the item "ELAU_FTP"
    kElauDriveNoReply = 8,     // reconnecting failed during the drive queries
    kElauControllerNoReply = 9,
    kElauUploadFailed = 10,
    kElauNetworkError = 11, // closing the TCP connection failed
    kElauOtherError = 12,
};
constexpr std::uint32_t kElauErrorCount = 13;
extern const wchar_t* const g_ElauErrorTexts[kElauErrorCount];

class QVElauFirmware {
public:
    static constexpr std::uint32_t kNotRead = 9999;
    static constexpr std::uint32_t kMaxDrives = 99;
    static constexpr std::uint32_t kDefaultPort = 5000;
    static constexpr std::uint32_t kDefaultMustExistFirmware = 12;
    static constexpr int kDefaultQueryTimeoutSeconds = 15;
    // Queries of one object before it counts as not answering.
    static constexpr int kQueryTries = 4;
    static constexpr std::uint16_t kFirstDriveObject = 0x8301;
    static constexpr std::uint16_t kLastDriveObject = 0x83FF;

    QVElauFirmware();
    // Closes every pooled FTP connection (g_FtpPool), disconnects, releases the adapters.
    virtual ~QVElauFirmware();
    QVElauFirmware(const QVElauFirmware&) = delete;
    QVElauFirmware& operator=(const QVElauFirmware&) = delete;

    // The pool handed to the network adapters (QVRegistryPool::Instance until set).
    void SetRegistryPool(QVRegistryPool& p_pool) { m_pPool = &p_pool; }
    // Each receive and send of a query waits at most this long.
    void SetQueryTimeout(int p_nSeconds) { m_nQueryTimeoutSeconds = p_nSeconds; }

    std::uint32_t GetErrorCode() const { return m_nError; }
    // The code's text; a code outside the table gives "Other Error - see logfile", logged as
    // "Unknown exception!".
    std::wstring GetErrorString() const;
    const std::wstring& GetStatus() const { return m_strStatus; }

    // Reads what is required (ReadFirmwareIni), what the store holds and what runs now; a
    // failure ends it with its error code.
    void Init();
    // Error 5 when the store must first come up to date from the CD; otherwise the
    // controller's firmware when it needs it, the drives' when they need it, and always the
    // drive firmware that must exist.
    void Upload();

    // Firmware.ini fetched from the controller into %TEMP% (five tries a second apart) and
    // parsed. Error 7: no FTP connection; error 1: not fetched.
    void ReadFirmwareIni();
    // Firmware.ini: the two type names (at most 19 characters each, letters, digits, "_" and
    // "-" only) and the firmware number of each, and the drive firmware that must always exist
    // (12 when missing). A type name of other characters, a number missing or not a plain
    // decimal number: error 2.
    void ParseFirmwareIni(const std::wstring& p_strFile);
    // The store's versions for the two required numbers, once both are known.
    void ReadAvailableFirmware();
    // The store folder for the type and number ("" when none).
    std::wstring FindLocalFirmwareFolder(const std::wstring& p_strType, std::uint32_t p_nNumber);
    // The version text of that folder ("" when none): V00_12_01_05 gives "00.12.01.05".
    std::wstring GetAvailableVersion(const std::wstring& p_strType, std::uint32_t p_nNumber);

    // A TCP connection to the controller at the address where the search finds the device
    // of "ELAU_FTP" (ADDR<n> of the components file). Logs "Connect failed: <address>".
    bool Connect();
    // Closes the connection; a failure to close is error 11.
    void Disconnect();
    // The 22-byte request, then the 43-byte reply read until whole or the time-out; a short or
    // over-long reply, a failed exchange or no connection give an invalid reply.
    ElauQueryReply SendQuery(std::uint16_t p_nObject, std::uint32_t p_nParam1,
                             std::uint32_t p_nParam2);
    // The controller's version (error 4: no connection; 9: no valid reply in four queries),
    // then the drives' from object 0x8301 on, skipping "virtual" and "disabled" ones, until an
    // invalid or empty reply or 99 drives (error 8: a reconnect failed, the drives not stored).
    void ReadCurrentFirmwareFromDrives();

    // The store must first be brought up to date from the CD: it has no folder for a
    // required number, or the controller or a drive runs a version above the store's for its
    // own number.
    bool CDUpgradeNeeded();
    bool ControllerUpgradeIsNeeded() const;
    // True for the first drive below the available version or of another number, and when
    // no drive was read.
    bool MCUpgradeIsNeeded() const;

    // Every file of the store folder of the type and number onto the controller, under its
    // path below the folder: nothing without such a folder, error 6 when it is no folder,
    // error 7 without an FTP connection, error 10 at the first file not replaced (the files
    // replaced before it logged).
    void FirmwareUpload(const std::wstring& p_strType, std::uint32_t p_nNumber);

    // The controller's object index by its type name without regard to case; 0 for another.
    static std::uint16_t ControllerObject(const std::wstring& p_strType);
    // A reply text as a version: every p_cDrop removed, cut before the first blank.
    static GVersionInfo VersionOfText(std::wstring p_strText, wchar_t p_cDrop);

    const std::wstring& GetControllerType() const { return m_strControllerType; }
    const std::wstring& GetDriveType() const { return m_strDriveType; }
    std::uint32_t GetControllerFirmware() const { return m_nControllerFirmware; }
    std::uint32_t GetDriveFirmware() const { return m_nDriveFirmware; }
    std::uint32_t GetMustExistFirmware() const { return m_nMustExistFirmware; }
    const GVersionInfo& GetCurrentControllerVersion() const { return m_currentControllerVersion; }
    const GVersionInfo& GetAvailableControllerVersion() const {
        return m_availableControllerVersion;
    }
    const GVersionInfo& GetAvailableDriveVersion() const { return m_availableDriveVersion; }
    // The drives read; 0 while none was read (also after a run that stopped early).
    std::uint32_t GetDriveCount() const;
    const GVersionInfo& GetDriveVersion(std::uint32_t p_nDrive) const;

protected:
    // Keeps the first failure of the run.
    void SetError(std::uint32_t p_nCode);
    void SetStatus(const std::wstring& p_strStatus);

private:
    // The remote file replaced by the local one without ever leaving it missing: uploaded
    // under a temporary name beside it, then renamed over it (the old one deleted just before
    // where the server renames only onto a free name). A controller with no room for both
    // (452 or 552 on the temporary) gets the old file deleted and the new one uploaded
    // directly, logged. False, with the temporary removed, when it was not replaced.
    bool ReplaceRemoteFile(Components::QVComponentFTP& p_ftp, const std::wstring& p_strLocal,
                           const std::wstring& p_strRemote);
    // Queries until a valid reply, reconnecting between tries; false, with p_nFailure set,
    // when a reconnect failed.
    bool QueryWithRetries(std::uint16_t p_nObject, std::uint32_t p_nParam1, std::uint32_t p_nParam2,
                          std::uint32_t p_nFailure, ElauQueryReply& p_reply);

    GVersionInfo m_currentControllerVersion;
    GVersionInfo m_availableControllerVersion;
    GVersionInfo m_driveVersions[kMaxDrives];
    GVersionInfo m_availableDriveVersion;
    std::uint32_t m_nDriveFirmware = kNotRead;
    std::uint32_t m_nControllerFirmware = kNotRead;
    std::wstring m_strControllerType;
    std::wstring m_strDriveType;
    bool m_bConnected = false;
    std::uint32_t m_nError = kElauNoError;
    std::wstring m_strComputerIni;
    std::uint32_t m_nDriveCount = kNotRead;
    std::uint32_t m_nPort = kDefaultPort;
    std::uint32_t m_nMustExistFirmware = kDefaultMustExistFirmware;
    net::CBlockingSocket m_socket;
    QVRegistryPool* m_pPool;
    std::unique_ptr<QVNetworkAdapters> m_pAdapters;
    std::wstring m_strSection = L"ELAU_FIRMWARE";
    std::wstring m_strStatus;
    int m_nQueryTimeoutSeconds = kDefaultQueryTimeoutSeconds;
};
