/*
 * Holds a small table of machine types and numbers in fixed arrays, of which the places below the
 * count are in use. Read empties the table, fills it from the ini and turns to the Computer.txt
 * when the ini status is anything but kStatusRead; Write puts the table into the ini and then the
 * machines into a Computer.txt it can read. Array places count from 0, ini keys and Computer.txt
 * entries from 1, so each crossing adds 1. The setters check their input, while the reading paths
 * store texts unchecked.
 */
#include "machineconfig/QVMachineNumbers.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "machineconfig/ErrorText.h"
#include "machineconfig/QVComputerTxt.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Numbers.h"

namespace MachineConfig {

namespace {

// ReadIniFile and Write share these names; changing one cuts the program off from values already
// stored under the old section.
constexpr const wchar_t* kSetupSection = L"CD1_Setup";
constexpr const wchar_t* kExtensionSection = L"MachineTypeExtensions";

// A count key read as the signed number it was written as ("-1" is not 4294967295), held to
// the places there are.
std::uint32_t ReadCount(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                        const std::wstring& p_strIni, std::uint32_t p_nMax) {
    // The call returns an unsigned value, and the cast back to int makes the sign test below
    // possible. A missing key gives the default 0.
    const int l_n =
        static_cast<int>(win::GetPrivateProfileInt(p_pszSection, p_pszKey, 0, p_strIni.c_str()));
    // Negative values must leave first: as unsigned, -1 would exceed the maximum and come out as 4
    // machines instead of none. With a maximum of 4, 7 becomes 4 and 3 stays 3.
    if (l_n < 0) return 0;
    return static_cast<std::uint32_t>(l_n) > p_nMax ? p_nMax : static_cast<std::uint32_t>(l_n);
}

// Needs a maximum of at least 1, since 0 - 1 would wrap. With a maximum of 4, index 2 stays 2 and
// index 9 becomes 3.
std::uint32_t Clamp(std::uint32_t p_nIndex, std::uint32_t p_nMax) {
    return p_nIndex < p_nMax ? p_nIndex : p_nMax - 1;
}

} // namespace

void QVMachineNumbers::Read() {
    // ReadIniFile can return early and fills only the places below the count, so without this step
    // texts of an earlier read would survive.
    Reset();
    ReadIniFile();
    if (m_nStatus != kStatusRead) ReadComputerTxt();
}

void QVMachineNumbers::ReadIniFile() {
    m_nStatus = kStatusRead;
    if (m_strIniPath.empty()) {
        m_nStatus = kStatusNoIniPath;
        return;
    }
    m_nMachineCount = ReadCount(kSetupSection, L"RtsCount", m_strIniPath, kMaxMachines);
    // Zero covers a missing key, a written 0 and a negative value alike, and it sends Read to the
    // Computer.txt.
    if (m_nMachineCount == 0) {
        m_nStatus = kStatusNoMachine;
        return;
    }
    for (std::uint32_t l_i = 0; l_i < m_nMachineCount; ++l_i) {
        const int l_nKey = static_cast<int>(l_i + 1);
        m_strMachineNumbers[l_i] =
            ReadIniString(kSetupSection, AppendIndex(L"MachineNumber", l_nKey), m_strIniPath);
        m_strMachineTypes[l_i] =
            ReadIniString(kSetupSection, AppendIndex(L"MachineType", l_nKey), m_strIniPath);
    }
    // Extensions have their own count, independent of the machines. Zero is no failure here: the
    // status stays kStatusRead.
    m_nExtensionCount =
        ReadCount(kExtensionSection, L"AdministratedMachines", m_strIniPath, kMaxExtensions);
    for (std::uint32_t l_i = 0; l_i < m_nExtensionCount; ++l_i) {
        const std::wstring l_strKey = AppendIndex(L"Extension", static_cast<int>(l_i + 1));
        m_strExtensions[l_i] = ReadIniString(kExtensionSection, l_strKey, m_strIniPath);
        QV_LOG_NAMED_VALUE(0, l_strKey.c_str(), m_strExtensions[l_i]);
    }
}

// Leaves the table as it was when there is no path or the file cannot be read. Extensions are not
// taken from this file, so after a fallback in Read their count is 0.
void QVMachineNumbers::ReadComputerTxt() {
    try {
        const std::wstring l_strPath = QVComputerTxt::PathFor(m_strIniPath);
        if (l_strPath.empty()) return;
        QVComputerTxt l_txt;
        if (!l_txt.Read(l_strPath)) return;
        m_nMachineCount = static_cast<std::uint32_t>(l_txt.GetCount());
        for (std::uint32_t l_i = 0; l_i < m_nMachineCount; ++l_i) {
            m_strMachineTypes[l_i] = l_txt.GetMachineType(static_cast<int>(l_i + 1));
            m_strMachineNumbers[l_i] = l_txt.GetMachineNumber(static_cast<int>(l_i + 1));
        }
    } catch (...) {
        QV_LOG_ERROR(L"Unknown exception!");
    }
}

bool QVMachineNumbers::Write() const {
    if (m_strIniPath.empty()) {
        QV_LOG_ERROR(L"Machine numbers not written: no ini file");
        return false;
    }
    bool l_bAll = true;
    // A failed key only clears the flag, and the return leaves just the lambda, so the remaining
    // keys are still tried.
    auto l_write = [&](const wchar_t* p_pszSection, const std::wstring& p_strKey,
                       const std::wstring& p_strValue) {
        if (win::WritePrivateProfileString(p_pszSection, p_strKey.c_str(), p_strValue.c_str(),
                                           m_strIniPath.c_str()))
            return;
        QV_LOG_ERROR(L"Cannot write [" + std::wstring(p_pszSection) + L"] " + p_strKey + L" to " +
                     m_strIniPath + L": " + cfg::Win32ErrorText(win::GetLastError()));
        l_bAll = false;
    };
    // Keys above the count are not removed. Going from 3 machines to 2 leaves MachineNumber3 in
    // the ini, where ReadIniFile no longer reaches it.
    l_write(kSetupSection, L"RtsCount", std::to_wstring(m_nMachineCount));
    for (std::uint32_t l_i = 0; l_i < m_nMachineCount; ++l_i) {
        const int l_nKey = static_cast<int>(l_i + 1);
        l_write(kSetupSection, AppendIndex(L"MachineType", l_nKey), m_strMachineTypes[l_i]);
        l_write(kSetupSection, AppendIndex(L"MachineNumber", l_nKey), m_strMachineNumbers[l_i]);
    }
    l_write(kExtensionSection, L"AdministratedMachines", std::to_wstring(m_nExtensionCount));
    for (std::uint32_t l_i = 0; l_i < m_nExtensionCount; ++l_i)
        l_write(kExtensionSection, AppendIndex(L"Extension", static_cast<int>(l_i + 1)),
                m_strExtensions[l_i]);

    const std::wstring l_strTxtPath = QVComputerTxt::PathFor(m_strIniPath);
    QVComputerTxt l_txt;
    // A Computer.txt that cannot be read is no failure; the result then rests on the ini keys
    // alone.
    if (l_strTxtPath.empty() || !l_txt.Read(l_strTxtPath)) return l_bAll;
    for (std::uint32_t l_i = 0; l_i < m_nMachineCount; ++l_i) {
        l_txt.SetMachineNumber(static_cast<int>(l_i + 1), m_strMachineNumbers[l_i]);
        l_txt.SetMachineType(static_cast<int>(l_i + 1), m_strMachineTypes[l_i]);
    }
    // Nonzero is an error code here, the reverse of the ini calls. By now the ini already holds
    // the new values, and they stay there if this fails.
    if (win::DWORD l_dw = l_txt.Write(l_strTxtPath)) {
        QV_LOG_ERROR(L"Cannot write " + l_strTxtPath + L": " + cfg::Win32ErrorText(l_dw));
        return false;
    }
    return l_bAll;
}

// At one place the type is tested before the number, but a number difference at place 0 wins over
// a type difference at place 1. Extensions, status and path play no part.
std::uint32_t QVMachineNumbers::Compare(const QVMachineNumbers& p_other) const {
    if (m_nMachineCount != p_other.m_nMachineCount) return kCountDiffers;
    for (std::uint32_t l_i = 0; l_i < m_nMachineCount && l_i < kMaxMachines; ++l_i) {
        if (m_strMachineTypes[l_i] != p_other.m_strMachineTypes[l_i]) return kTypeDiffers;
        if (m_strMachineNumbers[l_i] != p_other.m_strMachineNumbers[l_i]) return kNumberDiffers;
    }
    return kEqual;
}

// The index is held to the array, not to the count, so a place past the last machine can still be
// read.
std::wstring QVMachineNumbers::GetMachineNumber(std::uint32_t p_nIndex) const {
    return m_strMachineNumbers[Clamp(p_nIndex, kMaxMachines)];
}

std::wstring QVMachineNumbers::GetMachineType(std::uint32_t p_nIndex) const {
    return m_strMachineTypes[Clamp(p_nIndex, kMaxMachines)];
}

std::wstring QVMachineNumbers::GetExtension(std::uint32_t p_nIndex) const {
    return m_strExtensions[Clamp(p_nIndex, kMaxExtensions)];
}

// Only the first three characters are judged: "123-A" passes, "12" and "A123" fail.
bool QVMachineNumbers::IsValidMachineType(const std::wstring& p_strText) {
    if (p_strText.size() < 3) return false;
    for (size_t l_i = 0; l_i < 3; ++l_i)
        if (p_strText[l_i] < L'0' || p_strText[l_i] > L'9') return false;
    return true;
}

// _wtol reads leading digits and stops at the first other character. "12345" passes by its length
// and "AB_1", which reads as 0, by its underscore; "1234_5" reads as 1234 and fails with 6
// characters.
bool QVMachineNumbers::IsValidMachineNumber(const std::wstring& p_strText) {
    if (win::_wtol(p_strText.c_str()) != 0) return p_strText.size() == 4 || p_strText.size() == 5;
    return p_strText.find(L'_') != std::wstring::npos;
}

// Storing a text does not raise the count: a machine set at place 2 is written and compared only
// when the count is at least 3.
bool QVMachineNumbers::SetMachineType(std::uint32_t p_nIndex, const std::wstring& p_strText) {
    if (p_nIndex >= kMaxMachines || !IsValidMachineType(p_strText)) return false;
    m_strMachineTypes[p_nIndex] = p_strText;
    return true;
}

bool QVMachineNumbers::SetMachineNumber(std::uint32_t p_nIndex, const std::wstring& p_strText) {
    if (p_nIndex >= kMaxMachines || !IsValidMachineNumber(p_strText)) return false;
    m_strMachineNumbers[p_nIndex] = p_strText;
    return true;
}

bool QVMachineNumbers::SetCount(std::uint32_t p_nCount) {
    if (p_nCount > kMaxMachines) return false;
    // Texts above a lowered count stay in the arrays and are in use again once the count is
    // raised.
    m_nMachineCount = p_nCount;
    return true;
}

void QVMachineNumbers::Reset() {
    m_nStatus = kStatusRead;
    m_nMachineCount = 0;
    m_nExtensionCount = 0;
    // Every place is emptied, not just those below the count, because the getters can reach them
    // all.
    for (auto& l_str : m_strMachineNumbers) l_str.clear();
    for (auto& l_str : m_strMachineTypes) l_str.clear();
    for (auto& l_str : m_strExtensions) l_str.clear();
}

} // namespace MachineConfig
