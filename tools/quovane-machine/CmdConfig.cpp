// config DIR [FILE]: the machine configuration the program makes of a Computer.ini or
// Computer.txt (by default the machine's own Computer.ini, as the program ini names it), so
// that a backup's file can be inspected before it is restored. Nothing is written.

#include "tools/quovane-machine/Commands.h"

#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/ComputerName.h"
#include "machineconfig/QVMachineConfig.h"
#include "network/ExternalComponents.h"
#include "network/NetworkAssignmentSwap.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/text/Encoding.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace qvmachine {

namespace {

// Used both in the registration and in the message for wrong arguments, so the two cannot drift
// apart.
const char* const kUsage = "config DIR [FILE]        FILE a Windows path of a Computer.ini or "
                           "Computer.txt; default the machine's Computer.ini";

// The configuration holds wide text, while the output streams here take bytes; everything printed
// goes through this as UTF-8.
std::string U(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

// The quotes make empty values and blanks at the ends visible in the output.
std::string Q(const std::wstring& p_str) {
    return "\"" + U(p_str) + "\"";
}

const char* YesNo(bool p_b) {
    return p_b ? "yes" : "no";
}

// Looks a component up by name and checks its real type. The result is null both when the name is
// absent and when the object is not a T, so callers test it before use. The configuration keeps
// ownership; the pointer must not be deleted or kept longer than p_config.
template <typename T>
const T* Component(const QVMachineConfig& p_config, const wchar_t* p_pszName) {
    auto l_it = p_config.GetComponents().find(p_pszName);
    return l_it == p_config.GetComponents().end() ? nullptr
                                                  : dynamic_cast<const T*>(l_it->second.get());
}

void PrintMachines(const QVMachineConfig& p_config) {
    const MachineConfig::QVMachineNumbers& l_numbers = p_config.GetMachineNumbers();
    std::cout << "machines: " << l_numbers.GetCount() << "\n";
    // Indexes count from 0 and the printed numbers from 1.
    for (std::uint32_t l_i = 0; l_i < l_numbers.GetCount(); ++l_i)
        std::cout << "  " << l_i + 1 << ": type " << Q(l_numbers.GetMachineType(l_i)) << ", number "
                  << Q(l_numbers.GetMachineNumber(l_i)) << "\n";
    for (std::uint32_t l_i = 0; l_i < l_numbers.GetExtensionCount(); ++l_i)
        std::cout << "  extension " << l_i + 1 << ": " << Q(l_numbers.GetExtension(l_i)) << "\n";
}

// By function, as the program asks for them; a function without an adapter is left out.
void PrintAdapters(const QVMachineConfig& p_config) {
    const QVNetworkAdapters& l_adapters = p_config.GetNetworkAdapters();
    std::cout << "adapters: " << l_adapters.GetNetworkCount() << ", station number "
              << Q(l_adapters.GetTcpIp()) << "\n";
    // Functions are numbered from 1 up to and including the count. Going by function on the
    // outside fixes the order of the output, whatever the order of the records.
    for (cfg::AdapterFunction l_nFunction = 1; l_nFunction <= cfg::kAdapterFunctionCount;
         ++l_nFunction) {
        for (std::uint32_t l_i = 0; l_i < l_adapters.GetNetworkCount(); ++l_i) {
            const cfg::NetworkData& l_record = l_adapters.GetNetworkData(l_i);
            // The record only tells that the function has an adapter; the values printed are asked
            // for by function number, not taken from the record.
            if (l_record.GetId() != l_nFunction) continue;
            std::cout << "  function " << l_nFunction << " ("
                      << U(QVNetworkAdapters::GetFunctionNetworkName(l_nFunction))
                      << "): " << U(p_config.GetIpAddress(l_nFunction)) << " mask "
                      << U(l_adapters.GetSubnetMask(l_nFunction)) << ", DHCP "
                      << (l_adapters.IsDhcpEnabled(l_nFunction) ? "on" : "off") << ", "
                      << Q(p_config.GetNetworkName(l_nFunction)) << "\n";
            // One line per function: further records with the same id would only repeat the same
            // values.
            break;
        }
    }
}

void PrintComponents(const QVMachineConfig& p_config) {
    std::cout << "touch: type " << p_config.GetTouchType() << ", driver "
              << (p_config.IsTouchInstalled() ? "installed" : "none") << "\n";
    std::cout << "installed components: " << p_config.GetInstalledComponents().size() << "\n";
    for (const QVComponent& l_component : p_config.GetInstalledComponents()) {
        std::cout << "  type " << l_component.GetType() << " item " << l_component.GetItemNo()
                  << " " << Q(l_component.GetItemName());
        // The version is optional, so the line is ended separately after it.
        if (!l_component.GetVersion().empty())
            std::cout << ", version " << U(l_component.GetVersion());
        std::cout << "\n";
    }
    // The named components are optional; one that the file did not yield simply has no line.
    if (const auto* l_pName = Component<cfg::ComputerName>(p_config, cfg::ComputerName::kName))
        std::cout << "computer name: " << Q(l_pName->GetComputerName()) << "\n";
    if (const auto* l_pExternal =
            Component<cfg::ExternalComponents>(p_config, L"ExternalComponents")) {
        std::cout << "external components: " << l_pExternal->GetEntries().size() << "\n";
        for (const auto& l_entry : l_pExternal->GetEntries())
            std::cout << "  " << Q(l_entry.strMacAddress) << " " << Q(l_entry.strIpAddress) << " "
                      << Q(l_entry.strFunctionality) << "\n";
    }
    if (const auto* l_pSwap =
            Component<cfg::NetworkAssignmentSwap>(p_config, L"NetworkAssignmentSwap"))
        std::cout << "adapter swap: " << Q(l_pSwap->GetValue()) << "\n";
}

void PrintRecords(const QVMachineConfig& p_config) {
    std::cout << "AmsNetId: " << Q(p_config.GetAmsNetIdText()) << "\n";
    std::cout << "cell controller: " << Q(p_config.GetCellControllerAddress()) << "\n";
    std::string l_strHidden;
    // The separator is left out while the list is still empty, so two names give "A", "B". Since Q
    // adds quotes, even an empty name makes the list non-empty and the next separator is right.
    for (const std::wstring& l_strName : p_config.GetHiddenProfiles().GetNames())
        l_strHidden += (l_strHidden.empty() ? "" : ", ") + Q(l_strName);
    std::cout << "hidden profiles: " << (l_strHidden.empty() ? "none" : l_strHidden) << "\n";
    const QVAuthenticationSetting& l_auth = p_config.GetAuthentication();
    std::cout << "authentication: " << Q(l_auth.GetText()) << " ("
              << (l_auth.IsEnabled() ? "on" : "off") << ")\n";
    const qvn::QvnBackupInfoData& l_backup = p_config.GetLastLocalBackup();
    // Without a backup the time is the special value not_a_date_time, which to_simple_string would
    // print as such; it is shown as none instead.
    std::cout << "last local backup: "
              << (l_backup.GetBackupTime().is_not_a_date_time()
                      ? std::string("none")
                      : boost::posix_time::to_simple_string(l_backup.GetBackupTime()))
              << ", folder " << Q(l_backup.GetLocalHdBackupDir()) << "\n";
    std::cout << "UseZip: " << YesNo(p_config.IsUseZip())
              << ", extended character sets: " << YesNo(p_config.IsExtCharSetsActive()) << "\n";
}

// Returns 2 for wrong arguments, 1 when the machine or file cannot be used and 0 after printing.
// Errors go to std::cerr, so std::cout carries only the report.
int Run(const std::vector<std::string>& p_args) {
    if (p_args.empty() || p_args.size() > 2) {
        std::cerr << "usage: quovane-machine " << kUsage << "\n";
        return 2;
    }
    // The order matters: the machine is attached before any of its paths or files are used, and
    // InitSettingsPaths runs before the default g_strComputerIniPath is read.
    if (!AttachOrSay(p_args[0])) return 1;
    InitSettingsPaths();
    const std::wstring l_strFile =
        p_args.size() == 2 ? win::text::Utf8ToWide(p_args[1]) : g_strComputerIniPath;
    // A folder has attributes too, so existence alone is not enough and the directory bit is
    // tested as well.
    const win::DWORD l_dwAttributes = win::GetFileAttributes(l_strFile.c_str());
    if (l_dwAttributes == win::INVALID_FILE_ATTRIBUTES ||
        (l_dwAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
        std::cerr << "quovane-machine config: no file " << U(l_strFile) << "\n";
        return 1;
    }
    QVMachineConfig l_config;
    // The file is read completely before the first line is printed, so a file of the wrong kind
    // leaves no partial report.
    if (!l_config.ReadFromComputerFile(l_strFile)) {
        std::cerr << "quovane-machine config: " << U(l_strFile)
                  << " is neither a Computer.ini nor a Computer.txt\n";
        return 1;
    }
    std::cout << U(l_strFile) << "\n";
    PrintMachines(l_config);
    PrintAdapters(l_config);
    std::cout << "display: mode " << l_config.GetDisplayMode() << " "
              << Q(l_config.GetDisplayModeText()) << ", " << l_config.GetDisplayFrequency()
              << " Hz\n";
    // These helpers only read l_config, which lives until Run returns, so the component pointers
    // they fetch stay valid while they print.
    PrintComponents(l_config);
    PrintRecords(l_config);
    return 0;
}

} // namespace

// Constructed during static initialisation, before main. kUsage is a constant set at compile time
// and is therefore ready by then.
Registration g_config("config", {kUsage, Run});

} // namespace qvmachine
