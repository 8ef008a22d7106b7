// The FTP side of the firmware upgrade: Firmware.ini fetched from the controller, and the
// firmware folders put onto it, each file under a temporary name first.

#include "components/firmware/QVElauFirmware.h"

#include "components/QVFtpPool.h"
#include "foundation/log/Log.h"
#include "foundation/settings/EnvPath.h"
#include "foundation/treecopier/TempNames.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/FileUtil.h"
#include "win/fs/FileOps.h"
#include "win/time/Clock.h"

#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kFtpItem = L"ELAU_FTP";
constexpr int kDownloadTries = 5;
constexpr win::DWORD kDownloadWaitMs = 1000;

// A controller whose flash has no room for a second copy refuses the temporary with one of
// these: the old file then has to go first.
bool IsNoRoomReply(int p_nCode) {
    return p_nCode == 452 || p_nCode == 552;
}

// The remote folder part of a relative name, with its backslash ("sub\"), or "".
std::wstring FolderOf(const std::wstring& p_strRelative) {
    const size_t l_nSlash = p_strRelative.rfind(L'\\');
    return l_nSlash == std::wstring::npos ? std::wstring() : p_strRelative.substr(0, l_nSlash + 1);
}

std::wstring Joined(const std::vector<std::wstring>& p_names) {
    std::wstring l_str;
    for (const auto& l_strName : p_names) l_str += (l_str.empty() ? L"" : L", ") + l_strName;
    return l_str.empty() ? L"none" : l_str;
}

} // namespace

void QVElauFirmware::Init() {
    SetStatus(L"Firmware Upload: initializing");
    m_nControllerFirmware = kNotRead;
    m_nDriveFirmware = kNotRead;
    m_nError = kElauNoError;
    ReadFirmwareIni();
    if (m_nError != kElauNoError) return;
    SetStatus(L"Firmware Upload: reading available firmware");
    ReadAvailableFirmware();
    Disconnect();
    SetStatus(L"Firmware Upload: reading firmware");
    ReadCurrentFirmwareFromDrives();
}

void QVElauFirmware::ReadFirmwareIni() {
    const std::wstring l_strTemp = ExpandEnvPath(L"%temp%", L"c:\\Temp");
    Components::QVComponentFTP* l_pFtp = g_FtpPool.GetConnection(kFtpItem);
    if (!l_pFtp) {
        SetError(kElauNoFtp);
        return;
    }
    const std::wstring l_strLocal = l_strTemp + L"\\Firmware.ini";
    DeleteFileIfExists(l_strLocal);
    for (int l_nTries = 1; !l_pFtp->FileDownload(L"Firmware.ini", l_strLocal); ++l_nTries) {
        if (l_nTries == kDownloadTries) break;
        win::Sleep(kDownloadWaitMs);
    }
    if (win::GetFileAttributes(l_strLocal.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
        SetError(kElauNoFirmwareIni);
        return;
    }
    ParseFirmwareIni(l_strLocal);
    DeleteFileIfExists(l_strLocal);
}

void QVElauFirmware::Upload() {
    SetStatus(L"Firmware Upload: upload");
    if (CDUpgradeNeeded()) {
        SetError(kElauCdUpgradeNeeded);
        return;
    }
    if (ControllerUpgradeIsNeeded()) FirmwareUpload(m_strControllerType, m_nControllerFirmware);
    if (MCUpgradeIsNeeded()) FirmwareUpload(m_strDriveType, m_nDriveFirmware);
    FirmwareUpload(m_strDriveType, m_nMustExistFirmware);
    Disconnect();
}

bool QVElauFirmware::ReplaceRemoteFile(Components::QVComponentFTP& p_ftp,
                                       const std::wstring& p_strLocal,
                                       const std::wstring& p_strRemote) {
    // Under a temporary name beside it first: a failed upload leaves the old file whole.
    const std::wstring l_strTemporary = FolderOf(p_strRemote) + qvfile::TemporaryFileName();
    QV_LOG_MESSAGE(1, L"upload");
    if (!p_ftp.FileUpload(p_strLocal, l_strTemporary)) {
        const int l_nCode = p_ftp.GetLastFtpReplyCode();
        const std::wstring l_strReply = p_ftp.GetLastFtpReply();
        p_ftp.FileDelete(l_strTemporary);
        if (!IsNoRoomReply(l_nCode)) return false;
        QV_LOG_ERROR(L"No room on the controller for " + p_strRemote + L" beside its old file (" +
                     l_strReply + L"): the old file deleted, the new one uploaded directly");
        p_ftp.FileDelete(p_strRemote);
        return p_ftp.FileUpload(p_strLocal, p_strRemote);
    }
    if (p_ftp.FileRename(l_strTemporary, p_strRemote)) return true;
    // A server that refuses to rename onto an existing file: the old one goes just before.
    p_ftp.FileDelete(p_strRemote);
    if (p_ftp.FileRename(l_strTemporary, p_strRemote)) return true;
    p_ftp.FileDelete(l_strTemporary);
    return false;
}

void QVElauFirmware::FirmwareUpload(const std::wstring& p_strType, std::uint32_t p_nNumber) {
    std::vector<std::wstring> l_replaced;
    try {
        const std::wstring l_strFirmwareFolder = FindLocalFirmwareFolder(p_strType, p_nNumber);
        if (l_strFirmwareFolder.empty()) return;
        const bool l_bFirmwareFolderExists = qvfile::TreeCopier::FolderExists(l_strFirmwareFolder);
        QV_LOG_VALUE(1, l_strFirmwareFolder);
        QV_LOG_VALUE(1, l_bFirmwareFolderExists);
        if (!l_bFirmwareFolderExists) {
            SetError(kElauNoFirmwareFolder);
            return;
        }
        qvfile::TreeCopier l_files;
        l_files.Set(l_strFirmwareFolder);
        for (int l_i = 0; l_i < l_files.GetNumberOfFiles(); ++l_i) {
            const std::wstring l_strFile = l_files.GetIdxedFilename(l_i);
            std::wstring l_strRelative = l_strFile.substr(l_strFirmwareFolder.size());
            if (!l_strRelative.empty() && l_strRelative[0] == L'\\') l_strRelative.erase(0, 1);
            Components::QVComponentFTP* l_pFtp = g_FtpPool.GetConnection(kFtpItem);
            if (!l_pFtp) {
                SetError(kElauNoFtp);
                return;
            }
            SetStatus(L"Firmware Upload: uploading " + l_strRelative);
            if (!ReplaceRemoteFile(*l_pFtp, l_strFile, l_strRelative)) {
                QV_LOG_ERROR(L"Upload of " + l_strRelative + L" failed; replaced before it: " +
                             Joined(l_replaced));
                SetError(kElauUploadFailed);
                return;
            }
            l_replaced.push_back(l_strRelative);
        }
    } catch (...) {
        QV_LOG_ERROR(L"Unknown exception!");
        SetError(kElauUploadFailed);
    }
}
