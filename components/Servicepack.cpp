/*
 * Answers whether a folder holds a service pack and which version it has. The first IsValid or
 * GetVersion call on a non-empty folder triggers ReadInfo, which keeps both answers in members for
 * later calls.
 */
#include "components/Servicepack.h"

#include "components/ComponentsFile.h"
#include "foundation/log/Log.h"
#include "foundation/treecopier/GFile.h"
#include "foundation/treecopier/TempFolder.h"

namespace cfg {

namespace {

constexpr const wchar_t* kInfoFile = L"InstallSp.ini";

} // namespace

Servicepack::Servicepack(const std::wstring& p_strFolder) : m_strSPFolder(p_strFolder) {
    if (m_strSPFolder.empty()) {
        // Marks the empty folder as read, so neither question goes looking for a bare
        // "InstallSp.ini".
        m_bRead = true;
        return;
    }
    if (m_strSPFolder.back() != L'\\') m_strSPFolder += L'\\';
}

bool Servicepack::IsValid() {
    if (!m_bRead) ReadInfo();
    return m_bValid;
}

GVersionInfo Servicepack::GetVersion() {
    if (!m_bRead) ReadInfo();
    return m_Version;
}

void Servicepack::ReadInfo() {
    // An FTP folder carries a user and a password, which the log never shows.
    QV_LOG_NAMED_VALUE(0, L"m_strSPFolder", dbg::MaskCredentials(m_strSPFolder));
    // Set before the first early return, so a failed read is not repeated at the next question.
    m_bRead = true;
    const std::wstring l_strInfo = m_strSPFolder + kInfoFile;
    qvfile::GFile l_file;
    if (!l_file.Set(l_strInfo) || l_file.GetErrorOccured()) return;
    // Presence alone makes the pack valid: if the copy below fails, IsValid still gives true while
    // the version keeps its default.
    m_bValid = true;

    qvfile::TempFolder l_temp;
    std::wstring l_strError;
    if (l_temp.Path().empty()) {
        QV_LOG_ERROR(L"No temporary folder for " + dbg::MaskCredentials(l_strInfo));
        return;
    }
    if (!qvfile::CopyFileInto(l_strInfo, l_temp.Path(), l_strError)) {
        QV_LOG_ERROR(L"Cannot copy " + dbg::MaskCredentials(l_strInfo) + L": " + l_strError);
        return;
    }
    // The whole text: a version of four two-digit parts is longer than ten characters.
    std::wstring l_strVersion =
        Components::ReadComponentValue(L"Servicepack", L"Version", l_temp.Path() + kInfoFile);
    QV_LOG_VALUE(0, l_strVersion);
    m_Version.Parse(l_strVersion);
}

} // namespace cfg
