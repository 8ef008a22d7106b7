/*
 * Values of setup keys are exchanged in memory and then stored in a single file update. The pair
 * list travels as plain text: the read methods fill it, Copy hands it on, and WriteToComputerIni
 * stores it without looking inside. WriteToSystem is where it is parsed and acted on, using
 * ParsePairs, which lets through only plain names as keys. A marker stored in the same update
 * makes later runs return early.
 */
#include "network/NetworkAssignmentSwap.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/ErrorText.h"
#include "win/core/LastError.h"
#include "win/ini/IniFile.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <stdexcept>

namespace cfg {

namespace {

constexpr const wchar_t* kSection = L"Quovane";
constexpr const wchar_t* kValueKey = L"SwapComponents";
constexpr const wchar_t* kSwappedKey = L"Swapped";
constexpr const wchar_t* kSetupSection = L"CD1_Setup";

bool IsNameChar(wchar_t p_c) {
    return (p_c >= L'A' && p_c <= L'Z') || (p_c >= L'a' && p_c <= L'z') ||
           (p_c >= L'0' && p_c <= L'9') || p_c == L'_';
}

bool IsName(const std::wstring& p_str) {
    // An empty name is refused here, so "(,B)" is no pair; a blank disqualifies a name too, as in
    // "(A, B)".
    if (p_str.empty()) return false;
    for (wchar_t l_c : p_str)
        if (!IsNameChar(l_c)) return false;
    return true;
}

// A key of [CD1_Setup] as the swap sees it: read once, then changed in memory.
struct SwapKey {
    std::wstring strName;
    std::wstring strValue;
};

} // namespace

NetworkAssignmentSwap::NetworkAssignmentSwap()
    : MachineConfigComponentInterface(L"NetworkAssignmentSwap") {}

NetworkAssignmentSwap::~NetworkAssignmentSwap() = default;

bool NetworkAssignmentSwap::WriteToComputerIni(const std::wstring& p_strPath) {
    if (win::WritePrivateProfileString(kSection, kValueKey, m_strValue.c_str(), p_strPath.c_str()))
        return true;
    QV_LOG_ERROR(L"Cannot write [Quovane] SwapComponents to " + p_strPath + L": " +
                 Win32ErrorText(win::GetLastError()));
    return false;
}

bool NetworkAssignmentSwap::ReadFromComputerIni(const std::wstring& p_strPath) {
    wchar_t l_sz[255] = {};
    const win::DWORD l_n =
        win::GetPrivateProfileString(kSection, kValueKey, L"", l_sz, 255, p_strPath.c_str());
    // The returned count leaves out the terminator. A missing key gives an empty value, which
    // WriteToSystem takes as nothing to do, so it is no failure here.
    m_strValue.assign(l_sz, l_n);
    return true;
}

bool NetworkAssignmentSwap::ReadFromSystem() {
    return ReadFromComputerIni(GetComputerIniPath());
}

bool NetworkAssignmentSwap::WriteToSystem() {
    if (m_strValue.empty()) return true;
    const std::wstring l_strIni = GetComputerIniPath();
    // A missing marker reads as 0; any other number counts as swapped. Without this check a second
    // restore would exchange the values back.
    if (win::GetPrivateProfileInt(kSection, kSwappedKey, 0, l_strIni.c_str()) != 0) {
        QV_LOG_MESSAGE(3, l_strIni + L" is swapped already");
        return true;
    }
    const std::vector<KeyPair> l_pairs = ParsePairs(m_strValue);
    if (l_pairs.empty()) {
        QV_LOG_MESSAGE(0, L"No key pair to swap in \"" + m_strValue + L"\"");
        return true;
    }
    // The value goes into the file unchecked by the profile functions: a line break would make
    // lines of its own.
    if (m_strValue.find_first_of(L"\r\n") != std::wstring::npos) {
        QV_LOG_ERROR(L"SwapComponents holds a line break; nothing swapped");
        return false;
    }

    std::vector<SwapKey> l_keys;
    // Finds a key regardless of case or reads it from the file on first use. Sharing one entry per
    // key is what lets a later pair see an earlier exchange. It returns an index because push_back
    // may move the elements.
    auto l_key = [&](const std::wstring& p_strName) -> size_t {
        for (size_t l_i = 0; l_i < l_keys.size(); ++l_i)
            if (win::text::EqualNoCase(l_keys[l_i].strName, p_strName)) return l_i;
        l_keys.push_back({p_strName, ReadWholeIniString(kSetupSection, p_strName, l_strIni)});
        return l_keys.size() - 1;
    };
    std::vector<bool> l_changed;
    // With A=1, B=2, C=3, the pairs (A,B)(B,C) first give A=2, B=1 and then B=3, C=1, so the order
    // of the pairs matters.
    for (const KeyPair& l_pair : l_pairs) {
        const size_t l_nA = l_key(l_pair.first);
        // Only the first key is tested. An empty second key does take part: A=1 with B empty ends
        // as A empty and B=1.
        if (l_keys[l_nA].strValue.empty()) {
            QV_LOG_MESSAGE(3, l_pair.first + L" is empty: not swapped with " + l_pair.second);
            continue;
        }
        const size_t l_nB = l_key(l_pair.second);
        std::swap(l_keys[l_nA].strValue, l_keys[l_nB].strValue);
        // New elements start as false, so a key that was read but not exchanged is not written
        // back. The list can stay shorter than l_keys when the last pairs are skipped, hence the
        // write loop runs over its size.
        l_changed.resize(l_keys.size());
        l_changed[l_nA] = l_changed[l_nB] = true;
        QV_LOG_MESSAGE(3, L"Swapped " + l_pair.first + L" and " + l_pair.second);
    }

    // One write for all of it: a failure leaves the file unswapped and unmarked, and a swap is
    // never marked without having happened.
    const win::DWORD l_dw = win::ini::UpdateIni(
        win::ini::ResolveIniPath(l_strIni.c_str()), [&](win::ini::IniDocument& p_doc) {
            p_doc.SetValue(kSection, kValueKey, m_strValue);
            for (size_t l_i = 0; l_i < l_changed.size(); ++l_i)
                if (l_changed[l_i])
                    p_doc.SetValue(kSetupSection, l_keys[l_i].strName, l_keys[l_i].strValue);
            p_doc.SetValue(kSection, kSwappedKey, L"1");
            return true;
        });
    if (l_dw == 0) return true;
    QV_LOG_ERROR(L"Cannot swap the keys of " + l_strIni + L": " + Win32ErrorText(l_dw));
    return false;
}

void NetworkAssignmentSwap::Copy(const MachineConfigComponentInterface& p_other) {
    const auto* l_pOther = dynamic_cast<const NetworkAssignmentSwap*>(&p_other);
    // The type is tested before anything is assigned, so a mismatch leaves this object unchanged.
    if (!l_pOther) {
        QV_LOG_ERROR(L"Different Types!");
        throw std::logic_error("Different Types!");
    }
    m_strValue = l_pOther->m_strValue;
    MachineConfigComponentInterface::Copy(p_other);
}

std::vector<NetworkAssignmentSwap::KeyPair>
NetworkAssignmentSwap::ParsePairs(const std::wstring& p_strValue) {
    std::vector<KeyPair> l_pairs;
    size_t l_nAt = 0;
    // The end position itself is allowed and yields one last empty piece. For "(A,B)" the start
    // moves through 0, 1 and 5 to 6, where the loop ends.
    while (l_nAt <= p_strValue.size()) {
        // Both parentheses are mere separators and need not balance: "A,B)(C,D" also gives two
        // pairs.
        size_t l_nEnd = p_strValue.find_first_of(L"()", l_nAt);
        if (l_nEnd == std::wstring::npos) l_nEnd = p_strValue.size();
        const std::wstring l_strPiece = p_strValue.substr(l_nAt, l_nEnd - l_nAt);
        l_nAt = l_nEnd + 1;
        if (l_strPiece.empty()) continue;
        // The split is at the first comma; a second one stays in the second name and fails IsName,
        // so "A,B,C" is dropped.
        const size_t l_nComma = l_strPiece.find(L',');
        if (l_nComma != std::wstring::npos) {
            KeyPair l_pair(l_strPiece.substr(0, l_nComma), l_strPiece.substr(l_nComma + 1));
            if (IsName(l_pair.first) && IsName(l_pair.second)) {
                l_pairs.push_back(std::move(l_pair));
                continue;
            }
        }
        QV_LOG_MESSAGE(3, L"Not a key pair: \"" + l_strPiece + L"\"");
    }
    return l_pairs;
}

} // namespace cfg
