#pragma once
// The cell controller as the rest of the program uses it: found through the machine's
// electronic type plate (the controller's address and the machine's commission number), asked
// for this machine's backup share, logged on to it, and told to run its archive or
// data-compilation script. One object lives for one dialog action or one sequence run, on the
// user-interface thread:
//
//   Wiren::QVCellController l_controller;        // the plate's address from the program ini
//   l_controller.Discover();
//   if (!l_controller.IsAvailable()) return;     // no server target
//   l_controller.GetBackupDir();
//   std::wstring l_strRemote;
//   l_controller.ConnectServer(l_strRemote);    // \\10.10.10.20\Backup\M00042
//
//   l_controller.ArchiveQVNData();               // a save to the server, once copied
//   while (!l_controller.GetArchiveResult()) WaitFiveSecondsPumping();
//
// GetBackupDir, ArchiveQVNData and CreateQVNData read the plate afresh (Discover) and go on
// only when it gave valid data: without the machine's own commission number the controller
// would name another machine's folder. Every failure throws a QVErrorInteractive of type 48
// (exclamation, OK) with the message of the failure. The share's password is kept in memory
// only: handed to the share logon, never logged or stored.

#include "network/cellcontroller/BasicCellController.h"
#include "network/shares/QVServerConnection.h"
#include "network/typeplate/InstTypePlate.h"

#include <string>

namespace Wiren {

class QVCellController : public BasicCellController {
public:
    static constexpr unsigned kMessageType = 48; // MB_ICONEXCLAMATION | MB_OK

    // Reads the plate's address ([TypePlate] Address, "172.16.17.4") and port ([AutoInstall]
    // TypePlatePort, 502) from the program ini.
    QVCellController();
    ~QVCellController() override;

    // Reads the plate: when it answers the echo and gives valid data, the controller's host
    // is its address, written to Computer.ini [CellController] Address, and the port is
    // Computer.ini [CellController] Port (2003). Otherwise host and port stay as they were.
    void Discover();

    // Fills share path, user name and password from the controller. Throws "Cell controller
    // failure:\r\nCell controller not found!" (no valid plate, no echo from the controller)
    // and "...Requesting backup directory!" (no whole reply).
    void GetBackupDir();
    // Logs on to the share at the plate's address; p_strRemoteName becomes "\\server\path".
    // Throws "Unable to connect\r\nwith the cell controller".
    void ConnectServer(std::wstring& p_strRemoteName);

    // Start the controller's script for this machine. Throw "...Cell controller not found!"
    // without a valid plate, "Cell controller failure:\r\n<script>" when it did not start.
    void ArchiveQVNData();
    void CreateQVNData();
    // One poll of the started script: false while it runs (or its result did not come
    // whole), true once it succeeded; throws "Cell controller failure:\r\nUnexpected
    // termination of archiving!\r\n<detail>" for a time-out, a fault or any other status.
    bool GetArchiveResult();
    // As GetArchiveResult; success is a reply with a share path, which with its user name and
    // password is then the share ConnectServer logs on to.
    bool GetCreateResult();

private:
    // Discover; whether the plate gave valid data.
    bool DiscoverValid();
    void StartScript(const wchar_t* p_pszScript, bool p_bTranslate);
    bool PollResult(bool p_bCreate);
    void TakeShare(const std::wstring& p_strResponse);
    [[noreturn]] static void Fail(const std::wstring& p_strMessage, bool p_bTranslate);

    InstTypePlate m_plate;
    QVServerConnection m_connection;
    std::wstring m_strSharePath;
    std::wstring m_strPassword;
    std::wstring m_strUserName;
};

} // namespace Wiren
