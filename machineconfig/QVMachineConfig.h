#pragma once
// The configuration of one industrial PC: its machines, network adapters, display, touch
// driver, PLC runtime, installed components (touch driver, service pack, visualisation), its
// configuration components (computer name, external components, adapter-assignment swap), the
// cell-controller address, hidden profiles, authentication, the record of the last local backup
// and the text of its security settings.
//
// A configuration is made for one run or one dialog and filled one way: from a Computer.ini or
// Computer.txt (ReadFromComputerFile), from the running PC or from a backup folder. It is
// written back to the PC's own files with WriteToComputerFile.
//
//   QVMachineConfig l_config;
//   if (!l_config.ReadFromComputerFile(L"D:\\Backup\\Info\\Computer.ini")) return;
//   l_config.GetMachineNumber(0), l_config.GetIpAddress(1), ...
//
// Computer.ini has two routes: g_strComputerIniPath (the program ini's) and GetComputerIniPath
// (COMPUTER_INI). They may name different files by design; each operation below names its
// route, and keys that have readers on one route (the adapters, the computer name) are only
// written there. A warning is logged once when the two differ.
//
// Not copyable: its computer-name component reads its own machine numbers. Used by one thread
// at a time; the process-wide flags are atomic.

#include "backup/info/QVHiddenProfiles.h"
#include "backup/info/QvnBackupInfoData.h"
#include "components/QVComponent.h"
#include "foundation/version/GVersionInfo.h"
#include "machineconfig/MachineConfigComponentInterface.h"
#include "machineconfig/QVAuthenticationSetting.h"
#include "machineconfig/QVMachineNumbers.h"
#include "machineconfig/QVObjectFinderSuite.h"
#include "machineconfig/QVTwinCatRegistry.h"
#include "machineconfig/RebootRequired.h"
#include "network/NetworkPlan.h"
#include "network/QVNetworkAdapters.h"
#include "win/core/Types.h"
#include "win/xml/CMarkup.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QVBackup;

namespace cfg {
class ComputerName;
}

// The mask of the last comparison of two configurations.
extern std::atomic<std::uint32_t> g_nCompareMask;

class QVMachineConfig {
public:
    using ComponentMap =
        std::map<std::wstring, std::shared_ptr<cfg::MachineConfigComponentInterface>>;

    // Component types of the components file the configuration keeps.
    static constexpr unsigned kTouchComponent = 1;
    static constexpr unsigned kServicepackComponent = 2;
    static constexpr unsigned kVisualisationComponent = 6;
    // Touch types 1 to this are touch-driver items; 0 is none.
    static constexpr std::uint32_t kMaxTouchType = 9;
    // [CellController] Address is read into a buffer of this many characters.
    static constexpr win::DWORD kAddressBufferChars = 50;
    // The network part put before a bare host number.
    static constexpr const wchar_t* kHostPrefix = L"150.150.98.";
    // The visualisation's project file, in place of Info\ or PLC\ and Computer.txt.
    static constexpr const wchar_t* kProjectFile = L"Visu\\Panoview\\Parameter\\Program.ini";
    static constexpr const wchar_t* kRuntimeModuleKey =
        L"SOFTWARE\\Tolvek & Co\\TzRuntimeModule\\GeneralData";
    static constexpr const wchar_t* kRuntimeModulePlcKey =
        L"SOFTWARE\\Tolvek & Co\\TzRuntimeModule\\PlcSetup";

    // Invalid, with the initial values; the PLC runtime is read from the registry. Makes the
    // three configuration components.
    QVMachineConfig();
    virtual ~QVMachineConfig();
    QVMachineConfig(const QVMachineConfig&) = delete;
    QVMachineConfig& operator=(const QVMachineConfig&) = delete;

    // Fills the configuration from a file whose name holds "Computer.ini" or "Computer.txt"
    // (without case; "Computer.ini.bak" is an ini). The installed components start afresh.
    // Another name: logged as an internal error, invalid and false, nothing else read. Missing
    // files and keys give the defaults; values out of range are kept as read, logged, and never
    // acted on (no touch component, no Computer.dat address).
    bool ReadFromComputerFile(const std::wstring& p_strPath);
    // Writes the configuration to the PC's files: adapters, machine numbers (and the Computer.txt
    // beside it), [CD1_Setup] DisplayFreq, DisplayMode, TouchType, [Quovane] UseZip and the
    // components to g_strComputerIniPath; authentication and last local backup to
    // GetComputerIniPath; the program ini's Computertxt file when it exists (read-only cleared);
    // c:\Computer.dat last, from machine number 1 and [CellController] Address of
    // g_strComputerIniPath. Every step runs; false, each failure logged, when any file step
    // failed. Computer.dat that cannot be written throws its win::CFileException after every
    // other file is written. A component that throws ends the operation.
    bool WriteToComputerFile();

    // The bits of the comparison mask (operator ==) and of the check mask (Check); bit 2 is
    // "the machine counts differ" in the one and "no machine" in the other.
    static constexpr std::uint32_t kMaskInvalid = 0x1;
    static constexpr std::uint32_t kMaskMachineCount = 0x2;
    static constexpr std::uint32_t kMaskNoAdapter = 0x4;
    static constexpr std::uint32_t kMaskAmsNetId = 0x8;
    static constexpr std::uint32_t kMaskObjectFinders = 0x10;
    static constexpr std::uint32_t kMaskMachineType = 0x20;
    static constexpr std::uint32_t kMaskMachineNumber = 0x40;
    static constexpr std::uint32_t kMaskAddress = 0x200;
    static constexpr std::uint32_t kMaskTypePlateData = 0x400;
    static constexpr std::uint32_t kMaskKomission = 0x800;

    // The configuration a backup folder carries: the PC's own Computer.ini name in the
    // program ini's InfoDir (default "Info\"), else computer.txt in PlcDir (default "Plc\")
    // or in the info folder's "PLC\"; its security settings (its Computer.xml, else the PC's
    // Default.xml with the passwords converted); then, when valid, its build and its service
    // pack, found as the backup's layout of that build places it. Invalid when the folder
    // holds neither file; the caller tests IsValid.
    void ReadFromBackup(const std::wstring& p_strBackupFolder);
    // The mask of the two against each other (the restore: this the PC, the other the
    // backup), kept in g_nCompareMask; true when it is 0. An invalid side gives bit 1 and the
    // other bits it differs in.
    bool operator==(const QVMachineConfig& p_other) const;
    bool operator!=(const QVMachineConfig& p_other) const { return !(*this == p_other); }
    static std::uint32_t GetCompareMask() { return g_nCompareMask; }
    // The check before a save: the configuration's completeness, its AmsNetId, the object
    // finders and, with a cell controller, the electronic type plate (up to 60 polls of
    // 1000 ms on the machine clock, pumping messages, ended when the exchange is over).
    std::uint32_t Check();
    // "Error Mask: <mask>\r\n" and one translated line per bit that has one; bit 16 gives the
    // object finders' report of the last Check.
    std::wstring GetErrorMaskText(std::uint32_t p_nMask) const;

    // Fills the configuration from the running PC, Computer.ini being GetComputerIniPath: the
    // machine numbers; the display mode of 640x480, 800x600 or 1280x1024 (another keeps the
    // mode) and the frequency; runtime module; AmsNetId text; visualisation; the touch driver
    // (the last item of the components file whose driver file and screen count fit); the live
    // adapters; the service pack; the security document (Computer.xml, else Default.xml with
    // its passwords scrambled in the file and in the document); UseZip; the components;
    // authentication and last local backup. The installed components start afresh. Valid
    // when machine data were found (RtsCount, else the program ini's Computertxt file; an
    // internal error logged otherwise) and a Default.xml to convert could be loaded. The
    // cell-controller address, character sets, hidden profiles and build are not touched.
    void ScanLocalSystem();
    // Applies the configuration to the PC: components, machine numbers, network settings,
    // [CellController] Address, authentication and last local backup, [MachineConfig]
    // DisplayFreq and DisplayMode (to GetComputerIniPath), the display mode, hidden profiles,
    // then WriteToComputerFile; raises the reboot flag. Every step runs; false, each failure
    // logged, when any failed. Not valid: false, nothing changed. Computer.dat's file error
    // throws, as from WriteToComputerFile.
    bool WriteToLocalSystem();
    // The live adapters into g_strComputerIniPath, then the configuration's adapters to the
    // live ones, the registry and that file; the AmsNetId from the function-1 address when
    // TwinCAT is installed and the address is one (logged otherwise). False when a write failed.
    bool WriteNetworkSettings();
    // Mode 0: 640x480x8 at 60 Hz; 1: 800x600x16, 2: 1280x1024x16 at the frequency; -1 leaves
    // the display, true. Tested first (CDS_TEST), then kept (CDS_UPDATEREGISTRY, CDS_GLOBAL).
    // Another mode, or one the panel refuses: logged, false, the display left as it is.
    bool SetDisplayMode(std::uint32_t p_nFrequency, int p_nMode);
    // "TWinCAT PLC (<build>)", "TWinCAT NC/PLC (<build>)"; empty without TwinCAT.
    std::wstring GetTwinCatText() const;

    // The address of the adapter that serves the function (the set's fallback without one).
    std::wstring GetIpAddress(cfg::AdapterFunction p_nFunction) const;
    // A bare host number gets kHostPrefix before it; the result must be a dotted quad of 0 to
    // 255 and the function must have an adapter, else false and nothing changes. Then the
    // adapter's address (also in its registry keys), the adapters into g_strComputerIniPath,
    // the PLC runtime's AmsNetId for function 1, the runtime module's AmsNetId text, and the
    // station number of the program ini's Computertxt file when it exists. The reboot flag is
    // raised by what was written. False, logged, when any of those writes failed.
    bool SetIpAddress(const std::wstring& p_strAddress, cfg::AdapterFunction p_nFunction);
    // The adapter's connection name, its description when that is empty.
    std::wstring GetNetworkName(cfg::AdapterFunction p_nFunction) const;
    // The PLC runtime's AmsNetId from the address (its four octets, then 1 and 1); raises the
    // reboot flag when written. False when it was not.
    bool SetAmsNetId(const std::wstring& p_strAddress);
    // Runtime module installed = its GeneralData string Language can be read (a step of the scan
    // of the running PC). Returns it.
    bool ScanRuntimeModule();

    // An index above 3 reads index 3.
    std::wstring GetMachineType(std::uint32_t p_nIndex) const;
    std::wstring GetMachineNumber(std::uint32_t p_nIndex) const;
    // The machine numbers' rules (QVMachineNumbers); an accepted text renews the computer name:
    // the default name, written to the registry and [CD1_Setup] ComputerName of
    // g_strComputerIniPath.
    bool SetMachineType(std::uint32_t p_nIndex, const std::wstring& p_strText);
    bool SetMachineNumber(std::uint32_t p_nIndex, const std::wstring& p_strText);
    // A count above 4 is refused.
    bool SetMachineCount(std::uint32_t p_nCount);
    const MachineConfig::QVMachineNumbers& GetMachineNumbers() const { return m_MachineNumbers; }
    // The machine numbers from or to the ini path (and the Computer.txt that goes with it).
    void ReadMachineNumbers(const std::wstring& p_strIniPath);
    bool WriteMachineNumbers(const std::wstring& p_strIniPath);

    bool IsValid() const { return m_bValid; }
    bool IsPreInstalled() const { return m_bPreInstalled; }
    bool HasServicepack() const { return m_bServicepackFound; }
    // Logged as "TouchType" at level 1.
    std::uint32_t GetTouchType() const;
    bool IsUseZip() const { return m_bUseZip; }
    bool IsSecurityActive() const { return m_bSecuritySettingsActive; }
    // [Quovane] Build of the backup read last; 0 otherwise.
    std::uint32_t GetBuild() const { return m_nBuild; }
    // [CD1_Setup] PreInstalled = "0" in g_strComputerIniPath when that file exists. False,
    // logged, when it exists and was not written.
    static bool ClearPreInstalled();

    // The version of the first installed service pack; 0.0.0.0 when there is none.
    GVersionInfo GetServicepackVersion() const;
    // The service pack of the folder (cfg::Servicepack): service pack found = it is valid; the
    // installed service pack becomes the folder's (type 2, item 1, its version "%u.%u.%u.%u"),
    // or none when it is not valid. The other installed components stay.
    void ScanServicepackFolder(const std::wstring& p_strFolder);
    // Installs one item of the components file (QVComponent::Install; a QVComponentSP for the
    // service pack) from p_strSource through p_copier, which must hold no other entries (they
    // would run along). A touch driver's item becomes the touch type and [CD1_Setup] TouchType
    // of g_strComputerIniPath only after a successful install. Raises the reboot flag when the
    // components ask for a restart. True when installed (and, for a touch driver, the key
    // written).
    bool InstallComponent(unsigned p_nType, unsigned p_nItem, const std::wstring& p_strSource,
                          QVBackup& p_copier);
    // Uninstalls the first installed component of the type; false when there is none.
    bool UninstallComponent(unsigned p_nType);

    // The files, ini entries and database values of the program ini's finder lists, moved or
    // rewritten from the source's machine numbers to this configuration's.
    void AdaptFileNames(const QVMachineConfig& p_source) const;
    void AdaptIniEntries(const QVMachineConfig& p_source) const;
    void AdaptDBaseEntries(const QVMachineConfig& p_source) const;

    // "VGA", "800x600", "1280x1024" for modes 0 to 2; empty for any other.
    std::wstring GetDisplayModeText() const;

    // What the configuration holds, for the dialogs, sequences and tools.
    int GetDisplayMode() const { return m_nDisplayMode; }
    std::uint32_t GetDisplayFrequency() const { return m_nDisplayFrequency; }
    bool IsTouchInstalled() const { return m_bTouchInstalled; }
    bool IsRuntimeModuleInstalled() const { return m_bRuntimeModuleInstalled; }
    bool IsExtCharSetsActive() const { return m_bExtCharSetsActive; }
    const std::wstring& GetAmsNetIdText() const { return m_strAmsNetId; }
    const std::wstring& GetCellControllerAddress() const { return m_strCellControllerAddress; }
    const std::wstring& GetBackupFolder() const { return m_strBackupFolder; }
    const QVHiddenProfiles& GetHiddenProfiles() const { return m_HiddenProfiles; }
    const QVAuthenticationSetting& GetAuthentication() const { return m_Authentication; }
    const qvn::QvnBackupInfoData& GetLastLocalBackup() const { return m_LastLocalBackup; }
    const QVTwinCatRegistry& GetTwinCat() const { return m_TwinCat; }
    const std::vector<QVComponent>& GetInstalledComponents() const { return m_InstalledComponents; }
    const ComponentMap& GetComponents() const { return m_Components; }
    const QVNetworkAdapters& GetNetworkAdapters() const { return m_NetworkAdapters; }
    QVNetworkAdapters& GetNetworkAdapters() { return m_NetworkAdapters; }
    const win::CMarkup& GetSecurityDocument() const { return m_SecurityDocument; }

    // The security settings (QVMachineConfigSecurity.cpp). The text of a settings file becomes
    // the security document, active when its root is SysMgmt with Active "1"; a text that is
    // no well-formed document leaves the document empty and the settings inactive.
    void SetSecurityDocument(const std::wstring& p_strText);
    // Applies the active settings to this PC: the document, its plain passwords scrambled first,
    // becomes g_strComputerXmlPath, then every section runs in its order whatever the ones before
    // gave, progress 10 to 80 % posted to the window (null: none); then [Settings] Security =
    // "Enabled" in the application profile. True with nothing done when the settings are
    // inactive or empty. False when the file could not be written (nothing applied, the profile
    // untouched) or a section failed (each named in the log). Called on one thread at a time.
    bool RestoreSecuritySettings(win::HWND p_hProgress = nullptr);
    // One section of g_strComputerXmlPath each: true when it was read and applied; a section
    // that cannot be read is logged with its message. A section with items raises the reboot
    // flag.
    static bool RestoreRegistrySettings();
    static bool RestoreIniSettings();
    static bool RestoreGroups();
    // Makes or updates the section's accounts in place (their SIDs kept); once every one was
    // applied, deletes the local accounts the section does not name, except the built-in ones
    // (by name and by RID) and the account the program runs as; a section without items
    // deletes nothing. The account "Autologon", when its item was applied, becomes the
    // automatic logon. False when an account failed or the logon could not be turned on.
    static bool RestoreUserData();
    static bool RestoreShares();
    static bool RestoreFileAccess();
    static bool RestorePrivileges();
    static bool RestoreRegistryAccess();
    // Posts WM_USER + 2 with the percent to the window, then dispatches the thread's waiting
    // messages and the window's; nothing for a null or destroyed window.
    static void ReportProgress(win::HWND p_hWnd, unsigned p_nPercent);

private:
    void ReadComputerIni(const std::wstring& p_strPath);
    void ReadComputerTxt(const std::wstring& p_strPath);
    // Steps of ScanLocalSystem.
    void ScanDisplay();
    void ScanTouchDriver();
    // A touch type from 1 to kMaxTouchType adds its touch component; any other is logged.
    void AddTouchComponent();
    // The default computer name into the registry and g_strComputerIniPath.
    void RenewComputerName();
    cfg::ComputerName& ComputerNameComponent();
    // The station number of the program ini's Computertxt file, when it exists, from the
    // address's last octet. False, logged, when it exists and was not written.
    bool WriteStationNumber(const std::wstring& p_strAddress) const;
    // Clears the read-only attribute of an existing file; p_dwAttributes (its attributes, or
    // INVALID_FILE_ATTRIBUTES when there is none) becomes those it keeps, INVALID for a folder.
    // False, logged, when it could not be cleared.
    static bool ClearReadOnly(const std::wstring& p_strPath, win::DWORD& p_dwAttributes);
    // The program ini's Computer.txt: station number, machines and network count, then the
    // file's other attributes again. False, logged, when it was not written.
    bool WriteComputerTxt(const std::wstring& p_strPath, win::DWORD p_dwAttributes) const;
    // c:\Computer.dat from machine number 1 and the cell-controller address of
    // g_strComputerIniPath. Throws win::CFileException.
    void WriteComputerDat() const;
    // The security document and its active flag from the XML file when it exists, else from
    // the PC's Default.xml, which gets its plain passwords converted and saved first (the
    // document is the converted text). False when Default.xml's root is SysMgmt and it could
    // not be loaded.
    bool ReadSecurityDocument(const std::wstring& p_strXmlPath);

    std::wstring m_strBackupFolder;
    bool m_bServicepackFound = false;
    bool m_bPreInstalled = false;
    std::wstring m_strAmsNetId;
    MachineConfig::QVMachineNumbers m_MachineNumbers;
    MachineConfig::QVObjectFinderSuite m_ObjectFinderSuite;
    QVNetworkAdapters m_NetworkAdapters;
    QVAuthenticationSetting m_Authentication;
    qvn::QvnBackupInfoData m_LastLocalBackup;
    QVTwinCatRegistry m_TwinCat;
    bool m_bTouchInstalled = false;
    std::uint32_t m_nTouchType = 0;
    std::uint32_t m_nDisplayFrequency = 60;
    int m_nDisplayMode = -1;
    bool m_bRuntimeModuleInstalled = false;
    bool m_bValid = false;
    std::uint32_t m_nBuild = 0;
    QVHiddenProfiles m_HiddenProfiles;
    std::wstring m_strCellControllerAddress;
    bool m_bExtCharSetsActive = false;
    std::vector<QVComponent> m_InstalledComponents;
    ComponentMap m_Components;
    bool m_bSecuritySettingsActive = false;
    bool m_bUseZip = false;
    win::CMarkup m_SecurityDocument;
};
