/*
 * Finds the cell controller by way of a type plate, then asks it for a backup share or has it run
 * a script. Requests that open a piece of work run Discover() first, which sets the host and port
 * for the calls of the base class. A started script is followed by repeated calls of
 * GetArchiveResult() or GetCreateResult(), which give false until there is a result.
 * ConnectServer() uses the share that TakeShare() read from a reply, so it belongs after
 * GetBackupDir() or a successful GetCreateResult().
 */
#include "network/cellcontroller/QVCellController.h"

#include "foundation/error/QVErrorInteractive.h"
#include "foundation/log/Log.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/settings/Translate.h"
#include "network/cellcontroller/GetXmlData.h"
#include "network/cellcontroller/RPCXmlCall.h"
#include "win/ini/PrivateProfile.h"
#include "win/time/Clock.h"

namespace Wiren {

namespace {

// Waits of one second each, so the plate gets about a minute.
constexpr int kPlateWaits = 60;
// Sent to the controller with the script; it does not lengthen the wait for the reply to
// StartPrg().
constexpr int kScriptTimeoutSeconds = 300;
constexpr const wchar_t* kNotFound = L"Cell controller failure:\r\nCell controller not found!";
constexpr const wchar_t* kTermination =
    L"Cell controller failure:\r\nUnexpected termination of archiving!\r\n";

} // namespace

QVCellController::QVCellController() {
    wchar_t l_szAddress[50] = {};
    win::GetPrivateProfileString(L"TypePlate", L"Address", L"172.16.17.4", l_szAddress, 50,
                                 g_strProgramIniPath.c_str());
    m_plate.SetAddress(l_szAddress);
    m_plate.SetPort(static_cast<unsigned short>(win::GetPrivateProfileInt(
        L"AutoInstall", L"TypePlatePort", 502, g_strProgramIniPath.c_str())));
}

QVCellController::~QVCellController() = default;

// Does not return: the callers rely on the throw to end them, and PollResult() has no return after
// its last call of it.
void QVCellController::Fail(const std::wstring& p_strMessage, bool p_bTranslate) {
    throw QVErrorInteractive(p_bTranslate ? Translate(p_strMessage) : p_strMessage, kMessageType);
}

// Reports no failure itself; callers look at m_plate.IsValid(). On an early return the host and
// port stay as they were.
void QVCellController::Discover() {
    if (!m_plate.Ping()) {
        QV_LOG_MESSAGE(1, L"Cell controller: the type plate does not answer");
        return;
    }
    m_plate.Start();
    // A finished exchange without data gives none later: no reason to wait on.
    for (int l_n = 0; l_n < kPlateWaits && !m_plate.IsValid() && !m_plate.IsFinished(); ++l_n)
        win::Sleep(1000);
    if (!m_plate.IsValid()) {
        QV_LOG_MESSAGE(1, L"Cell controller: the type plate gave no valid data");
        return;
    }
    const auto l_nPort = static_cast<unsigned short>(
        win::GetPrivateProfileInt(L"CellController", L"Port", 2003, g_strComputerIniPath.c_str()));
    const std::wstring l_strAddress = m_plate.GetIpAddress();
    // The address is only written here, never read back: the plate supplies it, while the port
    // comes from the same section of the file.
    win::WritePrivateProfileString(L"CellController", L"Address", l_strAddress.c_str(),
                                   g_strComputerIniPath.c_str());
    SetHost(l_strAddress);
    SetPort(l_nPort);
    QV_LOG_MESSAGE(1, L"Cell controller at " + l_strAddress + L":" + std::to_wstring(l_nPort) +
                          L", commission " + m_plate.GetKomission());
}

bool QVCellController::DiscoverValid() {
    Discover();
    return m_plate.IsValid();
}

void QVCellController::GetBackupDir() {
    // The order counts, because IsAvailable() pings the host that discovery has just set.
    if (!DiscoverValid() || !IsAvailable()) Fail(kNotFound, true);
    RPCXmlCall l_call;
    l_call.SetMethodName(L"GetBackupDir");
    l_call.SetParamString(0, m_plate.GetKomission());
    Call(l_call.GetCallText(), CallSeconds());
    if (!IsComplete()) Fail(L"Cell controller failure:\r\nRequesting backup directory!", true);
    TakeShare(GetResponse());
}

void QVCellController::TakeShare(const std::wstring& p_strResponse) {
    // A value that the reply lacks becomes empty and replaces the one held before; PollResult()
    // relies on this to recognise a failed creation by its empty path.
    m_strSharePath = GetXmlData(p_strResponse, kResultString1);
    m_strUserName = GetXmlData(p_strResponse, kResultString2);
    m_strPassword = GetXmlData(p_strResponse, kResultString3);
    QV_LOG_MESSAGE(1, L"Cell controller: share \"" + m_strSharePath + L"\", user \"" +
                          m_strUserName + L"\"");
}

void QVCellController::ConnectServer(std::wstring& p_strRemoteName) {
    m_connection.SetPath(m_strSharePath);
    m_connection.SetServer(m_plate.GetIpAddress());
    m_connection.SetUsername(m_strUserName);
    m_connection.SetPassword(m_strPassword);
    if (!m_connection.Connect()) Fail(L"Unable to connect\r\nwith the cell controller", true);
    p_strRemoteName = m_connection.GetRemoteName();
}

void QVCellController::StartScript(const wchar_t* p_pszScript, bool p_bTranslate) {
    if (!DiscoverValid()) Fail(kNotFound, true);
    if (!StartPrg(p_pszScript, m_plate.GetKomission(), kScriptTimeoutSeconds))
        Fail(std::wstring(L"Cell controller failure:\r\n") + p_pszScript, p_bTranslate);
}

void QVCellController::ArchiveQVNData() {
    StartScript(L"ArchiveQVNData.vbs", false);
}

void QVCellController::CreateQVNData() {
    StartScript(L"CreateQVNData.vbs", true);
}

bool QVCellController::GetArchiveResult() {
    return PollResult(false);
}

bool QVCellController::GetCreateResult() {
    return PollResult(true);
}

bool QVCellController::PollResult(bool p_bCreate) {
    const int l_nStatus = GetPrgStatus();
    if (l_nStatus == 1) return false;
    if (l_nStatus == 2) Fail(std::wstring(kTermination) + L"Timeout", false);
    // This includes the -1 of a status call without a whole reply, so one lost status ends the
    // polling with an error.
    if (l_nStatus != 3) Fail(kTermination, false);

    // Finished: a result that did not come whole is asked for again at the next poll.
    if (!GetPrgResponse()) return false;
    const std::wstring l_strResponse = GetResponse();
    // The two scripts show success differently: creation by a share path, archiving by the word
    // "Success".
    if (p_bCreate) {
        TakeShare(l_strResponse);
        if (!m_strSharePath.empty()) return true;
    } else if (GetXmlData(l_strResponse, kResultString1) == L"Success") {
        return true;
    }
    Fail(kTermination + GetXmlData(l_strResponse, kFaultString), false);
}

} // namespace Wiren
