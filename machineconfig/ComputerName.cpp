/*
 * Holds one name in m_strComputerName and moves it between an ini file, the registry places of
 * kPlaces and a default built from the machine numbers. The readers and MakeDefaultName fill that
 * member, and the two write methods send it out. The validity test stands in front of the registry
 * writes, not in the readers, so an invalid name can be held and even written to an ini file.
 * ApplyDefaultName runs the whole chain and has to compare names before it writes.
 */
#include "machineconfig/ComputerName.h"

#include "foundation/log/Log.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/IniValues.h"
#include "machineconfig/ErrorText.h"
#include "machineconfig/QVMachineNumbers.h"
#include "machineconfig/RebootRequired.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"
#include "win/machine/ComputerName.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <stdexcept>

namespace cfg {

namespace {

constexpr const wchar_t* kRoot = L"HKEY_LOCAL_MACHINE";
constexpr const wchar_t* kTcpipKey = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

struct Place {
    const wchar_t* pszKey;
    const wchar_t* pszValue;
    bool bNetBios; // takes the first 15 characters
};

// In the order they are written.
const Place kPlaces[] = {
    {win::machine::kComputerNameKey, L"ComputerName", true},
    {L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"DefaultDomainName", false},
    {L"SYSTEM\\CurrentControlSet\\Control\\WindowsEmbedded\\FBA\\0", L"ComputerName", false},
    {kTcpipKey, L"Hostname", false},
    {kTcpipKey, L"NV Hostname", false},
};

// A count beyond the end makes substr return the whole string, so names up to 15 characters come
// back unchanged, while one of 20 loses its last 5.
std::wstring NetBiosName(const std::wstring& p_strName) {
    return p_strName.substr(0, win::MAX_COMPUTERNAME_LENGTH);
}

// 0 or the Win32 code; the key is made with every missing key of its path.
win::DWORD WriteString(const Place& p_place, const std::wstring& p_strText) {
    CRegistry l_registry;
    // The chain stops at the first step that fails, so the error code is fetched before any later
    // registry call is made.
    if (l_registry.Connect(win::HKEY_LOCAL_MACHINE) &&
        l_registry.Create(p_place.pszKey, nullptr, win::REG_OPTION_NON_VOLATILE,
                          win::KEY_SET_VALUE | win::KEY_QUERY_VALUE) &&
        l_registry.SetStringValue(p_place.pszValue, p_strText))
        return win::ERROR_SUCCESS;
    return static_cast<win::DWORD>(l_registry.GetErrorCode());
}

// Compares plain ranges, so accented letters and the digits of other scripts are refused whatever
// the locale.
bool IsNameChar(wchar_t p_c) {
    return (p_c >= L'A' && p_c <= L'Z') || (p_c >= L'a' && p_c <= L'z') ||
           (p_c >= L'0' && p_c <= L'9') || p_c == L'-' || p_c == L'_';
}

} // namespace

// The pointer may be null; MakeDefaultName then works with an empty number.
ComputerName::ComputerName(const MachineConfig::QVMachineNumbers* p_pMachineNumbers)
    : MachineConfigComponentInterface(kName), m_pMachineNumbers(p_pMachineNumbers) {}

// "T-1024" passes; "1024" fails as digits only, and "T 1" fails for its blank.
bool ComputerName::IsValidComputerName(const std::wstring& p_strName) {
    if (p_strName.empty() || p_strName.size() > kMaxChars) return false;
    bool l_bOnlyDigits = true;
    for (wchar_t l_c : p_strName) {
        if (!IsNameChar(l_c)) return false;
        if (l_c < L'0' || l_c > L'9') l_bOnlyDigits = false;
    }
    return !l_bOnlyDigits;
}

bool ComputerName::WriteToComputerIni(const std::wstring& p_strPath) {
    if (win::WritePrivateProfileString(L"CD1_Setup", L"ComputerName", m_strComputerName.c_str(),
                                       p_strPath.c_str()))
        return true;
    QV_LOG_ERROR(L"Cannot write [CD1_Setup] ComputerName to " + p_strPath + L": " +
                 Win32ErrorText(win::GetLastError()));
    return false;
}

bool ComputerName::ReadFromComputerIni(const std::wstring& p_strPath) {
    // Windows matches section names without regard to case, so this is the section
    // WriteToComputerIni names CD1_Setup.
    m_strComputerName = ReadIniString(L"CD1_SETUP", L"ComputerName", p_strPath);
    // The default is set in memory only; the file keeps its empty or missing key.
    if (m_strComputerName.empty()) MakeDefaultName();
    return true;
}

bool ComputerName::WriteToSystem() {
    // Tested before the loop, so that a refused name cannot leave some places changed and others
    // not.
    if (!IsValidComputerName(m_strComputerName)) {
        QV_LOG_ERROR(L"Computer name \"" + m_strComputerName +
                     L"\" refused: 1 to 63 letters, digits, '-' and '_', not digits only; "
                     L"nothing written");
        return false;
    }
    bool l_bAll = true;
    for (const Place& l_place : kPlaces) {
        const std::wstring l_strText =
            l_place.bNetBios ? NetBiosName(m_strComputerName) : m_strComputerName;
        if (win::DWORD l_dw = WriteString(l_place, l_strText)) {
            QV_LOG_ERROR(L"Cannot write " + std::wstring(kRoot) + L"\\" + l_place.pszKey + L" " +
                         l_place.pszValue + L": " + Win32ErrorText(l_dw));
            l_bAll = false;
        }
    }
    return l_bAll;
}

bool ComputerName::ReadFromSystem() {
    // Cleared first, so that the name held before cannot pass for one read from the registry. The
    // place read is the shortened one: after a 20-character name was written, 15 characters come
    // back.
    m_strComputerName.clear();
    return RegReadString(kRoot, win::machine::kComputerNameKey, L"ComputerName", m_strComputerName);
}

void ComputerName::Copy(const MachineConfigComponentInterface& p_other) {
    MachineConfigComponentInterface::Copy(p_other);
    // The base call compares only the name strings; the cast proves the class before the member is
    // read.
    const auto* l_pOther = dynamic_cast<const ComputerName*>(&p_other);
    if (!l_pOther) {
        QV_LOG_ERROR(L"Different Types!");
        throw std::logic_error("Different Types!");
    }
    m_strComputerName = l_pOther->m_strComputerName;
}

// Index 0 is machine 1. Number "1234" with type "5" gives "T-M5-1234"; number "0" gives "T-0".
void ComputerName::MakeDefaultName() {
    const std::wstring l_strNumber =
        m_pMachineNumbers ? m_pMachineNumbers->GetMachineNumber(0) : std::wstring();
    // Without machine numbers the text is empty and reads as 0, so this branch is taken and the
    // pointer is not null where the type is fetched below.
    if (win::_wtol(l_strNumber.c_str()) < 1) {
        m_strComputerName = L"T-" + l_strNumber;
        return;
    }
    m_strComputerName = L"T-M" + m_pMachineNumbers->GetMachineType(0) + L"-" + l_strNumber;
}

bool ComputerName::ApplyDefaultName(const std::wstring& p_strIniPath) {
    MakeDefaultName();
    if (!IsValidComputerName(m_strComputerName)) return WriteToSystem(); // logs the refusal
    // A restart is due when the PC does not run under the new name yet, or its host name
    // (which keeps the characters beyond the NetBIOS name) is another.
    std::wstring l_strHostname;
    RegReadString(kRoot, kTcpipKey, L"Hostname", l_strHostname);
    // Must be worked out before WriteToSystem, which stores the new Hostname and would make the
    // second comparison match. That comparison is needed for names that differ only after
    // character 15, which look the same in the first. An empty host name differs from every valid
    // name and so counts as a rename.
    const bool l_bRenames =
        !win::text::EqualNoCase(NetBiosName(m_strComputerName), win::sys::ComputerName()) ||
        !win::text::EqualNoCase(m_strComputerName, l_strHostname);
    const bool l_bSystem = WriteToSystem();
    if (l_bRenames) g_bRebootRequired = true;
    // Both writes run before their results are joined, so a failed registry place does not keep
    // the name out of the ini file.
    const bool l_bIni = WriteToComputerIni(p_strIniPath);
    return l_bSystem && l_bIni;
}

} // namespace cfg
