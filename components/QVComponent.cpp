/*
 * Installs or uninstalls one item by reading its program from the components file and running it
 * to its end. The type selects the section and the item number the key; both are applied at the
 * time of reading, so a change of either takes effect with the next call. Install and Uninstall
 * check that the item exists, hand the program to Execute and, on success, set a flag that all
 * components share.
 */
#include "components/QVComponent.h"

#include "backup/QVBackup.h"
#include "components/ComponentsFile.h"
#include "components/InstallerRun.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/log/Log.h"
#include "win/ui/MessageBox.h"

// Nothing in this code sets it back to false, so a later failed install leaves an earlier request
// standing.
bool g_bComponentRebootRequired = false;

namespace {

constexpr win::DWORD kExecutePollMs = 100;

} // namespace

QVComponent::QVComponent() : m_strIniPath(Components::ComponentsFilePath()) {}

QVComponent::~QVComponent() = default;

bool QVComponent::Install(const std::wstring& p_strSource, QVBackup& p_copier) {
    if (!HasItem()) {
        QVErrorInteractive(L"Falsche ID", win::MB_OK).Show();
        return false;
    }
    const std::wstring l_strCopy = ReadItemValue(L"Copy");
    // An item without Copy<n> has nothing to restore and goes straight to its installer.
    if (!l_strCopy.empty()) {
        QV_LOG_MESSAGE(0, L"Copying " + dbg::MaskCredentials(p_strSource) + L" into " + l_strCopy);
        // Starts as Failed because an exception leaves the result of RestoreAll unassigned; the
        // check below then stops the install.
        QVBackup::RunResult l_result = QVBackup::RunResult::Failed;
        try {
            p_copier.AddFile(l_strCopy, p_strSource, L"", 1);
            l_result = p_copier.RestoreAll();
        } catch (const QVBackup::XCancel&) {
            // Logged where it was made.
        } catch (...) {
            QV_LOG_ERROR(L"The copy into " + l_strCopy + L" ended by an exception");
        }
        // Whatever did not come back would be missing to the installer.
        if (l_result != QVBackup::RunResult::Complete) {
            QV_LOG_ERROR(L"The copy into " + l_strCopy + L" did not complete: " + GetItemName() +
                         L" not installed");
            return false;
        }
    }
    // An empty Install<n> ends as NotCompleted in RunInstaller, so an item without an installer
    // does not count as installed.
    if (!Execute(ReadItemValue(L"Install"))) return false;
    g_bComponentRebootRequired = true;
    return true;
}

bool QVComponent::Uninstall() {
    if (!HasItem()) {
        QVErrorInteractive(L"Invalid", win::MB_OK).Show();
        return false;
    }
    if (!Execute(ReadItemValue(L"Uninstall"))) return false;
    g_bComponentRebootRequired = true;
    return true;
}

// Blocks for up to the time-out, 600 s by default. The extra log line is for NotCompleted alone;
// RunInstaller has logged a failure code in full.
bool QVComponent::Execute(const std::wstring& p_strProgram) {
    Components::InstallerOutcome l_outcome =
        Components::RunInstaller(p_strProgram, m_nExecuteTimeout, kExecutePollMs);
    if (l_outcome == Components::InstallerOutcome::NotCompleted) QV_LOG_ERROR(L"An error occured!");
    return l_outcome == Components::InstallerOutcome::Succeeded;
}

std::wstring QVComponent::GetSection() const {
    return SectionOfType(m_nType);
}

// An unknown type, item number 0, a missing file and an empty slot all arrive here as an empty
// name, so this one test covers them.
bool QVComponent::HasItem() const {
    return !GetItemName().empty();
}

std::wstring QVComponent::GetItemName() const {
    return ReadItemValue(L"Item");
}

std::wstring QVComponent::GetDriver() const {
    return ReadItemValue(L"Driver");
}

// With type 1, item number 2 and prefix "Copy" this reads Copy2 in [Touch].
std::wstring QVComponent::ReadItemValue(const std::wstring& p_strPrefix) const {
    // Item numbers start at 1: "Item0" is no item's key.
    if (m_nItemNo == 0) return std::wstring();
    return Components::ReadComponentValue(
        GetSection(), Components::ItemKey(p_strPrefix, static_cast<int>(m_nItemNo)), m_strIniPath);
}

std::wstring QVComponent::SectionOfType(unsigned p_nType) {
    switch (p_nType) {
    case 1:
        return L"Touch";
    case 2:
        return L"Servicepack";
    case 3:
        return L"Control";
    case 4:
        return L"FTP";
    case 5:
        return L"Remote";
    case 6:
        return L"Hmi";
    case 9:
        return L"Dcs";
    case 11:
        return L"ExtCharset";
    default:
        return std::wstring();
    }
}

int QVComponent::GetItemCount(const std::wstring& p_strSection) {
    return Components::ReadItemCount(p_strSection, Components::ComponentsFilePath());
}

// Works without an object, so it makes its own check for numbers below 1 in place of the one in
// ReadItemValue.
std::wstring QVComponent::GetItemNameOfType(unsigned p_nType, int p_nItem) {
    if (p_nItem < 1) return std::wstring();
    return Components::ReadComponentValue(SectionOfType(p_nType),
                                          Components::ItemKey(L"Item", p_nItem),
                                          Components::ComponentsFilePath());
}

bool QVComponent::IsRebootRequired() {
    return g_bComponentRebootRequired;
}
