/*
 * Logs on to the selected device of the [FTP] section and transfers, deletes and renames files by
 * paths relative to a base folder. Connect finds an address that answers, logs on and stores the
 * base folder's path as the server reports it. Uploads, downloads and deletes pass through
 * Transfer, which cleans the path, enters the file's folder and hands the last part to the actual
 * operation; FileRename sends full server paths instead. Connect, Transfer and FileRename reset
 * the stored error and reply first, so that what is found there afterwards belongs to the latest
 * of them.
 */
#include "components/QVComponentFTP.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/treecopier/FtpTree.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/QVStringlist.h"
#include "foundation/util/SystemUtil.h"
#include "foundation/util/TextMatch.h"
#include "network/QVNetworkAdapters.h"
#include "network/QVSearchIpDevice.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Find.h"
#include "win/fs/Paths.h"
#include "win/inet/FtpFileFind.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <functional>
#include <vector>

namespace Components {

namespace {

constexpr cfg::AdapterFunction kComponentNetwork = 2;

// A name as the log may show it: a control character there could forge a line of its own.
std::wstring Printable(std::wstring p_str) {
    for (wchar_t& l_ch : p_str)
        if (l_ch < 0x20 || l_ch == 0x7F) l_ch = L'?';
    return p_str;
}

bool HasWildcard(const std::wstring& p_str) {
    return p_str.find_first_of(L"*?") != std::wstring::npos;
}

// The folder part of a Windows path, "C:\" kept whole; "." for a bare name.
std::wstring FolderOf(const std::wstring& p_strPath) {
    // "D:\logs\a.txt" gives "D:\logs". For "C:\a.txt" the separator is kept, because "C:" alone
    // means the current folder of that drive.
    const size_t l_at = p_strPath.find_last_of(L"\\/");
    if (l_at == std::wstring::npos) return L".";
    if (l_at == 2 && p_strPath[1] == L':') return p_strPath.substr(0, 3);
    return p_strPath.substr(0, l_at);
}

// The folder the files of a wildcard download go to: the local path, or its folder when its
// last part is itself a pattern.
std::wstring DownloadFolder(const std::wstring& p_strLocal) {
    // "D:\logs\*.txt" gives "D:\logs". "D:\logs\" has an empty last part, so it is kept as the
    // folder and loses its trailing separator below.
    const size_t l_at = p_strLocal.find_last_of(L"\\/");
    const std::wstring l_strLast =
        l_at == std::wstring::npos ? p_strLocal : p_strLocal.substr(l_at + 1);
    std::wstring l_strFolder = HasWildcard(l_strLast) ? FolderOf(p_strLocal) : p_strLocal;
    // The limit of 3 characters keeps a drive root such as "C:\" whole.
    while (l_strFolder.size() > 3 && (l_strFolder.back() == L'\\' || l_strFolder.back() == L'/'))
        l_strFolder.pop_back();
    return l_strFolder;
}

// A drive root already ends in a backslash: "C:\" and "a.txt" give "C:\a.txt" without doubling it.
std::wstring Join(const std::wstring& p_strFolder, const std::wstring& p_strName) {
    if (!p_strFolder.empty() && p_strFolder.back() == L'\\') return p_strFolder + p_strName;
    return p_strFolder + L"\\" + p_strName;
}

} // namespace

// Loads the item names but selects none. The caller has to select a device before Connect, which
// otherwise finds no address and returns false.
QVComponentFTP::QVComponentFTP() : m_session(L"Quovane", 1) {
    ReadItems(L"FTP");
}

QVComponentFTP::~QVComponentFTP() {
    Disconnect();
}

// The entry is looked up by the item's name, not its number, so it needs a selection.
std::wstring QVComponentFTP::GetTmpAddress() const {
    if (GetItemName().empty()) return L"";
    return ReadIniString(L"TmpAddress", GetItemName(), GetComputerIniPath());
}

// True when the logon worked, the base folder was entered and its path was read back. Every other
// return leaves no connection, since the former one is dropped at the start and a partly opened
// one at the end.
bool QVComponentFTP::Connect() {
    Disconnect();
    NoteSuccess();
    QVNetworkAdapters l_adapters(&g_strComputerIniPath, QVRegistryPool::Instance());
    m_strUser = GetValue(L"User");
    m_strPassword = GetValue(L"Password");
    m_strBaseDir = GetValue(L"DIR");
    std::wstring l_strAddresses = GetValue(L"ADDR");
    const std::wstring l_strTmpAddress = GetTmpAddress();
    QV_LOG_NAMED_VALUE(0, GetItemName().c_str(), l_strTmpAddress);
    // The temporary address goes behind the configured ones: "A" and "B" are searched as "A;B".
    if (!l_strTmpAddress.empty()) l_strAddresses += L";" + l_strTmpAddress;

    l_adapters.ScanRegistry();
    const std::wstring l_strLocal = l_adapters.GetIpAddress(kComponentNetwork);
    // The local address is tested for presence alone: without one on the component network there
    // is no point in a search.
    if (l_strAddresses.empty() || l_strLocal.empty()) {
        QVErrorInternal(QV_LOG_POSITION() + L": no address for the device " + GetItemName() +
                            L" or none of the component network",
                        0);
        return false;
    }
    QVSearchIpDevice l_search;
    l_search.SetAddress(l_strAddresses);
    l_search.Search();
    if (!l_search.IsFound()) {
        QVErrorInternal(QV_LOG_POSITION() + L": the device " + GetItemName() +
                            L" answers at none of " + l_strAddresses,
                        0);
        return false;
    }
    const std::wstring l_strHost = l_search.GetHost();
    // The scan's address is stale once the device answered elsewhere.
    if (!l_strTmpAddress.empty() && l_strHost != l_strTmpAddress &&
        !win::WritePrivateProfileString(L"TmpAddress", GetItemName().c_str(), L"",
                                        GetComputerIniPath().c_str()))
        QV_LOG_ERROR(L"[TmpAddress] " + GetItemName() + L" not cleared: " +
                     FormatSystemError(win::GetLastError()));

    // Stays false when the logon throws, so the handlers below need no cleanup of their own and
    // the common Disconnect does it.
    bool l_bSuccess = false;
    try {
        // The last argument asks for passive mode, in which the client opens the data connections
        // too; a firewall on this PC then need not admit incoming ones.
        m_pConnection.reset(m_session.GetFtpConnection(l_strHost.c_str(), m_strUser.c_str(),
                                                       m_strPassword.c_str(),
                                                       win::INTERNET_DEFAULT_FTP_PORT, win::TRUE));
        std::wstring l_strBase = m_strBaseDir;
        for (wchar_t& l_ch : l_strBase)
            if (l_ch == L'\\') l_ch = L'/';
        // An empty base folder means the one the server chose at logon. The path read back is what
        // MoveIntoSubdir returns to and ServerPath puts in front, so a logon without it is of no
        // use.
        l_bSuccess = (l_strBase.empty() || m_pConnection->SetCurrentDirectory(l_strBase.c_str())) &&
                     m_pConnection->GetCurrentDirectory(m_strBasePwd);
        if (!l_bSuccess) {
            NoteFailure(L"Base folder \"" + m_strBaseDir + L"\" on " + l_strHost);
            QVErrorInternal(QV_LOG_POSITION() + L": the base folder \"" + m_strBaseDir + L"\" of " +
                                GetItemName() + L" cannot be entered",
                            static_cast<int>(m_dwLastError));
        }
    } catch (win::CInternetException* l_pEx) {
        m_dwLastError = l_pEx->m_dwError;
        QVErrorInternal(std::to_wstring(l_pEx->m_dwError), static_cast<int>(l_pEx->m_dwError));
        QV_LOG_MESSAGE(0, L"Logon to " + GetItemName() + L" at " + l_strHost + L": " +
                              Printable(l_pEx->ErrorMessage()));
        // The exception is caught by pointer and has to be released by its own Delete, after its
        // code and text have been read.
        l_pEx->Delete();
    } catch (...) {
        QV_LOG_ERROR(L"Logon to " + GetItemName() + L" at " + l_strHost + L" failed");
    }
    if (!l_bSuccess) Disconnect();
    QV_LOG_VALUE(5, l_bSuccess);
    return l_bSuccess;
}

// Can be called without a connection. An Internet exception from Close ends here, so the
// connection object is still released and the session still closed.
void QVComponentFTP::Disconnect() {
    if (m_pConnection) {
        try {
            m_pConnection->Close();
        } catch (win::CInternetException* l_pEx) {
            QVErrorInternal(L"Components::QVComponentFTP::Disconnect: " + l_pEx->ErrorMessage(),
                            static_cast<int>(l_pEx->m_dwError));
            l_pEx->Delete();
        }
        m_pConnection.reset();
    }
    m_session.Close();
}

// NOOP makes the server answer without changing anything there. It costs a round trip and leaves
// the stored error as it was.
bool QVComponentFTP::IsAlive() {
    return m_pConnection && m_pConnection->Command(L"NOOP");
}

// For "550 No such file" the code grows as 5, 55, 550. A reply that is too short or does not start
// with three digits gives 0.
int QVComponentFTP::GetLastFtpReplyCode() const {
    if (m_strLastReply.size() < 3) return 0;
    int l_nCode = 0;
    for (size_t l_i = 0; l_i < 3; ++l_i) {
        if (m_strLastReply[l_i] < L'0' || m_strLastReply[l_i] > L'9') return 0;
        l_nCode = l_nCode * 10 + (m_strLastReply[l_i] - L'0');
    }
    return l_nCode;
}

// Has to follow the failed call directly, since another system call could replace the last error.
// The result is false so that a caller can return it in one statement.
bool QVComponentFTP::NoteFailure(const std::wstring& p_strWhat) {
    m_dwLastError = win::GetLastError();
    // A reply from an earlier failure must not be attached to this one; the server's text belongs
    // to the extended error alone.
    m_strLastReply.clear();
    if (m_dwLastError == win::ERROR_INTERNET_EXTENDED_ERROR)
        m_strLastReply = Printable(win::inet::LastResponse());
    std::wstring l_strWhy = win::inet::ErrorText(m_dwLastError);
    if (l_strWhy.empty()) l_strWhy = FormatSystemError(m_dwLastError);
    if (!m_strLastReply.empty()) l_strWhy += L": " + m_strLastReply;
    QV_LOG_ERROR(Printable(p_strWhat) + L": " + l_strWhy + L" (" + std::to_wstring(m_dwLastError) +
                 L")");
    return false;
}

void QVComponentFTP::NoteSuccess() {
    m_dwLastError = 0;
    m_strLastReply.clear();
}

// No system call has failed at this point, so the code is set by hand instead of through
// NoteFailure.
bool QVComponentFTP::NotConnected() {
    m_dwLastError = win::ERROR_FTP_DROPPED;
    QV_LOG_ERROR(L"No FTP connection to " + GetItemName());
    return false;
}

// Keeps the code that NoteFailure stored before the throw. The exception's own code is used when
// there is none, as for a path that NormalisePath rejects.
bool QVComponentFTP::Refused(const QVErrorInternal& p_error) {
    if (m_dwLastError == 0) m_dwLastError = static_cast<win::DWORD>(p_error.GetCode());
    return false;
}

// "a/./b/../c.txt" becomes "a\c.txt". "a\..\..\b" throws, because the second ".." finds no part
// left to remove; a path that leaves the base folder and comes back is rejected as well.
std::wstring QVComponentFTP::NormalisePath(const std::wstring& p_strPath) {
    std::vector<std::wstring> l_parts;
    size_t l_start = 0;
    // Goes one step past the end, so that the last part is taken although no separator follows it.
    for (size_t l_i = 0; l_i <= p_strPath.size(); ++l_i) {
        if (l_i < p_strPath.size() && p_strPath[l_i] != L'\\' && p_strPath[l_i] != L'/') continue;
        const std::wstring l_strPart = p_strPath.substr(l_start, l_i - l_start);
        l_start = l_i + 1;
        if (l_strPart.empty() || l_strPart == L".") continue;
        if (l_strPart != L"..") {
            l_parts.push_back(l_strPart);
            continue;
        }
        if (l_parts.empty())
            throw QVErrorInternal(QV_LOG_POSITION() + L": \"" + Printable(p_strPath) +
                                      L"\" leaves the base folder",
                                  static_cast<int>(win::ERROR_INVALID_NAME));
        l_parts.pop_back();
    }
    std::wstring l_str;
    for (const auto& l_strPart : l_parts) l_str += (l_str.empty() ? L"" : L"\\") + l_strPart;
    return l_str;
}

// For "logs\old\a.txt" it enters "logs", then "old", and returns "a.txt"; the server stays in that
// folder for the operation that follows. An empty path returns "". Failures are thrown, which
// keeps them apart from a returned name, and Transfer turns them into false.
std::wstring QVComponentFTP::MoveIntoSubdir(const std::wstring& p_strPath) {
    if (!m_pConnection) throw QVErrorInternal(QV_LOG_POSITION() + L": not connected", 0);
    // Back where Connect found the base folder, whatever folder the last transfer left.
    const std::wstring& l_strCurrentDir = m_strBasePwd;
    QV_LOG_VALUE(0, l_strCurrentDir);
    if (!m_pConnection->SetCurrentDirectory(m_strBasePwd.c_str())) {
        NoteFailure(L"Base folder " + m_strBasePwd);
        throw QVErrorInternal(QV_LOG_POSITION() + L": the base folder cannot be entered again",
                              static_cast<int>(m_dwLastError));
    }
    QVStringlist l_parts;
    l_parts.SetSeparators(L"\\");
    l_parts.Split(p_strPath);
    if (l_parts.empty()) return L"";
    const std::wstring l_strName = l_parts.back();
    l_parts.pop_back();
    // These steps are relative to the folder just entered, so their order matters. Transfer has
    // already removed "." and ".." from the path.
    for (const auto& l_strPart : l_parts) {
        QV_LOG_MESSAGE(0, L"Change FTP Directory : " + l_strPart);
        if (m_pConnection->SetCurrentDirectory(l_strPart.c_str())) continue;
        NoteFailure(L"Folder " + p_strPath);
        throw QVErrorInternal(QV_LOG_POSITION() + L": no folder " + l_strPart + L" on the device",
                              static_cast<int>(m_dwLastError));
    }
    return l_strName;
}

// Downloads into a temporary file and then moves it over the target, so a broken transfer leaves
// an existing local file as it was.
bool QVComponentFTP::GetToLocal(const std::wstring& p_strName, const std::wstring& p_strLocal) {
    wchar_t l_szTemp[win::MAX_PATH] = {};
    // The temporary file lies in the target's folder because MoveFileEx, without the flag that
    // allows copying, cannot move a file to another volume.
    if (!win::GetTempFileName(FolderOf(p_strLocal).c_str(), L"qvf", 0, l_szTemp))
        return NoteFailure(L"No temporary file beside " + p_strLocal);
    // The call above has already created the temporary file, so the download must not fail because
    // it exists.
    if (!m_pConnection->GetFile(p_strName.c_str(), l_szTemp, win::FALSE)) {
        // Noted before the temporary file is deleted, as the deletion could change the last error.
        NoteFailure(L"Download of " + p_strName + L" to " + p_strLocal);
        win::DeleteFile(l_szTemp);
        return false;
    }
    if (!win::MoveFileEx(l_szTemp, p_strLocal.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
        NoteFailure(L"Download of " + p_strName + L" not put in place as " + p_strLocal);
        win::DeleteFile(l_szTemp);
        return false;
    }
    return true;
}

// Runs p_run with the last part of p_strRemote while the server's current folder is the one that
// holds it. Source and target serve the log alone. Exceptions end here as false, so callers have a
// single kind of failure to handle.
bool QVComponentFTP::Transfer(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                              const std::wstring& p_strRemote,
                              const std::function<bool(const std::wstring&)>& p_run) {
    QV_LOG_VALUE(0, p_strSource);
    QV_LOG_VALUE(0, p_strTarget);
    NoteSuccess();
    if (!m_pConnection) return NotConnected();
    try {
        return p_run(MoveIntoSubdir(NormalisePath(p_strRemote)));
    } catch (const QVErrorInternal& l_error) {
        return Refused(l_error);
    } catch (...) {
        return false;
    }
}

bool QVComponentFTP::FileDownload(const std::wstring& p_strRemote, const std::wstring& p_strLocal) {
    // The "*" is looked for in the last part; folder parts go to the server as literal names.
    return Transfer(p_strRemote, p_strLocal, p_strRemote, [&](const std::wstring& p_strName) {
        if (p_strName.find(L'*') != std::wstring::npos)
            return DownloadWithWildcards(p_strName, p_strLocal);
        return GetToLocal(p_strName, p_strLocal);
    });
}

// Lists the current remote folder and picks the matches itself. A file that fails does not stop
// the rest, but makes the result false.
bool QVComponentFTP::DownloadWithWildcards(const std::wstring& p_strPattern,
                                           const std::wstring& p_strLocal) {
    if (!m_pConnection) return NotConnected();
    const std::wstring l_strFolder = DownloadFolder(p_strLocal);
    // Pattern and names are both upper-cased, so "*.txt" also finds "A.TXT".
    const std::wstring l_strPattern = win::text::ToUpper(p_strPattern);
    win::CFtpFileFind l_find(m_pConnection.get());
    win::BOOL l_bMore = l_find.FindFile();
    // An empty folder is no listing error: the loop is skipped and the case is reported below as
    // no match.
    if (!l_bMore && win::GetLastError() != win::ERROR_NO_MORE_FILES)
        return NoteFailure(L"Listing for " + p_strPattern);
    int l_nMatched = 0;
    std::wstring l_strFailed;
    while (l_bMore) {
        // This call makes the next found entry current and tells whether another follows. It
        // therefore comes before GetFileName, and the last entry is still handled when it returns
        // false.
        l_bMore = l_find.FindNextFile();
        PumpMessages();
        const std::wstring l_strCurrentFileName = l_find.GetFileName();
        if (l_find.IsDirectory() ||
            !WildcardMatch(l_strPattern, win::text::ToUpper(l_strCurrentFileName)))
            continue;
        // A listed name goes into a local path: only a plain file name may.
        if (!qvfile::FtpTree::IsPlainName(l_strCurrentFileName)) {
            QV_LOG_ERROR(L"A listed name that is no plain file name is skipped: \"" +
                         Printable(l_strCurrentFileName) + L"\"");
            continue;
        }
        ++l_nMatched;
        const std::wstring l_strTarget = Join(l_strFolder, l_strCurrentFileName);
        QV_LOG_VALUE(0, l_strCurrentFileName);
        QV_LOG_VALUE(0, l_strTarget);
        if (!GetToLocal(l_strCurrentFileName, l_strTarget))
            l_strFailed += (l_strFailed.empty() ? L"" : L", ") + l_strCurrentFileName;
    }
    if (l_nMatched == 0) {
        // No call has failed when nothing matches, so the error is set for NoteFailure to pick up.
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return NoteFailure(L"No remote file matches " + p_strPattern);
    }
    // The stored error is that of the last file that failed, since later successes do not clear
    // it.
    if (!l_strFailed.empty()) {
        QV_LOG_ERROR(L"Not downloaded of " + p_strPattern + L": " + l_strFailed);
        return false;
    }
    return true;
}

bool QVComponentFTP::PutOne(const std::wstring& p_strLocal, const std::wstring& p_strName) {
    if (!m_pConnection->PutFile(p_strLocal.c_str(), p_strName.c_str()))
        return NoteFailure(L"Upload of " + p_strLocal + L" as " + p_strName);
    return true;
}

// Matching files keep their local names and go to the remote folder that Transfer has entered.
bool QVComponentFTP::PutMatching(const std::wstring& p_strPattern) {
    const std::wstring l_strFolder = FolderOf(p_strPattern);
    const std::wstring l_strPattern = win::text::ToUpper(p_strPattern);
    // The names are collected and the search is closed before the first upload, so changes in the
    // folder during slow transfers do not affect the list.
    std::vector<std::wstring> l_names;
    win::WIN32_FIND_DATAW l_data;
    win::HANDLE l_hFind = win::FindFirstFile(p_strPattern.c_str(), &l_data);
    if (l_hFind != win::INVALID_HANDLE_VALUE) {
        do {
            if (!(l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
                l_names.push_back(l_data.cFileName);
        } while (win::FindNextFile(l_hFind, &l_data));
        win::FindClose(l_hFind);
    }
    int l_nMatched = 0;
    bool l_bAll = true;
    for (const auto& l_strName : l_names) {
        PumpMessages();
        const std::wstring l_strFile = Join(l_strFolder, l_strName);
        // The Windows search may also match short names, so that "*.htm" can return "a.html"; this
        // second test on the full path drops such files.
        if (!WildcardMatch(l_strPattern, win::text::ToUpper(l_strFile))) continue;
        ++l_nMatched;
        if (!PutOne(l_strFile, l_strName)) l_bAll = false;
    }
    if (l_nMatched == 0) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return NoteFailure(L"No local file matches " + p_strPattern);
    }
    return l_bAll;
}

// The local path decides between one file and many. For a single file the last part of the remote
// path is its new name: "C:\a.txt" to "in\b.txt" is stored as "b.txt" in "in".
bool QVComponentFTP::FileUpload(const std::wstring& p_strLocal, const std::wstring& p_strRemote) {
    return Transfer(p_strLocal, p_strRemote, p_strRemote, [&](const std::wstring& p_strName) {
        if (p_strLocal.find(L'*') != std::wstring::npos) return PutMatching(p_strLocal);
        return PutOne(p_strLocal, p_strName);
    });
}

bool QVComponentFTP::FileDelete(const std::wstring& p_strRemote) {
    PumpMessages();
    return Transfer(p_strRemote, L"", p_strRemote, [&](const std::wstring& p_strName) {
        if (!m_pConnection->Remove(p_strName.c_str()))
            return NoteFailure(L"Delete of " + p_strRemote);
        return true;
    });
}

// Base "/data" and "logs\a.txt" give "/data/logs/a.txt"; with base "/" no second slash is added.
std::wstring QVComponentFTP::ServerPath(const std::wstring& p_strPath) const {
    std::wstring l_str = m_strBasePwd;
    if (l_str.empty() || l_str.back() != L'/') l_str += L'/';
    for (wchar_t l_ch : p_strPath) l_str += l_ch == L'\\' ? L'/' : l_ch;
    return l_str;
}

// Source and target may lie in different folders while the server has one current folder, so both
// go as full paths and no folder is changed.
bool QVComponentFTP::FileRename(const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    QV_LOG_VALUE(0, p_strFrom);
    QV_LOG_VALUE(0, p_strTo);
    NoteSuccess();
    if (!m_pConnection) return NotConnected();
    try {
        const std::wstring l_strFrom = NormalisePath(p_strFrom);
        const std::wstring l_strTo = NormalisePath(p_strTo);
        // A path such as "a\.." cleans to "", which is the base folder itself and cannot be
        // renamed or replaced.
        if (l_strFrom.empty() || l_strTo.empty()) {
            win::SetLastError(win::ERROR_INVALID_PARAMETER);
            return NoteFailure(L"Rename of \"" + p_strFrom + L"\" to \"" + p_strTo + L"\"");
        }
        if (!m_pConnection->Rename(ServerPath(l_strFrom).c_str(), ServerPath(l_strTo).c_str()))
            return NoteFailure(L"Rename of " + p_strFrom + L" to " + p_strTo);
        return true;
    } catch (const QVErrorInternal& l_error) {
        return Refused(l_error);
    } catch (...) {
        return false;
    }
}

} // namespace Components
