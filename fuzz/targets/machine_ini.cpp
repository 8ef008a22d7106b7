// machine.ini of any bytes, attached as a machine root of its own, then read by every facility
// that takes something from it: the drives and their volumes, the shares' logons, the network
// map and its ping rules, the script hosts, the recorders, the withheld privileges and the
// time zone. An attach that fails must say why and leave the process unattached.

#include "fuzz/support/FuzzMachine.h"
#include "win/Windows.h"
#include "win/burn/Recorders.h"
#include "win/machine/Machine.h"
#include "win/net/AddressMap.h"
#include "win/net/Echo.h"
#include "win/process/ScriptHosts.h"
#include "win/security/Token.h"
#include "win/time/Clock.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace win;

namespace {

void ReadDrives() {
    for (const DriveInfo& l_drive : machine::Drives()) {
        const wchar_t l_szRoot[] = {l_drive.cLetter, L':', L'\\', L'\0'};
        GetDriveType(l_szRoot);
        wchar_t l_szLabel[MAX_PATH + 1], l_szFileSystem[MAX_PATH + 1];
        DWORD l_dwSerial = 0, l_dwMaxName = 0, l_dwFlags = 0;
        GetVolumeInformation(l_szRoot, l_szLabel, MAX_PATH + 1, &l_dwSerial, &l_dwMaxName,
                             &l_dwFlags, l_szFileSystem, MAX_PATH + 1);
        ULARGE_INTEGER l_free, l_total, l_totalFree;
        GetDiskFreeSpaceEx(l_szRoot, &l_free, &l_total, &l_totalFree);
    }
    wchar_t l_szDrives[4 * 26 + 1];
    GetLogicalDriveStrings(4 * 26 + 1, l_szDrives);
}

void ReadSections() {
    const MachineIni& l_ini = machine::Ini();
    for (const std::wstring& l_strSection : l_ini.SectionNames()) {
        // [Share \\SERVER\share]
        if (l_strSection.compare(0, 8, L"Share \\\\") != 0) continue;
        const std::wstring l_strUnc = l_strSection.substr(8);
        const size_t l_nSlash = l_strUnc.find(L'\\');
        if (l_nSlash == std::wstring::npos) continue;
        machine::ShareLogon(l_strUnc.substr(0, l_nSlash), l_strUnc.substr(l_nSlash + 1));
    }
    for (const net::MapEntry& l_entry : net::MapEntries()) {
        net::Endpoint l_endpoint;
        net::ResolveEndpoint(l_entry.address, l_entry.nPort, l_endpoint);
        net::DescribeEchoRule(net::EchoRuleFor(l_entry.address));
    }
    for (const auto& l_kv : l_ini.Keys(L"Ping")) {
        net::Ipv4 l_address = 0;
        if (net::ParseIpv4(l_kv.first, l_address)) net::EchoRuleFor(l_address);
    }
    for (const auto& l_kv : l_ini.Keys(L"ScriptHosts")) proc::ScriptHostFor(l_kv.first);
    for (const burn::RecorderInfo& l_recorder : burn::ListRecorders()) {
        burn::MediaInfo l_media;
        burn::GetMediaInfo(l_recorder.cLetter, l_media);
    }
    token::IsPrivilegeEnabled(SE_BACKUP_NAME);
    SYSTEMTIME l_time;
    GetLocalTime(&l_time);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    // A root of its own: an attach replaces the process's machine.
    static const qvtest::TempDir s_root;
    static const bool s_bMade = [] {
        for (const char* l_psz : {"drives/C/Windows", "drives/D"})
            std::filesystem::create_directories(s_root.Path() + "/" + l_psz);
        return true;
    }();
    (void)s_bMade;
    {
        std::ofstream l_out(s_root.Path() + "/machine.ini", std::ios::binary | std::ios::trunc);
        l_out.write(reinterpret_cast<const char*>(p_pData), static_cast<std::streamsize>(p_nSize));
    }
    machine::Detach();
    const std::string l_strProblem = machine::Attach(s_root.Path());
    if (!l_strProblem.empty()) {
        QVFUZZ_CHECK(!machine::IsAttached(), "a failed attach left the machine attached");
        return 0;
    }
    ReadDrives();
    ReadSections();
    machine::Detach();
    return 0;
}
