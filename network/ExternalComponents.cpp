/*
 * Keeps the list of known external devices, each with a MAC, an address and a functionality, and
 * moves it between memory, the computer ini and the DHCP server file. Reading takes the ini's text
 * once, cuts numbered entries out of it up to the count, and on the system path fills missing
 * addresses from the DHCP file. Writing numbers the entries anew and, on the system path, also
 * passes complete pairs on as leases. m_entries is the state these steps share.
 */
#include "network/ExternalComponents.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniNames.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/ErrorText.h"
#include "network/DhcpServerFile.h"
#include "win/ini/IniFile.h"
#include "win/ini/IniReader.h"
#include "win/ini/PrivateProfile.h"

#include <algorithm>
#include <stdexcept>

namespace cfg {

namespace {

constexpr const wchar_t* kCountKey = L"Cnt";

// The ini string read's buffer of 260 characters.
constexpr size_t kMaxText = 259;

// Key(L"MacId", 3) gives "MacId3".
std::wstring Key(const wchar_t* p_pszName, int p_n) {
    return p_pszName + std::to_wstring(p_n);
}

// The file's text as the profile functions read it; empty when it cannot be read.
std::wstring IniText(const std::wstring& p_strPath) {
    std::wstring l_strText;
    // The load's result is not looked at: after a failure the text is expected to be empty, and
    // the entries then find no values.
    win::ini::LoadIniText(win::ini::ResolveIniPath(p_strPath.c_str()), l_strText);
    return l_strText;
}

} // namespace

ExternalComponents::ExternalComponents()
    : MachineConfigComponentInterface(L"ExternalComponents"), m_strSection(L"KnownMacIds"),
      m_strDhcpServerFile(GetDhcpServerFilePath()) {}

ExternalComponents::~ExternalComponents() = default;

// Brings Cnt into the range 0 to kMaxEntries, so the loops that use it stay bounded whatever the
// file says. A missing Cnt counts as 0.
int ExternalComponents::ReadCount(const std::wstring& p_strPath) const {
    // Signed, so that "-1" is no entry rather than four thousand million.
    const int l_nCount = static_cast<int>(
        win::GetPrivateProfileInt(m_strSection.c_str(), kCountKey, 0, p_strPath.c_str()));
    if (l_nCount < 0) {
        QV_LOG_ERROR(L"[KnownMacIds] Cnt=" + std::to_wstring(l_nCount) + L" of " + p_strPath +
                     L": no entry read");
        return 0;
    }
    if (l_nCount > kMaxEntries) {
        QV_LOG_ERROR(L"[KnownMacIds] Cnt=" + std::to_wstring(l_nCount) + L" of " + p_strPath +
                     L": only the first " + std::to_wstring(kMaxEntries) + L" entries read");
        return kMaxEntries;
    }
    return l_nCount;
}

// Index 0 reads MacId1, IpAddress1 and Functionality1. Missing keys do not drop the entry, so
// positions in the list keep matching the numbers in the file.
ExternalComponents::ComponentEntry
ExternalComponents::EntryOfText(int p_nIndex, const std::wstring& p_strText) const {
    ComponentEntry l_entry;
    const int l_n = p_nIndex + 1;
    auto l_read = [&](const wchar_t* p_pszName, std::wstring& p_strValue) {
        const std::wstring l_strKey = Key(p_pszName, l_n);
        // As the ini string read of 260 characters takes it.
        if (win::ini::FindIniValue(p_strText, m_strSection, l_strKey, p_strValue))
            p_strValue.resize(std::min<size_t>(p_strValue.size(), kMaxText));
        QV_LOG_NAMED_VALUE(3, l_strKey.c_str(), p_strValue);
    };
    l_read(L"MacId", l_entry.strMacAddress);
    l_read(L"IpAddress", l_entry.strIpAddress);
    l_read(L"Functionality", l_entry.strFunctionality);
    return l_entry;
}

// Loads the file anew for one entry. It neither changes m_entries nor compares the index with Cnt.
ExternalComponents::ComponentEntry
ExternalComponents::ReadCurrentFromComputerIni(int p_nIndex, const std::wstring& p_strPath) const {
    return EntryOfText(p_nIndex, IniText(p_strPath));
}

// Replaces the list and answers true even when no entry was found, so the result does not tell
// whether the file was there.
bool ExternalComponents::ReadFromComputerIni(const std::wstring& p_strPath) {
    m_entries.clear();
    // One read of the file for all entries: a count of 255 would read it 765 times.
    const std::wstring l_strText = IniText(p_strPath);
    const int l_nCount = ReadCount(p_strPath);
    for (int l_i = 0; l_i < l_nCount; ++l_i) m_entries.push_back(EntryOfText(l_i, l_strText));
    return true;
}

bool ExternalComponents::ReadFromSystem() {
    const std::wstring l_strPath = GetComputerIniPath();
    m_entries.clear();
    const std::wstring l_strText = IniText(l_strPath);
    const int l_nCount = ReadCount(l_strPath);
    for (int l_i = 0; l_i < l_nCount; ++l_i) {
        ComponentEntry l_entry = EntryOfText(l_i, l_strText);
        // An address in the ini wins over the DHCP file. Without a MAC there is no section to look
        // in, so such an entry keeps its empty address.
        if (l_entry.strIpAddress.empty() && !l_entry.strMacAddress.empty())
            l_entry.strIpAddress = ReadDhcpAddress(m_strDhcpServerFile, l_entry.strMacAddress);
        m_entries.push_back(std::move(l_entry));
    }
    return true;
}

bool ExternalComponents::WriteToComputerIni(const std::wstring& p_strPath) {
    // All entries are checked before the file is touched, so one bad text refuses the whole write.
    // A line break inside a value would start a new line in the ini.
    for (const ComponentEntry& l_e : m_entries)
        if (!IsIniValueText(l_e.strMacAddress) || !IsIniValueText(l_e.strIpAddress) ||
            !IsIniValueText(l_e.strFunctionality)) {
            QV_LOG_ERROR(L"[KnownMacIds] not written to " + p_strPath + L": the entry of \"" +
                         l_e.strMacAddress + L"\" holds a line break or a NUL");
            return false;
        }
    const win::DWORD l_dw = win::ini::UpdateIni(
        win::ini::ResolveIniPath(p_strPath.c_str()), [&](win::ini::IniDocument& p_doc) {
            int l_n = 0;
            // Takes l_n by reference: the loop raises it before the three calls, so all keys of
            // one entry share a number and the first is 1.
            auto l_put = [&](const wchar_t* p_pszName, const std::wstring& p_strValue) {
                const std::wstring l_strKey = Key(p_pszName, l_n);
                QV_LOG_NAMED_VALUE(3, l_strKey.c_str(), p_strValue);
                p_doc.SetValue(m_strSection, l_strKey, p_strValue);
            };
            for (const ComponentEntry& l_e : m_entries) {
                ++l_n;
                l_put(L"MacId", l_e.strMacAddress);
                l_put(L"IpAddress", l_e.strIpAddress);
                l_put(L"Functionality", l_e.strFunctionality);
            }
            // The count comes from the same counter as the keys, so it matches what was just set.
            // Higher-numbered keys of a longer earlier list are not removed here; the list readers
            // stop at Cnt and pass them over.
            p_doc.SetValue(m_strSection, kCountKey, std::to_wstring(l_n));
            return true;
        });
    if (l_dw == 0) return true;
    QV_LOG_ERROR(L"Cannot write [KnownMacIds] to " + p_strPath + L": " + Win32ErrorText(l_dw));
    return false;
}

// Both results are taken before they are combined, so the DHCP file is written even when the ini
// write failed.
bool ExternalComponents::WriteToSystem() {
    const bool l_bIni = WriteToComputerIni(GetComputerIniPath());
    std::vector<DhcpLease> l_leases;
    for (const ComponentEntry& l_e : m_entries)
        if (!l_e.strMacAddress.empty() && !l_e.strIpAddress.empty())
            l_leases.push_back({l_e.strMacAddress, l_e.strIpAddress});
    const bool l_bDhcp = WriteDhcpLeases(m_strDhcpServerFile, l_leases);
    return l_bIni && l_bDhcp;
}

void ExternalComponents::Copy(const MachineConfigComponentInterface& p_other) {
    // The type is checked before anything is copied, so a wrong argument throws with this object
    // unchanged.
    const auto* l_pOther = dynamic_cast<const ExternalComponents*>(&p_other);
    if (!l_pOther) {
        QV_LOG_ERROR(L"Incompatible types!");
        throw std::logic_error("Incompatible types!");
    }
    MachineConfigComponentInterface::Copy(p_other);
    // Only the entries are taken over here; m_strSection and m_strDhcpServerFile keep this
    // object's own values.
    m_entries = l_pOther->m_entries;
}

} // namespace cfg
