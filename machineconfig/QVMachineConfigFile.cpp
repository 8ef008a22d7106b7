// The configuration's own files: reading a Computer.ini or Computer.txt, and writing the PC's
// Computer.ini, Computer.txt and Computer.dat.

#include "machineconfig/QVMachineConfig.h"

#include "components/QVComponentTouch.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "machineconfig/AddressOctets.h"
#include "machineconfig/ErrorText.h"
#include "machineconfig/IniKey.h"
#include "machineconfig/QVComputerDat.h"
#include "machineconfig/QVComputerTxt.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <algorithm>

namespace {

// Section shared by ReadComputerIni and WriteToComputerFile for DisplayFreq, DisplayMode and
// TouchType, so what one writes the other finds again.
const wchar_t* const kSetup = L"CD1_Setup";

enum class FileKind { kComputerIni, kComputerTxt, kOther };

// By the file name alone: a folder named "Computer.ini.old" says nothing of the file in it.
FileKind KindOf(const std::wstring& p_strPath) {
    // Upper case makes the search ignore case, and a match anywhere in the name counts:
    // "old_computer.ini.bak" is still a Computer.ini. A name holding both texts is taken as an
    // ini, which is tested first.
    const std::wstring l_strName = win::text::ToUpper(GetLastPathElement(p_strPath));
    if (l_strName.find(L"COMPUTER.INI") != std::wstring::npos) return FileKind::kComputerIni;
    if (l_strName.find(L"COMPUTER.TXT") != std::wstring::npos) return FileKind::kComputerTxt;
    return FileKind::kOther;
}

// The folder of p_strPath with its trailing separator; "" for a bare name.
std::wstring ParentOf(const std::wstring& p_strPath) {
    // Both separators count, and the + 1 keeps the one found: "D:\Info\Computer.txt" gives
    // "D:\Info\".
    const size_t l_nSlash = p_strPath.find_last_of(L"\\/");
    return l_nSlash == std::wstring::npos ? std::wstring() : p_strPath.substr(0, l_nSlash + 1);
}

// The visualisation's project file of a backup's Info\ or PLC\ Computer.txt: the project lies
// beside those folders. Empty for a Computer.txt in any other folder.
std::wstring ProjectFileOf(const std::wstring& p_strComputerTxt) {
    std::wstring l_strFolder = ParentOf(p_strComputerTxt);
    if (l_strFolder.empty()) return std::wstring();
    // Without this the trailing separator would be the last one found, and ParentOf below would
    // return the same folder again. "D:\B\Info\Computer.txt" becomes "D:\B\Info" here, its last
    // element is "Info", and the result is "D:\B\" plus kProjectFile.
    l_strFolder.pop_back();
    const std::wstring l_strName = GetLastPathElement(l_strFolder);
    if (!win::text::EqualNoCase(l_strName, L"INFO") && !win::text::EqualNoCase(l_strName, L"PLC"))
        return std::wstring();
    return ParentOf(l_strFolder) + QVMachineConfig::kProjectFile;
}

// The result is unsigned: a -1, whether default or value in the file, comes back as 4294967295, so
// a caller that expects negatives must cast it to int.
win::UINT ReadInt(const wchar_t* p_pszSection, const wchar_t* p_pszKey, int p_nDefault,
                  const std::wstring& p_strPath) {
    return win::GetPrivateProfileInt(p_pszSection, p_pszKey, p_nDefault, p_strPath.c_str());
}

// The quotes make an empty value, or one with blanks at its ends, visible in the log.
std::wstring Quoted(const std::wstring& p_str) {
    return L"\"" + p_str + L"\"";
}

} // namespace

// True means that the name was recognised and its reader ran, not that the file held every key;
// missing keys take the readers' defaults. After a false return m_bValid is false, while the other
// members still hold what an earlier read left.
bool QVMachineConfig::ReadFromComputerFile(const std::wstring& p_strPath) {
    QV_LOG_MESSAGE(0, L"Reading the configuration of " + p_strPath);
    const FileKind l_kind = KindOf(p_strPath);
    if (l_kind == FileKind::kOther) {
        m_bValid = false;
        QVErrorInternal(
            QV_LOG_POSITION() + L": neither a Computer.ini nor a Computer.txt: " + p_strPath, 0);
        return false;
    }
    m_MachineNumbers.SetIniFile(p_strPath);
    m_MachineNumbers.Read();
    // Each read lists what its own file has: one touch driver, no service pack of before, and
    // its own adapters (a Computer.txt's are counted on top of what the set had).
    m_InstalledComponents.clear();
    // Must be reset before the reader runs: AddTouchComponent only ever sets it to true, so a file
    // without a touch type would otherwise inherit the last one's.
    m_bTouchInstalled = false;
    m_NetworkAdapters.Clear();
    if (l_kind == FileKind::kComputerIni)
        ReadComputerIni(p_strPath);
    else
        ReadComputerTxt(p_strPath);
    const std::wstring l_strAddress = GetIpAddress(1);
    m_strAmsNetId = l_strAddress.empty() ? std::wstring() : l_strAddress + L".1.1";
    return true;
}

void QVMachineConfig::ReadComputerIni(const std::wstring& p_strPath) {
    m_HiddenProfiles.SetIniFile(p_strPath);
    m_HiddenProfiles.Read();
    m_ObjectFinderSuite.SetIniFile(p_strPath);
    m_ObjectFinderSuite.ReadMachineNumbers();
    m_bValid = true;
    m_NetworkAdapters.ScanComputerIni(p_strPath);

    wchar_t l_szAddress[kAddressBufferChars] = {};
    win::GetPrivateProfileString(L"CellController", L"Address", L"", l_szAddress,
                                 kAddressBufferChars, p_strPath.c_str());
    m_strCellControllerAddress = l_szAddress;
    // An empty address is accepted silently as not configured. An unusable one is logged but stays
    // in the member as read.
    if (!m_strCellControllerAddress.empty() &&
        !QVNetworkAdapters::IsUsableIpAddress(m_strCellControllerAddress))
        QV_LOG_ERROR(L"[CellController] Address " + Quoted(m_strCellControllerAddress) + L" of " +
                     p_strPath + L" is no address");

    m_Authentication.Read(p_strPath);
    m_LastLocalBackup.Read(p_strPath);
    m_nDisplayFrequency = ReadInt(kSetup, L"DisplayFreq", 0, p_strPath);
    // The cast turns the unsigned 4294967295 back into -1, the value for a missing key.
    m_nDisplayMode = static_cast<int>(ReadInt(kSetup, L"DisplayMode", -1, p_strPath));
    // Only a log entry: the number outside the range stays in m_nDisplayMode, and
    // WriteToComputerFile would write it back unchanged.
    if (m_nDisplayMode < -1 || m_nDisplayMode > 2)
        QV_LOG_ERROR(L"DisplayMode " + std::to_wstring(m_nDisplayMode) + L" of " + p_strPath +
                     L" is none of -1 to 2: the display is left as it is");
    m_nTouchType = ReadInt(kSetup, L"TouchType", 0, p_strPath);
    // 0 stands both for a missing key and for no touch type, so the software text is asked before
    // giving up. This has to be settled before AddTouchComponent, which works from m_nTouchType
    // alone.
    if (m_nTouchType == 0)
        m_nTouchType =
            static_cast<std::uint32_t>(QVComponentTouch::GetTouchTypeFromSoftwareTxt(p_strPath));
    AddTouchComponent();
    m_bExtCharSetsActive = ReadInt(L"CharSets", L"ExtCharSetsActive", 0, p_strPath) != 0;
    m_bUseZip = ReadInt(L"Quovane", L"UseZip", 0, p_strPath) != 0;
    for (const auto& l_entry : m_Components) l_entry.second->ReadFromComputerIni(p_strPath);
}

void QVMachineConfig::ReadComputerTxt(const std::wstring& p_strPath) {
    m_NetworkAdapters.ScanComputerTxt(p_strPath);
    // Fixed here, as this reader takes no frequency from the file; the ini reader takes it from
    // DisplayFreq.
    m_nDisplayFrequency = 60;
    // The panel of a PC without a project file is taken as 1280x1024.
    m_nDisplayMode = 2;
    const std::wstring l_strProject = ProjectFileOf(p_strPath);
    // With a project file the panel is decided by its Resolution: 1280 gives mode 2, and
    // everything else gives mode 1, including a missing key, which reads as 0.
    if (!l_strProject.empty() && IsFile(l_strProject))
        m_nDisplayMode = ReadInt(L"Project", L"Resolution", 0, l_strProject) == 1280 ? 2 : 1;
    m_nTouchType =
        static_cast<std::uint32_t>(QVComponentTouch::GetTouchTypeFromSoftwareTxt(p_strPath));
    AddTouchComponent();
    m_bValid = true;
}

void QVMachineConfig::AddTouchComponent() {
    if (m_nTouchType == 0) return;
    // The type is used as the component's item number, so one past the limit is not listed.
    // m_nTouchType itself keeps the value; m_bTouchInstalled stays false.
    if (m_nTouchType > kMaxTouchType) {
        QV_LOG_ERROR(L"TouchType " + std::to_wstring(m_nTouchType) +
                     L" is none of 1 to 9: no touch driver");
        return;
    }
    QVComponent l_touch;
    l_touch.SetType(kTouchComponent);
    l_touch.SetItemNo(m_nTouchType);
    m_InstalledComponents.push_back(l_touch);
    m_bTouchInstalled = true;
}

// A failure does not stop the writing: each step runs and the result tells whether all the checked
// ones succeeded. The write call therefore stands left of && l_bOk; the other way round, the first
// failure would skip every later write.
bool QVMachineConfig::WriteToComputerFile() {
    const std::wstring& l_strIni = g_strComputerIniPath;
    const std::wstring l_strTxt = ReadProgramIniValue(L"Computertxt", L"c:\\Computer.txt");
    // Made writable before anything writes it: the machine numbers keep the Computer.txt beside
    // the ini up to date too, which is mostly this very file.
    win::DWORD l_dwTxtAttributes = win::GetFileAttributes(l_strTxt.c_str());
    bool l_bOk = ClearReadOnly(l_strTxt, l_dwTxtAttributes);
    l_bOk = m_NetworkAdapters.WriteComputerIni(l_strIni) && l_bOk;
    l_bOk = WriteMachineNumbers(l_strIni) && l_bOk;
    // The authentication and the last local backup go to the path GetComputerIniPath returns, not
    // to l_strIni as the other keys do.
    const std::wstring l_strLocal = GetComputerIniPath();
    l_bOk = m_Authentication.Write(l_strLocal) && l_bOk;
    m_LastLocalBackup.Write(l_strLocal);
    l_bOk = cfg::WriteIniKey(kSetup, L"DisplayFreq",
                             std::to_wstring(static_cast<int>(m_nDisplayFrequency)), l_strIni) &&
            l_bOk;
    l_bOk = cfg::WriteIniKey(kSetup, L"DisplayMode", std::to_wstring(m_nDisplayMode), l_strIni) &&
            l_bOk;
    l_bOk = cfg::WriteIniKey(kSetup, L"TouchType", std::to_wstring(static_cast<int>(m_nTouchType)),
                             l_strIni) &&
            l_bOk;
    l_bOk = cfg::WriteIniKey(L"Quovane", L"UseZip", m_bUseZip ? L"1" : L"0", l_strIni) && l_bOk;
    for (const auto& l_entry : m_Components)
        l_bOk = l_entry.second->WriteToComputerIni(l_strIni) && l_bOk;
    // The attributes were taken before any write, so a Computer.txt that was absent then is not
    // created by this step. ClearReadOnly also sets the invalid value for a folder, which skips
    // the write.
    if (l_dwTxtAttributes != win::INVALID_FILE_ATTRIBUTES)
        l_bOk = WriteComputerTxt(l_strTxt, l_dwTxtAttributes) && l_bOk;
    // Last: its file error must not keep the other files from being written.
    WriteComputerDat();
    if (!l_bOk) QV_LOG_ERROR(L"The configuration was not written whole to " + l_strIni);
    return l_bOk;
}

// p_dwAttributes goes in as read and comes out without the read-only bit, so WriteComputerTxt does
// not put that bit back on the new file. A missing file counts as success, there being nothing to
// clear.
bool QVMachineConfig::ClearReadOnly(const std::wstring& p_strPath, win::DWORD& p_dwAttributes) {
    if (p_dwAttributes == win::INVALID_FILE_ATTRIBUTES) return true;
    if (p_dwAttributes & win::FILE_ATTRIBUTE_DIRECTORY) {
        QV_LOG_ERROR(p_strPath + L" is a folder: no Computer.txt written");
        p_dwAttributes = win::INVALID_FILE_ATTRIBUTES;
        return false;
    }
    if (!(p_dwAttributes & win::FILE_ATTRIBUTE_READONLY)) return true;
    p_dwAttributes &= ~win::FILE_ATTRIBUTE_READONLY;
    // A file whose only attribute was read-only leaves 0 after the mask; FILE_ATTRIBUTE_NORMAL is
    // the value that states "no attributes".
    if (win::SetFileAttributes(p_strPath.c_str(),
                               p_dwAttributes ? p_dwAttributes : win::FILE_ATTRIBUTE_NORMAL))
        return true;
    QV_LOG_ERROR(L"Cannot clear the read-only attribute of " + p_strPath + L": " +
                 cfg::Win32ErrorText(win::GetLastError()));
    return false;
}

bool QVMachineConfig::WriteComputerTxt(const std::wstring& p_strPath,
                                       win::DWORD p_dwAttributes) const {
    QVComputerTxt l_txt;
    // _wtoi gives 0 for an empty text or one that does not start with a number, so the station
    // number is then 0.
    l_txt.SetStationNumber(win::_wtoi(m_NetworkAdapters.GetTcpIp().c_str()));
    const int l_nCount = static_cast<int>(m_MachineNumbers.GetCount());
    l_txt.SetMachineCount(l_nCount);
    l_txt.SetNetworkCount(static_cast<int>(m_NetworkAdapters.GetNetworkCount()));
    // Places in the Computer.txt count from 1, the machine numbers from 0: place 1 takes entry 0.
    for (int l_nPlace = 1; l_nPlace <= l_nCount; ++l_nPlace) {
        l_txt.SetMachineType(l_nPlace, m_MachineNumbers.GetMachineType(l_nPlace - 1));
        l_txt.SetMachineNumber(l_nPlace, m_MachineNumbers.GetMachineNumber(l_nPlace - 1));
    }
    const win::DWORD l_dwError = l_txt.Write(p_strPath);
    if (l_dwError != 0) {
        QV_LOG_ERROR(L"Cannot write " + p_strPath + L": " + cfg::Win32ErrorText(l_dwError));
        return false;
    }
    // The new file takes the old one's other attributes (hidden, system, ...).
    if (p_dwAttributes & ~(win::FILE_ATTRIBUTE_NORMAL | win::FILE_ATTRIBUTE_ARCHIVE))
        win::SetFileAttributes(p_strPath.c_str(), p_dwAttributes);
    return true;
}

void QVMachineConfig::WriteComputerDat() const {
    QVComputerDat l_dat;
    const int l_nNumber = win::_wtoi(m_MachineNumbers.GetMachineNumber(0).c_str());
    // Clamped before the cast, since a negative number would turn into a huge unsigned one: -5
    // would become 4294967291.
    l_dat.SetMachineNumber(static_cast<std::uint32_t>(std::max(l_nNumber, 0)));
    // The file's address, not the member: a configuration of the running PC holds none, and the
    // cell controller keeps its address in the file.
    wchar_t l_szAddress[kAddressBufferChars] = {};
    win::GetPrivateProfileString(L"CellController", L"Address", L"", l_szAddress,
                                 kAddressBufferChars, g_strComputerIniPath.c_str());
    const std::wstring l_strAddress = l_szAddress;
    QVComputerDat::Address l_address{};
    if (QVNetworkAdapters::IsUsableIpAddress(l_strAddress)) {
        l_address = cfg::AddressOctets(l_strAddress);
    } else {
        QV_LOG_MESSAGE(0, L"[CellController] Address " + Quoted(l_strAddress) + L" of " +
                              g_strComputerIniPath + L" is no address: Computer.dat gets 0.0.0.0");
    }
    l_dat.SetCellControllerAddress(l_address);
    l_dat.Write();
}
