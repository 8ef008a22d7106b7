/*
 * Holds the state of one PC's configuration and passes most questions on to the member that knows
 * the answer. A changed machine type or number also renews the computer name, and component
 * installs feed the touch type and the process-wide reboot flag. The Adapt methods change files,
 * ini entries and database values on disk but nothing in the object: the other configuration
 * supplies the numbers to search for, this one the numbers to write. Failed ini writes are logged
 * and returned as false.
 */
#include "machineconfig/QVMachineConfig.h"

#include "components/QVComponentSP.h"
#include "components/Servicepack.h"
#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/ComputerName.h"
#include "machineconfig/ErrorText.h"
#include "machineconfig/QVDBaseEntryFinder.h"
#include "machineconfig/QVIniEntryFinder.h"
#include "machineconfig/QVMissingFileFinder.h"
#include "network/ExternalComponents.h"
#include "network/NetworkAssignmentSwap.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

// One mask for the whole process, so a comparison of another pair of configurations replaces it.
std::atomic<std::uint32_t> g_nCompareMask{0};

namespace {

// Once per pair of paths: a configuration is made for every dialog and run.
void WarnWhenRoutesDiffer() {
    const std::wstring l_strLocal = GetComputerIniPath();
    // Windows paths do not depend on case, so two spellings of one path give no warning.
    if (win::text::EqualNoCase(g_strComputerIniPath, l_strLocal)) return;
    // Shared by all configurations. Only the pair warned of last is kept, so the pairs A, B, A in
    // turn give three warnings.
    static std::mutex s_mutex;
    static std::wstring s_strWarned;
    const std::wstring l_strPair = g_strComputerIniPath + L"|" + l_strLocal;
    {
        // Comparing and storing happen under one lock, so two threads with the same pair log it
        // once; the logging itself runs outside the lock.
        std::lock_guard<std::mutex> l_lock(s_mutex);
        if (s_strWarned == l_strPair) return;
        s_strWarned = l_strPair;
    }
    QV_LOG_MESSAGE(0, L"Warning: the program ini names " + g_strComputerIniPath +
                          L" as Computer.ini, COMPUTER_INI names " + l_strLocal +
                          L"; authentication and backup records go to the second, every other "
                          L"key to the first");
}

// The finder type selects the list in the program ini. The source numbers must be set before
// AdaptAllObjectNames, because the finders complete their patterns with them to recognise what is
// there now.
template <typename Finder>
void Adapt(const MachineConfig::QVMachineNumbers& p_source,
           const MachineConfig::QVMachineNumbers& p_target) {
    Finder l_finder(GetQvnIniPath());
    l_finder.SetMachineNumbers(&p_source);
    l_finder.AdaptAllObjectNames(p_target);
}

} // namespace

QVMachineConfig::QVMachineConfig()
    : m_ObjectFinderSuite(GetComputerIniPath(), GetQvnIniPath()),
      m_NetworkAdapters(&g_strComputerIniPath, QVRegistryPool::Instance()) {
    // The computer-name component gets a pointer to m_MachineNumbers. That member is declared
    // before m_Components and so is destroyed after the map; keep this order in the class.
    const std::shared_ptr<cfg::MachineConfigComponentInterface> l_components[] = {
        std::make_shared<cfg::ComputerName>(&m_MachineNumbers),
        std::make_shared<cfg::ExternalComponents>(),
        std::make_shared<cfg::NetworkAssignmentSwap>(),
    };
    // Each component is filed under the name it gives itself; ComputerNameComponent relies on
    // finding kName among them.
    for (const auto& l_pComponent : l_components)
        m_Components[l_pComponent->GetName()] = l_pComponent;
    WarnWhenRoutesDiffer();
}

QVMachineConfig::~QVMachineConfig() = default;

cfg::ComputerName& QVMachineConfig::ComputerNameComponent() {
    // A missing name makes at() throw std::out_of_range, while a component of another class gives
    // null here and the logic_error below. The returned reference is therefore to an existing
    // component.
    auto* l_pName =
        dynamic_cast<cfg::ComputerName*>(m_Components.at(cfg::ComputerName::kName).get());
    if (!l_pName) throw std::logic_error("The computer-name component is of another class");
    return *l_pName;
}

std::wstring QVMachineConfig::GetIpAddress(cfg::AdapterFunction p_nFunction) const {
    return m_NetworkAdapters.GetIpAddress(p_nFunction);
}

std::wstring QVMachineConfig::GetNetworkName(cfg::AdapterFunction p_nFunction) const {
    return m_NetworkAdapters.GetNetworkName(p_nFunction);
}

std::wstring QVMachineConfig::GetMachineType(std::uint32_t p_nIndex) const {
    return m_MachineNumbers.GetMachineType(p_nIndex);
}

std::wstring QVMachineConfig::GetMachineNumber(std::uint32_t p_nIndex) const {
    return m_MachineNumbers.GetMachineNumber(p_nIndex);
}

bool QVMachineConfig::SetMachineType(std::uint32_t p_nIndex, const std::wstring& p_strText) {
    // A refused text returns before the renewal, so the registry and the ini keep the present
    // computer name.
    if (!m_MachineNumbers.SetMachineType(p_nIndex, p_strText)) return false;
    RenewComputerName();
    return true;
}

bool QVMachineConfig::SetMachineNumber(std::uint32_t p_nIndex, const std::wstring& p_strText) {
    if (!m_MachineNumbers.SetMachineNumber(p_nIndex, p_strText)) return false;
    RenewComputerName();
    return true;
}

bool QVMachineConfig::SetMachineCount(std::uint32_t p_nCount) {
    // Unlike a type or number, a new count does not renew the computer name.
    return m_MachineNumbers.SetCount(p_nCount);
}

void QVMachineConfig::RenewComputerName() {
    // The configuration's own component: a name renewed elsewhere would be written back over
    // by the old one at the next WriteToComputerFile.
    ComputerNameComponent().ApplyDefaultName(g_strComputerIniPath);
}

void QVMachineConfig::ReadMachineNumbers(const std::wstring& p_strIniPath) {
    // Read and Write take no path of their own, so the file has to be set before either call.
    m_MachineNumbers.SetIniFile(p_strIniPath);
    m_MachineNumbers.Read();
}

bool QVMachineConfig::WriteMachineNumbers(const std::wstring& p_strIniPath) {
    m_MachineNumbers.SetIniFile(p_strIniPath);
    return m_MachineNumbers.Write();
}

std::uint32_t QVMachineConfig::GetTouchType() const {
    // The level is tested first, so the log position and value are put together only when they
    // will be logged.
    if (dbg::IsLogged(1)) dbg::LogValue(QV_LOG_POSITION(), 1, L"TouchType", m_nTouchType);
    return m_nTouchType;
}

bool QVMachineConfig::ClearPreInstalled() {
    // Writing a profile string would create a missing file, so its absence is tested first and
    // counts as success: there is no mark to clear.
    if (win::GetFileAttributes(g_strComputerIniPath.c_str()) == win::INVALID_FILE_ATTRIBUTES)
        return true;
    if (win::WritePrivateProfileString(L"CD1_Setup", L"PreInstalled", L"0",
                                       g_strComputerIniPath.c_str()))
        return true;
    QV_LOG_ERROR(L"Cannot write [CD1_Setup] PreInstalled to " + g_strComputerIniPath + L": " +
                 cfg::Win32ErrorText(win::GetLastError()));
    return false;
}

GVersionInfo QVMachineConfig::GetServicepackVersion() const {
    // The version is held as text, as ScanServicepackFolder stores it with ToString, and is parsed
    // back here.
    for (const QVComponent& l_component : m_InstalledComponents)
        if (l_component.GetType() == kServicepackComponent)
            return GVersionInfo(l_component.GetVersion());
    return GVersionInfo();
}

void QVMachineConfig::ScanServicepackFolder(const std::wstring& p_strFolder) {
    cfg::Servicepack l_servicepack(p_strFolder);
    m_bServicepackFound = l_servicepack.IsValid();
    // One service pack at a time: an earlier scan's would answer GetServicepackVersion.
    m_InstalledComponents.erase(std::remove_if(m_InstalledComponents.begin(),
                                               m_InstalledComponents.end(),
                                               [](const QVComponent& p_c) {
                                                   return p_c.GetType() == kServicepackComponent;
                                               }),
                                m_InstalledComponents.end());
    // Leaving only after the removal matters: a folder without a valid service pack must also drop
    // the one found earlier.
    if (!m_bServicepackFound) return;
    QVComponent l_component;
    l_component.SetType(kServicepackComponent);
    l_component.SetItemNo(1);
    l_component.SetVersion(l_servicepack.GetVersion().ToString());
    m_InstalledComponents.push_back(l_component);
}

bool QVMachineConfig::InstallComponent(unsigned p_nType, unsigned p_nItem,
                                       const std::wstring& p_strSource, QVBackup& p_copier) {
    // Held through the base class, so the steps after the choice are the same for a service pack
    // and for any other component.
    std::unique_ptr<QVComponent> l_pComponent;
    if (p_nType == kServicepackComponent)
        l_pComponent = std::make_unique<QVComponentSP>();
    else
        l_pComponent = std::make_unique<QVComponent>();
    // Type and item number must be set before Install, which is given only the source and the
    // copier.
    l_pComponent->SetType(p_nType);
    l_pComponent->SetItemNo(p_nItem);
    bool l_bOk = l_pComponent->Install(p_strSource, p_copier);
    // A failed install keeps the touch driver the PC has.
    if (l_bOk && p_nType == kTouchComponent) {
        // The driver is on the PC by now, so the member takes the item even when the key below
        // cannot be written; the caller then gets false although the driver was installed.
        m_nTouchType = p_nItem;
        if (!win::WritePrivateProfileString(L"CD1_Setup", L"TouchType",
                                            std::to_wstring(p_nItem).c_str(),
                                            g_strComputerIniPath.c_str())) {
            QV_LOG_ERROR(L"Cannot write [CD1_Setup] TouchType to " + g_strComputerIniPath + L": " +
                         cfg::Win32ErrorText(win::GetLastError()));
            l_bOk = false;
        }
    }
    // Asked after a failed install too, since the steps already done may need a restart. The flag
    // is only raised here, so an earlier request stays.
    if (QVComponent::IsRebootRequired()) g_bRebootRequired = true;
    return l_bOk;
}

bool QVMachineConfig::UninstallComponent(unsigned p_nType) {
    // Takes the first entry of the type in list order; further ones of the same type are left
    // alone.
    auto l_it = std::find_if(m_InstalledComponents.begin(), m_InstalledComponents.end(),
                             [&](const QVComponent& p_c) { return p_c.GetType() == p_nType; });
    if (l_it == m_InstalledComponents.end()) {
        QV_LOG_MESSAGE(0, L"No installed component of type " + std::to_wstring(p_nType) +
                              L" to uninstall");
        return false;
    }
    const bool l_bOk = l_it->Uninstall();
    // As with installs, the request counts whatever Uninstall returned.
    if (QVComponent::IsRebootRequired()) g_bRebootRequired = true;
    return l_bOk;
}

void QVMachineConfig::AdaptFileNames(const QVMachineConfig& p_source) const {
    // p_source names the machine the files belong to now, this configuration the one they are to
    // belong to; swapping the two would search for the new names.
    Adapt<MachineConfig::QVMissingFileFinder>(p_source.GetMachineNumbers(), m_MachineNumbers);
}

void QVMachineConfig::AdaptIniEntries(const QVMachineConfig& p_source) const {
    Adapt<MachineConfig::QVIniEntryFinder>(p_source.GetMachineNumbers(), m_MachineNumbers);
}

void QVMachineConfig::AdaptDBaseEntries(const QVMachineConfig& p_source) const {
    Adapt<MachineConfig::QVDBaseEntryFinder>(p_source.GetMachineNumbers(), m_MachineNumbers);
}

std::wstring QVMachineConfig::GetDisplayModeText() const {
    // The initial mode -1, which leaves the display as it is, falls to the default branch and
    // gives an empty text.
    switch (m_nDisplayMode) {
    case 0:
        return L"VGA";
    case 1:
        return L"800x600";
    case 2:
        return L"1280x1024";
    default:
        return std::wstring();
    }
}
