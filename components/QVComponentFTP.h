#pragma once
// One device of the "FTP" section of the components file (a servo controller, above all) and
// the FTP connection to it: Connect finds the address at which the device answers (its ADDR<n>
// candidates and its [TmpAddress] in Computer.ini), logs on in passive mode and enters the
// item's base folder DIR<n>; the transfers then take paths below that base folder, with
// backslashes between folders ("fw\MC4.bin").
//
//   Components::QVComponentFTP l_ftp;   // reads the items of [FTP]
//   l_ftp.SetItemName(L"ELAU_FTP");
//   if (l_ftp.Connect()) l_ftp.FileDownload(L"Firmware.ini", L"C:\\Temp\\Firmware.ini");
//
// Every failure is logged and reported as false; nothing is shown and nothing thrown out of
// Connect or the transfers. After a failed transfer GetLastFtpError and GetLastFtpReply tell
// why: a server that refused answers with its reply ("452 Insufficient storage"), so a caller
// can tell a full device from a refused rename. The password is kept in memory only and never
// written to the log. User-interface thread only: the transfers pump window messages between
// files.

#include "components/QVComponentBasic.h"

#include "win/core/Types.h"
#include "win/inet/InternetSession.h"

#include <functional>
#include <memory>
#include <string>

class QVErrorInternal;

namespace Components {

class QVComponentFTP : public QVComponentBasic {
public:
    QVComponentFTP();
    ~QVComponentFTP() override;
    QVComponentFTP(const QVComponentFTP&) = delete;
    QVComponentFTP& operator=(const QVComponentFTP&) = delete;

    // Connects to the selected item's device; false, logged, when it answers at none of its
    // addresses, refuses the logon, has no such base folder or gives no folder for PWD.
    bool Connect();
    // Closes the connection; nothing happens without one.
    void Disconnect();
    bool IsConnected() const { return m_pConnection != nullptr; }
    // Whether the device still answers on the connection (NOOP).
    bool IsAlive();

    // The remote file into the local path, through a temporary file beside it, so a broken
    // transfer leaves an old local file whole. A name with '*' downloads every file of its
    // remote folder that it matches (without regard to case) into the local path's folder
    // (the local path itself, or its folder when its last part holds a wildcard) under the
    // remote names: true only when something matched and every match came in.
    bool FileDownload(const std::wstring& p_strRemote, const std::wstring& p_strLocal);
    // The local file under the remote path (over a file there). A local path with '*' puts
    // every local file it matches into the remote path's folder under its own name: true only
    // when something matched and every match was put.
    bool FileUpload(const std::wstring& p_strLocal, const std::wstring& p_strRemote);
    // Removes the file at the path below the base folder.
    bool FileDelete(const std::wstring& p_strRemote);
    // Renames a file below the base folder. A server that renames only onto a free name
    // refuses with its reply (GetLastFtpReply): deleting the old file first is the caller's.
    bool FileRename(const std::wstring& p_strFrom, const std::wstring& p_strTo);

    // [TmpAddress] of the selected item in Computer.ini; "" when missing.
    std::wstring GetTmpAddress() const;
    // The path with "." elements dropped, ".." taking back the element before it, and no
    // leading backslash: ".\dir\.\file" gives "dir\file". Both "\" and "/" separate. Throws
    // QVErrorInternal for a ".." that would climb above the base folder.
    static std::wstring NormalisePath(const std::wstring& p_strPath);
    // Returns to the base folder (one CWD to where Connect found it) and enters every folder
    // of the path but the last part, which it returns ("" for an empty path). Throws
    // QVErrorInternal when a folder cannot be entered.
    std::wstring MoveIntoSubdir(const std::wstring& p_strPath);
    // Every file of the current remote folder whose name matches the pattern into the local
    // path's folder (see FileDownload); each failed name logged.
    bool DownloadWithWildcards(const std::wstring& p_strPattern, const std::wstring& p_strLocal);

    // Of the last failed transfer: the Win32 or WinInet code (0 after a success) and the
    // server's reply when it refused ("" otherwise), with its three-digit code (0 when none).
    win::DWORD GetLastFtpError() const { return m_dwLastError; }
    const std::wstring& GetLastFtpReply() const { return m_strLastReply; }
    int GetLastFtpReplyCode() const;

    const std::wstring& GetUser() const { return m_strUser; }
    const std::wstring& GetBaseDir() const { return m_strBaseDir; }
    // The server's folder after the base folder was entered: where MoveIntoSubdir returns.
    const std::wstring& GetBaseFolderOnServer() const { return m_strBasePwd; }

private:
    // Logs the two paths, starts the report afresh and runs the transfer on the name the remote
    // path leaves once its folders are entered; false without a connection or on any exception.
    bool Transfer(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                  const std::wstring& p_strRemote,
                  const std::function<bool(const std::wstring&)>& p_run);
    // GetFile through a temporary file beside the local one.
    bool GetToLocal(const std::wstring& p_strName, const std::wstring& p_strLocal);
    bool PutOne(const std::wstring& p_strLocal, const std::wstring& p_strName);
    bool PutMatching(const std::wstring& p_strPattern);
    // An absolute server path of a path below the base folder.
    std::wstring ServerPath(const std::wstring& p_strPath) const;
    // Keeps the connection's error for GetLastFtpError and GetLastFtpReply; returns false.
    bool NoteFailure(const std::wstring& p_strWhat);
    // Starts a transfer's report afresh.
    void NoteSuccess();
    bool NotConnected();
    // A path refused or a folder not entered (already noted): false.
    bool Refused(const QVErrorInternal& p_error);

    win::CInternetSession m_session;
    std::unique_ptr<win::CFtpConnection> m_pConnection;
    std::wstring m_strPassword;
    std::wstring m_strUser;
    std::wstring m_strBaseDir;
    std::wstring m_strBasePwd;
    win::DWORD m_dwLastError = 0;
    std::wstring m_strLastReply;
};

} // namespace Components
