/*
 * Reads the required types and firmware numbers from an ini file, looks up the matching versions
 * in the local store and decides what has to be upgraded. The steps build on each other:
 * ParseFirmwareIni sets the types and numbers, ReadAvailableFirmware turns them into versions, and
 * the three checks compare these and the store with the versions running now, which must have been
 * read before. A value of kNotRead marks a number that is not known yet and stops the store
 * lookup. Failures along the way are gathered in one error code.
 */
#include "components/firmware/QVElauFirmware.h"

#include "components/QVFtpPool.h"
#include "components/firmware/ElauFirmwareStore.h"
#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "network/QVNetworkAdapters.h"
#include "win/ini/PrivateProfile.h"

#include <algorithm>
#include <cwchar>
#include <stdexcept>

// GetErrorString uses the error code as the index, so the order of the texts must follow
// ElauError: code 7 gives the FTP text. A new code needs its text here and a higher
// kElauErrorCount.
const wchar_t* const g_ElauErrorTexts[kElauErrorCount] = {
    L"No Error",
    L"No ELAU Firmware.ini found!",
    L"Firmware version info in Firmware.ini is invalid!",
    L"No drives found!",
    L"Unable to connect with ELAU drives!",
    L"Please upgrade installation with the CD delivered with the servo modules!",
    L"ELAU firmware folder doesn't exist!",
    L"No FTP object available to connect with ELAU!",
    L"MC4 doesn't reply!",
    L"ELAU controller doesn't reply!",
    L"Upload failed!",
    L"Network error!",
    L"Other Error - see logfile",
};

namespace {

// This section holds both kinds of entry: the two type names under fixed keys, and each type's
// firmware number under the type name itself as the key.
constexpr const wchar_t* kRequiredVersions = L"Required Versions";
// The buffer the type names are read into: at most 19 characters.
constexpr win::DWORD kTypeNameBuffer = 20;
// More digits than this is no firmware number (and could overflow).
constexpr size_t kMaxNumberDigits = 9;

// Missing and Invalid are kept apart because the number that must always exist may be left out,
// while a malformed one is an error.
enum class Number { Missing, Invalid, Read };

// A firmware number of the file: plain decimal digits. A number written as a word would read
// as 0 through GetPrivateProfileInt and pick firmware 0.
Number ReadNumber(const std::wstring& p_strSection, const std::wstring& p_strKey,
                  const std::wstring& p_strFile, std::uint32_t& p_nNumber) {
    const std::wstring l_strValue = ReadWholeIniString(p_strSection, p_strKey, p_strFile);
    if (l_strValue.empty()) return Number::Missing;
    // Checking each character also turns away signs, blanks and hexadecimal forms, which wcstoul
    // would partly accept. The largest value let through, 999999999, fits 32 bits.
    if (l_strValue.size() > kMaxNumberDigits ||
        !std::all_of(l_strValue.begin(), l_strValue.end(),
                     [](wchar_t p_c) { return p_c >= L'0' && p_c <= L'9'; }))
        return Number::Invalid;
    // The output is written only here, so a missing or invalid entry leaves the caller's preset
    // value in place.
    p_nNumber = static_cast<std::uint32_t>(std::wcstoul(l_strValue.c_str(), nullptr, 10));
    return Number::Read;
}

std::wstring ReadTypeName(const wchar_t* p_pszKey, const std::wstring& p_strFile) {
    wchar_t l_sz[kTypeNameBuffer] = {};
    // A longer name is cut to 19 characters plus the closing zero. A missing key gives "", which
    // ParseFirmwareIni then rejects as a type name.
    win::GetPrivateProfileString(kRequiredVersions, p_pszKey, L"", l_sz, kTypeNameBuffer,
                                 p_strFile.c_str());
    return l_sz;
}

} // namespace

QVElauFirmware::QVElauFirmware()
    : m_strComputerIni(GetComputerIniPath()), m_pPool(&QVRegistryPool::Instance()) {}

QVElauFirmware::~QVElauFirmware() {
    try {
        g_FtpPool.ClearAll();
    } catch (const std::exception&) {
        // Logged by the pool; a destructor throws nothing.
    }
    // Disconnect catches what closing the socket throws, so it can stand outside the try block.
    Disconnect();
    m_pAdapters.reset();
}

void QVElauFirmware::SetError(std::uint32_t p_nCode) {
    // Later failures are often consequences of the first, so they reach only the log: after error
    // 2, a call with 7 logs 7 and leaves m_nError at 2.
    if (m_nError == kElauNoError) m_nError = p_nCode;
    QV_LOG_NAMED_VALUE(1, L"m_nError", p_nCode);
}

void QVElauFirmware::SetStatus(const std::wstring& p_strStatus) {
    m_strStatus = p_strStatus;
    QV_LOG_MESSAGE(1, p_strStatus);
}

std::wstring QVElauFirmware::GetErrorString() const {
    if (m_nError < kElauErrorCount) return g_ElauErrorTexts[m_nError];
    QV_LOG_ERROR(L"Unknown exception!");
    return g_ElauErrorTexts[kElauOtherError];
}

void QVElauFirmware::ParseFirmwareIni(const std::wstring& p_strFile) {
    m_strControllerType = ReadTypeName(L"ControllerType", p_strFile);
    m_strDriveType = ReadTypeName(L"AxisControllerType", p_strFile);
    QV_LOG_VALUE(1, m_strControllerType);
    QV_LOG_VALUE(1, m_strDriveType);

    // An invalid number sets the error but does not end the parsing, so the log also shows what is
    // wrong with the other entries. Without a valid number the member keeps its value, 12 by
    // default.
    if (ReadNumber(m_strSection, L"ThisMC4VersionMustAlwaysExist", p_strFile,
                   m_nMustExistFirmware) == Number::Invalid) {
        QV_LOG_ERROR(L"ThisMC4VersionMustAlwaysExist is no firmware number");
        SetError(kElauInvalidFirmwareIni);
    }
    QV_LOG_VALUE(1, m_nMustExistFirmware);

    // The type names become ini keys below and folder names in the store, so they are checked
    // before either use. Returning here leaves both firmware numbers as they were.
    if (!elau::IsTypeName(m_strControllerType) || !elau::IsTypeName(m_strDriveType)) {
        QV_LOG_ERROR(L"A type name in Firmware.ini is empty or holds other characters than "
                     L"letters, digits, \"_\" and \"-\"");
        SetError(kElauInvalidFirmwareIni);
        return;
    }
    const auto l_readRequired = [&](const std::wstring& p_strType, std::uint32_t& p_nNumber) {
        // Starting from kNotRead overwrites a number left from an earlier parse when the entry is
        // missing or invalid. It also means that 9999 in the file counts as not read.
        std::uint32_t l_n = kNotRead;
        if (ReadNumber(kRequiredVersions, p_strType, p_strFile, l_n) == Number::Invalid)
            QV_LOG_ERROR(L"The firmware number of " + p_strType + L" is no number");
        p_nNumber = l_n;
    };
    l_readRequired(m_strControllerType, m_nControllerFirmware);
    l_readRequired(m_strDriveType, m_nDriveFirmware);
    QV_LOG_VALUE(1, m_nControllerFirmware);
    QV_LOG_VALUE(1, m_nDriveFirmware);
    // A missing number is not logged by the lambda, but it ends in the same error as an invalid
    // one.
    if (m_nControllerFirmware == kNotRead || m_nDriveFirmware == kNotRead)
        SetError(kElauInvalidFirmwareIni);
}

void QVElauFirmware::ReadAvailableFirmware() {
    if (m_strComputerIni.empty() || m_nControllerFirmware == kNotRead ||
        m_nDriveFirmware == kNotRead)
        return;
    m_availableControllerVersion = GetAvailableVersion(m_strControllerType, m_nControllerFirmware);
    m_availableDriveVersion = GetAvailableVersion(m_strDriveType, m_nDriveFirmware);
    QV_LOG_NAMED_VALUE(1, L"AvailableControllerVersion", m_availableControllerVersion.ToString());
    QV_LOG_NAMED_VALUE(1, L"AvailableMCVersion", m_availableDriveVersion.ToString());
}

std::wstring QVElauFirmware::FindLocalFirmwareFolder(const std::wstring& p_strType,
                                                     std::uint32_t p_nNumber) {
    return elau::FindFirmwareFolder(p_strType, p_nNumber);
}

std::wstring QVElauFirmware::GetAvailableVersion(const std::wstring& p_strType,
                                                 std::uint32_t p_nNumber) {
    // The number only selects the folder; the version returned comes from that folder's full name,
    // so firmware 12 can give 00.12.01.05.
    const std::wstring l_strFolder = FindLocalFirmwareFolder(p_strType, p_nNumber);
    if (l_strFolder.empty()) return std::wstring();
    return elau::FolderVersionText(l_strFolder, p_strType);
}

std::uint32_t QVElauFirmware::GetDriveCount() const {
    // 9999 until read: no drive, never 9999 places of the array.
    return m_nDriveCount > kMaxDrives ? 0 : m_nDriveCount;
}

const GVersionInfo& QVElauFirmware::GetDriveVersion(std::uint32_t p_nDrive) const {
    // The function returns a reference, so an index outside the drives read needs an object that
    // outlives the call.
    static const GVersionInfo s_none;
    return p_nDrive < GetDriveCount() ? m_driveVersions[p_nDrive] : s_none;
}

bool QVElauFirmware::CDUpgradeNeeded() {
    if (FindLocalFirmwareFolder(m_strControllerType, m_nControllerFirmware).empty()) {
        QV_LOG_ERROR(L"Unable to read controller firmware!");
        return true;
    }
    const GVersionInfo l_controllerStore(
        GetAvailableVersion(m_strControllerType, m_currentControllerVersion.GetPart(1)));
    if (m_currentControllerVersion > l_controllerStore) {
        QV_LOG_ERROR(L"Controller Version: " + m_currentControllerVersion.ToString() + L" > " +
                     l_controllerStore.ToString());
        return true;
    }
    if (FindLocalFirmwareFolder(m_strDriveType, m_nDriveFirmware).empty()) return true;

    // The loop goes on after a hit so that each drive newer than the store is logged.
    bool l_bNeeded = false;
    for (std::uint32_t l_i = 0; l_i < GetDriveCount(); ++l_i) {
        const GVersionInfo l_store(
            GetAvailableVersion(m_strDriveType, m_driveVersions[l_i].GetPart(1)));
        if (m_driveVersions[l_i] > l_store) {
            QV_LOG_ERROR(L"MC Version: " + m_driveVersions[l_i].ToString() + L" > " +
                         l_store.ToString());
            l_bNeeded = true;
        }
    }
    return l_bNeeded;
}

bool QVElauFirmware::ControllerUpgradeIsNeeded() const {
    const bool l_bNeeded =
        m_currentControllerVersion < m_availableControllerVersion ||
        m_currentControllerVersion.GetPart(1) != m_availableControllerVersion.GetPart(1);
    QV_LOG_NAMED_VALUE(1, L"ControllerUpgradeNeeded", l_bNeeded);
    return l_bNeeded;
}

bool QVElauFirmware::MCUpgradeIsNeeded() const {
    // With no drives this starts as true and the loop does not run; otherwise the loop stops at
    // the first drive that needs the upgrade.
    bool l_bUpgradeNeededMc = GetDriveCount() == 0;
    for (std::uint32_t l_i = 0; l_i < GetDriveCount() && !l_bUpgradeNeededMc; ++l_i)
        l_bUpgradeNeededMc = m_driveVersions[l_i] < m_availableDriveVersion ||
                             m_driveVersions[l_i].GetPart(1) != m_availableDriveVersion.GetPart(1);
    QV_LOG_VALUE(1, l_bUpgradeNeededMc);
    return l_bUpgradeNeededMc;
}
