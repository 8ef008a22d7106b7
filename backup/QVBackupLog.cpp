/*
 * Wraps the main operations of a backup job in log lines and passes each call on to T's version
 * with its arguments unchanged. The class derives from QVBackupCompatibility whichever T is
 * chosen, so the qualified T:: calls decide which implementation runs: with T as QVBackup they
 * step over whatever QVBackupCompatibility overrides. Texts are built only after dbg::IsLogged has
 * accepted their level. An exception from T passes straight through, and the closing "Returning"
 * line is then missing from the log.
 */
#include "backup/QVBackupLog.h"

#include "foundation/log/Log.h"

#include <cwchar>
#include <type_traits>

namespace {

template <typename T> const wchar_t* ClassName() {
    return std::is_same_v<T, QVBackupCompatibility> ? L"QVBackupCompatibility" : L"QVBackup";
}

// Texts of the log lines never carry an address's user and password.
std::wstring Masked(const std::wstring& p_str) {
    return dbg::MaskCredentials(p_str);
}

} // namespace

template <typename T>
std::wstring QVBackupLog<T>::Position(const wchar_t* p_pszOperation, unsigned p_nLine) {
    return dbg::MakePosition(
        std::wstring(L"QVBackupLog<class ") + ClassName<T>() + L">::" + p_pszOperation, p_nLine);
}

// The T:: prefix makes the forwarding call non-virtual. A plain AddFile call here would dispatch
// back to this override and recurse without end; the same holds for the other overrides.
template <typename T>
void QVBackupLog<T>::AddFile(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                             const std::wstring& p_strFTP, int p_nFlags) {
    if (dbg::IsLogged(1))
        dbg::LogMessage(Position(L"AddFile", __LINE__), 1,
                        L"AddFile(" + Masked(p_strSource) + L"," + Masked(p_strTarget) + L"," +
                            p_strFTP + L"," + std::to_wstring(p_nFlags) + L")");
    T::AddFile(p_strSource, p_strTarget, p_strFTP, p_nFlags);
}

// Logs the start only; the RunResult goes back to the caller without a line of its own.
template <typename T> QVBackup::RunResult QVBackupLog<T>::SaveAll() {
    if (dbg::IsLogged(1)) dbg::LogMessage(Position(L"SaveAll", __LINE__), 1, L"SaveAll");
    return T::SaveAll();
}

template <typename T>
std::wstring
QVBackupLog<T>::GetBackupFileName(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                                  const std::wstring& p_strFTP, const std::wstring& p_strSubdir) {
    if (dbg::IsLogged(0))
        dbg::LogMessage(Position(L"GetBackupFileName", __LINE__), 0,
                        L"GetBackupFileName(\"" + Masked(p_strSource) + L"\",\"" +
                            Masked(p_strTarget) + L"\",\"" + p_strSubdir + L"\")");
    std::wstring l_strResult =
        T::GetBackupFileName(p_strSource, p_strTarget, p_strFTP, p_strSubdir);
    if (dbg::IsLogged(0))
        dbg::LogMessage(Position(L"GetBackupFileName", __LINE__), 0,
                        L"Returning " + Masked(l_strResult) + L"\r\n");
    return l_strResult;
}

// Lists the queued keys with their hive file names. The caller passes its own operation and line,
// so the entries appear under that operation and not under this helper.
template <typename T>
void QVBackupLog<T>::LogRegEntries(const wchar_t* p_pszOperation, unsigned p_nLine) {
    if (!dbg::IsLogged(0)) return;
    // One number per entry in the same order, so the iterator can advance with the loop without an
    // end check. Base names A, A, B give 1, 2, 1, and the files A1.rgs, A2.rgs and B1.rgs.
    std::deque<int> l_numbers = NumberRegEntries(m_RegEntries);
    auto l_itNumber = l_numbers.begin();
    for (const RegEntryType& l_entry : m_RegEntries) {
        std::wstring l_strPosition = Position(p_pszOperation, p_nLine);
        dbg::LogMessage(l_strPosition, 0, L"Key: " + l_entry.strSubkey);
        // This is the section's own folder. During a save QVBackup may write the file elsewhere
        // first, since HiveFolder can redirect it to the staging tree or to the folder built
        // beside the old one.
        dbg::LogMessage(l_strPosition, 0,
                        L"Filename: " + l_entry.strFolder + l_entry.strBaseName +
                            std::to_wstring(*l_itNumber++) + L".rgs");
    }
}

template <typename T> bool QVBackupLog<T>::SaveAllRegEntries() {
    if (dbg::IsLogged(0)) dbg::LogMessage(Position(L"SaveAllRegEntries", __LINE__), 0, L"Start");
    LogRegEntries(L"SaveAllRegEntries", __LINE__);
    bool l_bResult = T::SaveAllRegEntries();
    if (dbg::IsLogged(0))
        dbg::LogMessage(Position(L"SaveAllRegEntries", __LINE__), 0,
                        L"Returning " + std::to_wstring(l_bResult ? 1 : 0) + L"\r\n");
    return l_bResult;
}

template <typename T> bool QVBackupLog<T>::RestoreAllRegEntries() {
    if (dbg::IsLogged(0)) dbg::LogMessage(Position(L"RestoreAllRegEntries", __LINE__), 0, L"Start");
    LogRegEntries(L"RestoreAllRegEntries", __LINE__);
    bool l_bResult = T::RestoreAllRegEntries();
    if (dbg::IsLogged(0))
        dbg::LogMessage(Position(L"RestoreAllRegEntries", __LINE__), 0,
                        L"Returning " + std::to_wstring(l_bResult ? 1 : 0) + L"\r\n");
    return l_bResult;
}

// The member bodies are visible only in this source file, so each T in use needs a line here and
// its extern twin in the header; another T would fail to link.
template class QVBackupLog<QVBackup>;
template class QVBackupLog<QVBackupCompatibility>;
