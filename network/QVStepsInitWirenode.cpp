/*
 * Sets up the component network in steps: it scans, gives unknown components a functionality and a
 * DHCP entry, and creates profiles. Run calls the steps in a fixed order, since the later ones
 * work on the component lists m_pSuite hands out after the scan. Walk passes each component of a
 * list to a lambda, which reads its texts through ReadText and calls Finish on it. The names of
 * profiles collect in m_ProfileNames over the whole run. Most trouble with a single component is
 * logged and the run goes on with the next.
 */
#include "network/QVStepsInitWirenode.h"

#include "foundation/error/Unattended.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniNames.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/TextMatch.h"
#include "machineconfig/ErrorText.h"
#include "network/DhcpServerFile.h"
#include "network/FunctionalityPrompt.h"
#include "network/wirenode/Wirenode.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Numbers.h"
#include "win/time/Clock.h"

namespace cfg {

namespace {

constexpr win::DWORD kScanPollMs = 500;
// Room for a path-long profile name: a shorter buffer cut names, and the cut keys then
// matched no profile.
constexpr unsigned kTextChars = 260;
// A component at this address gets no DHCP entry, see ConfigureDhcpServer.
constexpr const wchar_t* kUnroutedAddress = L"172.16.17.1";

using Getter = bool (idll::NetworkComponentInterface::*)(wchar_t*, unsigned);

// A text of the component; empty, logged, when it did not fit.
std::wstring ReadText(idll::NetworkComponentInterface& p_component, Getter p_get,
                      const wchar_t* p_pszWhat) {
    // The size is passed in bytes, 520 for 260 characters of Windows' two-byte wchar_t. A text
    // that does not fit is dropped whole, as a cut profile name would be taken for another one.
    wchar_t l_sz[kTextChars] = {};
    if ((p_component.*p_get)(l_sz, sizeof l_sz)) return l_sz;
    QV_LOG_ERROR(std::wstring(p_pszWhat) + L" longer than " + std::to_wstring(kTextChars - 1) +
                 L" characters: not used");
    return std::wstring();
}

std::wstring CurrentAddress(idll::NetworkComponentInterface& p_c) {
    return ReadText(p_c, &idll::NetworkComponentInterface::GetCurrentAddress, L"Current address");
}
std::wstring ProfileName(idll::NetworkComponentInterface& p_c) {
    return ReadText(p_c, &idll::NetworkComponentInterface::GetProfileName, L"Profile name");
}
std::wstring MacText(idll::NetworkComponentInterface& p_c) {
    return ReadText(p_c, &idll::NetworkComponentInterface::GetMacAddressText, L"MAC text");
}

// Read afresh from the file at each call, so that a value from before CreateProfile and one from
// after it can be compared. A missing file or key counts as 0.
int CntEntries() {
    return static_cast<int>(
        win::GetPrivateProfileInt(L"Quovane", L"CntEntries", 0, GetQvnIniPath().c_str()));
}

// One round per component, in the library's way: only the component's Finish, which the round
// calls, moves the list on.
template <typename Round>
void Walk(const std::shared_ptr<idll::NetworkComponentList>& p_pList, Round p_round) {
    // A list the suite did not set counts as empty.
    if (!p_pList) return;
    for (p_pList->First(); !p_pList->IsDone();) {
        const QVStepsInitWirenode::Component l_pComponent = p_pList->GetCurrent();
        if (!l_pComponent) {
            QV_LOG_ERROR(L"A list that is not done has no current component");
            // With no component there is nothing to call Finish on, so the loop would never end.
            return;
        }
        p_round(l_pComponent);
    }
}

} // namespace

QVStepsInitWirenode::QVStepsInitWirenode() : m_pSuite(idll::NetworkComponentSuiteObject()) {
    SetStepListText(L"Scanning component network;Assigning functionalities;Rescanning component "
                    L"network;Generating profiles");
    // Has to equal the number of names in the text above, and the numbers Run sets refer to their
    // places in it. "Rescanning component network" keeps place 3, so the profiles stay step 4.
    SetStepCount(4);
}

QVStepsInitWirenode::~QVStepsInitWirenode() = default;

void QVStepsInitWirenode::Run() {
    SetRunning(true);
    // A second run would otherwise add its names to those of the first.
    m_ProfileNames.clear();
    SetCurrentStep(1);
    // Returns at the time limit as well, so the following steps also run after a scan that did not
    // end.
    Scan();
    SetCurrentStep(2);
    ConfigureDhcpComponents();
    // The rescan of the step list is not run.
    SetCurrentStep(4);
    GenerateQvnProfiles();
    // Set whatever the steps met: their failures go to the log and do not stop the run.
    SetFinished(true);
}

void QVStepsInitWirenode::Scan() {
    SetName(L"Scanning component network");
    SetStatusText(L"");
    m_pSuite->StartScan();
    const win::ULONGLONG l_nStart = win::GetTickCount64();
    while (m_pSuite->IsScanning()) {
        // Checked once per poll, so the wait may pass the limit by about one poll. The scan is not
        // stopped here, only no longer waited for.
        if (win::GetTickCount64() - l_nStart >= m_nScanLimitMs) {
            QV_LOG_ERROR(L"The scan of the component network has not ended after " +
                         std::to_wstring(m_nScanLimitMs / 1000) +
                         L" s: going on with what it found");
            return;
        }
        // The loop holds this thread for the whole scan; without the pump its windows would
        // neither repaint nor react.
        PumpMessages();
        win::Sleep(kScanPollMs);
        SetStatusText(GetStatusText() + L".");
    }
}

void QVStepsInitWirenode::ConfigureDhcpComponents() {
    SetName(L"Assigning functionalities");
    SetStatusText(L"");
    // The unknown components come first, so that a functionality chosen for one is already set
    // when the pass over all components writes DHCP entries and profiles.
    std::shared_ptr<idll::NetworkComponentList> l_pUnknown;
    m_pSuite->GetUnknownComponents(l_pUnknown);
    Walk(l_pUnknown, [this](const Component& p_p) {
        AssignFunctionality(p_p);
        WriteTmpAddress(p_p);
        // Read only after AssignFunctionality, so the name is the one the component has with its
        // functionality. Without a name no profile is created, and the component is just finished.
        const std::wstring l_strName = ProfileName(*p_p);
        if (!l_strName.empty()) {
            QV_LOG_MESSAGE(7, L"Exchanged Component");
            p_p->CreateProfile();
            m_ProfileNames.push_back(l_strName);
        }
        // Stays outside the condition: a nameless component that is not finished would come up
        // again in every round.
        p_p->Finish();
    });

    std::shared_ptr<idll::NetworkComponentList> l_pAll;
    m_pSuite->GetAllComponents(l_pAll);
    Walk(l_pAll, [this](const Component& p_p) {
        ConfigureDhcpServer(p_p);
        WriteTmpAddress(p_p);
        // The count tells whether CreateProfile added an entry: 4 before and 5 after is a new one,
        // whose name is noted; 4 and 4 is none, and no name is noted in this pass.
        const int l_nBefore = CntEntries();
        p_p->CreateProfile();
        if (CntEntries() > l_nBefore) {
            const std::wstring l_strName = ProfileName(*p_p);
            if (!l_strName.empty()) m_ProfileNames.push_back(l_strName);
        }
        p_p->Finish();
    });
}

// Asks the user what an unknown component is. Each early return leaves the component as it was,
// without functionality and without DHCP entry from here; the caller still goes on with its
// temporary address and Finish.
void QVStepsInitWirenode::AssignFunctionality(const Component& p_pComponent) {
    const std::wstring l_strCurrentAddress = CurrentAddress(*p_pComponent);
    const std::wstring l_strProfileName = ProfileName(*p_pComponent);
    QV_LOG_VALUE(3, l_strCurrentAddress);
    QV_LOG_VALUE(3, l_strProfileName);

    const Wirenode::MacId l_mac = p_pComponent->GetMacId();
    // The DHCP entry is written for the MAC, and one of six zero bytes tells no device from
    // another.
    bool l_bAllZero = true;
    for (unsigned l_i = 0; l_i < 6; ++l_i)
        if (l_mac.GetByte(l_i) != 0) l_bAllZero = false;
    if (l_bAllZero) {
        QV_LOG_ERROR(L"All Bytes Zero");
        return;
    }

    const std::wstring l_strMac = MacText(*p_pComponent);
    // Nobody answers a dialog of an unattended restore: it would hold the run for good.
    if (g_bUnattended) {
        QV_LOG_ERROR(L"Unattended: the functionality of " + l_strMac + L" at " +
                     l_strCurrentAddress + L" is not asked; it stays unknown");
        return;
    }
    const FunctionalityPrompt l_prompt = GetFunctionalityPrompt();
    if (!l_prompt) {
        QV_LOG_ERROR(L"No functionality dialog: " + l_strMac + L" stays unknown");
        return;
    }
    // No value means the dialog was cancelled, which is not the same as an empty text; both end
    // without a change, but are logged apart.
    const std::optional<std::wstring> l_strChosen = l_prompt(
        l_strMac, ReadText(*p_pComponent, &idll::NetworkComponentInterface::GetManufacturer,
                           L"Manufacturer"));
    if (!l_strChosen) {
        QV_LOG_MESSAGE(3, L"Cancelled: " + l_strMac + L" stays unknown");
        return;
    }
    // An empty functionality would take nothing back and still write a DHCP entry.
    if (l_strChosen->empty()) {
        QV_LOG_MESSAGE(3, L"No functionality chosen for " + l_strMac + L": taken as Cancel");
        return;
    }
    // Has to come first: ConfigureDhcpServer reads the profile name and the regular address from
    // the component again and should see them with the functionality set.
    p_pComponent->SetFunctionality(*l_strChosen);
    ConfigureDhcpServer(p_pComponent);
}

void QVStepsInitWirenode::ConfigureDhcpServer(const Component& p_pComponent) {
    const std::wstring l_strCurrentAddress = CurrentAddress(*p_pComponent);
    const std::wstring l_strProfileName = ProfileName(*p_pComponent);
    const std::wstring l_strNewDhcpAddress = ReadText(
        *p_pComponent, &idll::NetworkComponentInterface::GetRegularAddress, L"Regular address");
    // Tested before anything is logged or written, so such a component passes without a trace.
    if (l_strCurrentAddress == kUnroutedAddress) return;

    QV_LOG_MESSAGE(0, L"Configuring: " + l_strProfileName);
    const std::wstring l_strDhcpFile = GetDhcpServerFilePath();
    QV_LOG_VALUE(5, l_strNewDhcpAddress);
    // Without a regular address there is nothing to reserve for the MAC; the current address is
    // only logged and not used in its place.
    if (l_strNewDhcpAddress.empty()) {
        QV_LOG_ERROR(l_strProfileName + L"\r\nRegular IP Address is empty: " + l_strCurrentAddress);
        return;
    }
    // One pair: the MAC and the address the component shall get, not the one it has now. A
    // component can pass here twice in a run, from AssignFunctionality and from the pass over all
    // components.
    WriteDhcpLeases(l_strDhcpFile, {{MacText(*p_pComponent), l_strNewDhcpAddress}});
}

void QVStepsInitWirenode::WriteTmpAddress(const Component& p_pComponent) {
    const std::wstring l_strCurrentAddress = CurrentAddress(*p_pComponent);
    const std::wstring l_strProfileName = ProfileName(*p_pComponent);
    // The profile name becomes the key in the ini file, so a name that cannot be a key is logged
    // and skipped.
    if (!IsIniKeyName(l_strProfileName)) {
        QV_LOG_MESSAGE(3, L"No [TmpAddress] entry for \"" + l_strProfileName + L"\" at " +
                              l_strCurrentAddress);
        return;
    }
    const bool l_bTemporary = win::_wtoi(GetLastIpOctet(l_strCurrentAddress).c_str()) > 199;
    const std::wstring l_strIni = GetComputerIniPath();
    // For an address that is not temporary an empty value is written. It overwrites a temporary
    // address left from earlier and keeps the key; a null pointer would delete the key.
    if (!win::WritePrivateProfileString(L"TmpAddress", l_strProfileName.c_str(),
                                        l_bTemporary ? l_strCurrentAddress.c_str() : L"",
                                        l_strIni.c_str()))
        QV_LOG_ERROR(L"[TmpAddress] " + l_strProfileName + L" not written to " + l_strIni + L": " +
                     Win32ErrorText(win::GetLastError()));
}

void QVStepsInitWirenode::GenerateQvnProfiles() {
    SetName(L"Generating profiles");
    SetStatusText(L"");
    std::shared_ptr<idll::NetworkComponentList> l_pKnown;
    m_pSuite->GetProfileComponents(l_pKnown);
    Walk(l_pKnown, [this](const Component& p_p) {
        QV_LOG_MESSAGE(0, L"AddQvn:");
        p_p->CreateProfile();
        p_p->Finish();
        // Runs after Finish has moved the list on, so it has to use p_p, which Walk holds for the
        // round, and not the list's current component.
        WriteTmpAddress(p_p);
        const std::wstring l_strName = ProfileName(*p_p);
        if (l_strName.empty()) {
            QV_LOG_ERROR(L"A known device without profile name: no profile to name");
            // Leaves only this round. Finish has already been called, so the walk goes on with the
            // next component.
            return;
        }
        // Noted without the count check of ConfigureDhcpComponents, so a known device is listed
        // even when its profile existed before.
        m_ProfileNames.push_back(l_strName);
    });
}

} // namespace cfg
