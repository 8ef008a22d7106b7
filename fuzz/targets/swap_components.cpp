// A backup's Computer.ini of any bytes, its [Quovane] SwapComponents read as the restore reads
// it and the swap made on the PC's own Computer.ini (adapter keys and a TcpIp value). What
// must hold: the values of [CD1_Setup] are only moved between keys, none made up or lost; a
// swap made marks the file and writes the value as it was read; a swap refused leaves the file
// as it was; and a second swap changes nothing.

#include "foundation/settings/SettingsPaths.h"
#include "fuzz/support/FuzzMachine.h"
#include "network/NetworkAssignmentSwap.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const wchar_t* const kBackup = L"D:\\Backup\\Computer.ini";
const char* const kLocal = "[CD1_Setup]\r\n"
                           "NetworkDescription1=Intel PRO/1000\r\n"
                           "NetworkDescription2=Realtek\r\n"
                           "IpAddress1=150.150.98.1\r\n"
                           "IpAddress2=\r\n"
                           "EtherCat_IO_Adapter=Intel PRO/1000\r\n"
                           "TcpIp=7\r\n";

// The values of [CD1_Setup] that are not empty, sorted.
std::vector<std::wstring> SetupValues(const std::wstring& p_strIni) {
    std::vector<wchar_t> l_buffer(65536);
    const win::DWORD l_n = win::GetPrivateProfileSection(
        L"CD1_Setup", l_buffer.data(), static_cast<win::DWORD>(l_buffer.size()), p_strIni.c_str());
    std::vector<std::wstring> l_values;
    for (const wchar_t* l_p = l_buffer.data(); l_p < l_buffer.data() + l_n && *l_p;) {
        const std::wstring l_strLine = l_p;
        l_p += l_strLine.size() + 1;
        const size_t l_nEquals = l_strLine.find(L'=');
        if (l_nEquals != std::wstring::npos && l_nEquals + 1 < l_strLine.size())
            l_values.push_back(l_strLine.substr(l_nEquals + 1));
    }
    std::sort(l_values.begin(), l_values.end());
    return l_values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();
    const std::wstring l_strLocal = GetComputerIniPath();
    l_machine.WriteFile(kBackup, qvfuzz::Bytes(p_pData, p_nSize));
    l_machine.WriteFile(l_strLocal, kLocal);
    const std::vector<std::wstring> l_before = SetupValues(l_strLocal);

    cfg::NetworkAssignmentSwap l_swap;
    QVFUZZ_CHECK(l_swap.ReadFromComputerIni(kBackup), "the backup's value was not read");
    const std::wstring l_strValue = l_swap.GetValue();
    const bool l_bSwapped = l_swap.WriteToSystem();
    const std::string l_strAfter = l_machine.ReadFile(l_strLocal);
    QVFUZZ_CHECK(SetupValues(l_strLocal) == l_before, "values were made up or lost");
    const bool l_bMarked =
        win::GetPrivateProfileInt(L"Quovane", L"Swapped", 0, l_strLocal.c_str()) != 0;
    const bool l_bPairs = !cfg::NetworkAssignmentSwap::ParsePairs(l_strValue).empty();
    if (!l_bSwapped || !l_bPairs) {
        QVFUZZ_CHECK(l_strAfter == kLocal, "a swap not made changed the file");
    } else {
        QVFUZZ_CHECK(l_bMarked, "a swap made left the file unmarked");
        cfg::NetworkAssignmentSwap l_local;
        QVFUZZ_CHECK(l_local.ReadFromSystem() && l_local.GetValue() == l_strValue,
                     "the value written reads back otherwise: " +
                         win::text::WideToUtf8(l_local.GetValue()));
    }
    const bool l_bAgain = l_swap.WriteToSystem();
    QVFUZZ_CHECK(l_bAgain || !l_bSwapped, "a second swap failed where the first did not");
    QVFUZZ_CHECK(l_machine.ReadFile(l_strLocal) == l_strAfter, "a second swap changed the file");
    return 0;
}
