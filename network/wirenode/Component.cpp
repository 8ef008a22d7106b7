/*
 * Stands for one device found on the network and settles its functionality, profile and regular
 * address from what was assigned, what the device reported and what its MAC's entry says.
 * LearnDevice gathers the last two into a record, and Resolve combines all three afresh on each
 * call, so a new assignment or a successful Probe shows at once in CreateProfile and the getters.
 * The lists that handed the component out are held weakly and are told when it is finished.
 */
#include "network/wirenode/Component.h"

#include "foundation/settings/SettingsPaths.h"
#include "network/wirenode/ComponentList.h"
#include "network/wirenode/Log.h"
#include "network/wirenode/ProfileWriter.h"
#include "win/net/AddressMap.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cwctype>

namespace Wirenode::detail {

namespace {

// Twelve hex digits, with or without "-", ":" or "." between them.
bool MacBytes(const std::wstring& p_str, win::BYTE p_mac[6]) {
    std::wstring l_strDigits;
    for (wchar_t l_c : p_str) {
        if (l_c == L'-' || l_c == L':' || l_c == L'.') continue;
        // A thirteenth digit fails at once, as does a character that is neither a digit nor a
        // separator.
        if (!std::iswxdigit(l_c) || l_strDigits.size() == 12) return false;
        l_strDigits += l_c;
    }
    if (l_strDigits.size() != 12) return false;
    // Reached only with exactly twelve digits, so a failed parse leaves p_mac untouched. For
    // "00-1A-2B-3C-4D-5E", index 1 takes "1A" and stores 26.
    for (int l_i = 0; l_i < 6; ++l_i)
        p_mac[l_i] = static_cast<win::BYTE>(
            std::wcstoul(l_strDigits.substr(2 * l_i, 2).c_str(), nullptr, 16));
    return true;
}

} // namespace

KnownMacIds KnownMacIds::ReadLocal() {
    cfg::ExternalComponents l_components;
    l_components.ReadFromComputerIni(GetComputerIniPath());
    KnownMacIds l_known;
    l_known.m_entries = l_components.GetEntries();
    return l_known;
}

const cfg::ExternalComponents::ComponentEntry* KnownMacIds::Find(const win::BYTE p_mac[6]) const {
    // Bytes are compared, not text, so spelling and case do not matter. An entry whose MAC text
    // cannot be parsed is passed over and the search goes on.
    for (const auto& l_entry : m_entries) {
        win::BYTE l_mac[6];
        if (MacBytes(l_entry.strMacAddress, l_mac) && std::equal(l_mac, l_mac + 6, p_mac))
            return &l_entry;
    }
    return nullptr;
}

DeviceRecord LearnDevice(const win::net::Device& p_device, const KnownMacIds& p_known) {
    DeviceRecord l_r;
    std::copy(p_device.mac, p_device.mac + 6, l_r.mac);
    l_r.strMacText = p_device.strMac;
    l_r.strManufacturer = p_device.strManufacturer;
    l_r.strAddress = win::net::FormatIpv4(p_device.address);
    l_r.reported = p_device.role;
    // Without an entry both known fields stay empty, which Resolve takes as nothing known.
    if (const auto* l_pEntry = p_known.Find(p_device.mac)) {
        l_r.strKnownFunctionality = l_pEntry->strFunctionality;
        l_r.strKnownAddress = l_pEntry->strIpAddress;
    }
    return l_r;
}

bool CopyText(const std::wstring& p_strText, wchar_t* p_pBuffer, unsigned p_nBytes,
              const wchar_t* p_pszWhat) {
    // The size is in bytes but the room in characters: with a two-byte wchar_t, 9 bytes give room
    // for 4, that is three characters and the NUL. A null buffer counts as no room, and then
    // nothing is written, not even the NUL.
    const size_t l_nRoom = p_pBuffer ? p_nBytes / sizeof(wchar_t) : 0;
    if (l_nRoom == 0) {
        WIRENODE_LOG_ERROR(std::wstring(p_pszWhat) + L": no room in a buffer of " +
                           std::to_wstring(p_nBytes) + L" bytes");
        return false;
    }
    const size_t l_n = std::min(p_strText.size(), l_nRoom - 1);
    std::copy(p_strText.begin(), p_strText.begin() + static_cast<std::ptrdiff_t>(l_n), p_pBuffer);
    p_pBuffer[l_n] = L'\0';
    if (l_n == p_strText.size()) return true;
    WIRENODE_LOG_ERROR(std::wstring(p_pszWhat) + L" \"" + p_strText + L"\" cut to " +
                       std::to_wstring(l_n) + L" characters");
    return false;
}

ResolvedRole Component::Resolve() const {
    ResolvedRole l_role;
    const win::net::DeviceRole& l_reported = m_record.reported;
    // The assigned name wins over the reported one, and that over the MAC entry's; an empty text
    // counts as absent.
    l_role.strFunctionality = !m_strAssigned.empty() ? m_strAssigned
                              : !l_reported.strFunctionality.empty()
                                  ? l_reported.strFunctionality
                                  : m_record.strKnownFunctionality;
    // The DHCP server knows the address [KnownMacIds] gives a MAC, whatever its role.
    if (l_role.strFunctionality.empty()) {
        l_role.strRegularAddress = m_record.strKnownAddress;
        return l_role;
    }
    // What the device reports counts for its own role; for another one, machine.ini's.
    const bool l_bOwn =
        win::text::EqualNoCase(l_role.strFunctionality, l_reported.strFunctionality);
    // A functionality without a known role gives an empty template, so the picks below may come
    // out empty.
    const win::net::DeviceRole l_template =
        win::net::FunctionalityRole(l_role.strFunctionality).value_or(win::net::DeviceRole());
    auto l_pick = [&](const std::wstring& p_strOwn, const std::wstring& p_strTemplate) {
        // If a device reports role A with profile P but was assigned B, l_bOwn is false and P is
        // ignored in favour of B's template. For its own role, the template only fills what the
        // report left empty.
        return l_bOwn && !p_strOwn.empty() ? p_strOwn : p_strTemplate;
    };
    l_role.strProfile = l_pick(l_reported.strProfile, l_template.strProfile);
    // When neither source names a profile, the functionality's name serves, so a known
    // functionality always has a profile name.
    if (l_role.strProfile.empty()) l_role.strProfile = l_role.strFunctionality;
    l_role.strRegularAddress =
        !m_record.strKnownAddress.empty()
            ? m_record.strKnownAddress
            : l_pick(l_reported.strRegularAddress, l_template.strRegularAddress);
    // The keys come whole from one source; reported and template keys are never mixed.
    l_role.profileKeys =
        l_bOwn && !l_reported.profileKeys.empty() ? l_reported.profileKeys : l_template.profileKeys;
    return l_role;
}

bool Component::Probe() {
    win::net::Ipv4 l_address = 0;
    if (!win::net::ParseIpv4(m_record.strAddress, l_address)) {
        WIRENODE_LOG_ERROR(L"No address to probe: \"" + m_record.strAddress + L"\"");
        return false;
    }
    const auto l_device = win::net::QueryDevice(l_address);
    WIRENODE_LOG(5, L"Probe " + m_record.strAddress + (l_device ? L": answered" : L": no answer"));
    // No answer leaves the record as it was.
    if (!l_device) return false;
    // LearnDevice builds a whole new record, with an address formatted from the device's answer.
    // The text that was probed is kept and put back, so the caller's spelling survives. The
    // assigned functionality lies outside the record and is not lost.
    const std::wstring l_strAddress = m_record.strAddress;
    m_record = LearnDevice(*l_device, KnownMacIds::ReadLocal());
    m_record.strAddress = l_strAddress;
    return true;
}

Wirenode::MacId Component::GetMacId() {
    return Wirenode::MacId(m_record.mac);
}

void Component::SetAddress(const std::wstring& p_strAddress) {
    m_record.strAddress = p_strAddress;
}

bool Component::GetCurrentAddress(wchar_t* p_pBuffer, unsigned p_nBytes) {
    return CopyText(m_record.strAddress, p_pBuffer, p_nBytes, L"Current address");
}

bool Component::GetMacAddressText(wchar_t* p_pBuffer, unsigned p_nBytes) {
    return CopyText(m_record.strMacText, p_pBuffer, p_nBytes, L"MAC address");
}

bool Component::GetManufacturer(wchar_t* p_pBuffer, unsigned p_nBytes) {
    return CopyText(m_record.strManufacturer, p_pBuffer, p_nBytes, L"Manufacturer");
}

void Component::SetFunctionality(const std::wstring& p_strFunctionality) {
    m_strAssigned = p_strFunctionality;
    WIRENODE_LOG(3,
                 m_record.strMacText + L" has the functionality \"" + p_strFunctionality + L"\"");
}

bool Component::CreateProfile() {
    const ResolvedRole l_role = Resolve();
    if (l_role.strFunctionality.empty()) {
        WIRENODE_LOG_ERROR(L"No profile for " + m_record.strMacText +
                           L": its functionality is "
                           L"unknown");
        return false;
    }
    // "Type" goes first, ahead of the role's own keys.
    std::vector<std::pair<std::wstring, std::wstring>> l_keys{{L"Type", l_role.strFunctionality}};
    l_keys.insert(l_keys.end(), l_role.profileKeys.begin(), l_role.profileKeys.end());
    return AddProfile(GetQvnIniPath(), l_role.strProfile, l_keys);
}

bool Component::GetProfileName(wchar_t* p_pBuffer, unsigned p_nBytes) {
    // With an unknown functionality the profile is empty; given room, that is copied as an empty
    // text and counts as success.
    return CopyText(Resolve().strProfile, p_pBuffer, p_nBytes, L"Profile name");
}

bool Component::GetRegularAddress(wchar_t* p_pBuffer, unsigned p_nBytes) {
    return CopyText(Resolve().strRegularAddress, p_pBuffer, p_nBytes, L"Regular address");
}

void Component::HandedOutBy(const std::shared_ptr<ComponentList>& p_pList) {
    // A list that hands the component out again is entered only once, so Finish tells it once.
    // Entries whose list is gone lock to null and do not match a live one.
    for (const auto& l_wp : m_lists)
        if (l_wp.lock() == p_pList) return;
    m_lists.push_back(p_pList);
}

void Component::Finish() {
    WIRENODE_LOG(5, L"Finished " + m_record.strMacText);
    // The entries are moved out before the calls, so that a HandedOutBy reached from Finished adds
    // to the emptied member and not to the vector being walked. Each component must be handed out
    // again before a later Finish reaches a list.
    auto l_lists = std::move(m_lists);
    m_lists.clear();
    // The locked pointer keeps the list alive during its call; lists already destroyed are
    // skipped.
    for (const auto& l_wp : l_lists)
        if (auto l_pList = l_wp.lock()) l_pList->Finished(this);
}

} // namespace Wirenode::detail
