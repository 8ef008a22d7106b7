// Computer.txt of any bytes, read as the machine configuration reads it and as the machine
// numbers fall back to it. What was read writes and reads back the same (when it is text the
// file's code page can hold), and both readers agree on the machines.

#include "fuzz/support/FuzzMachine.h"
#include "machineconfig/QVComputerTxt.h"
#include "machineconfig/QVMachineNumbers.h"
#include "win/text/Encoding.h"

#include <string>

namespace {

const wchar_t* const kFile = L"C:\\Station\\Computer.txt";

std::wstring Fields(const QVComputerTxt& p_txt) {
    std::wstring l_str = std::to_wstring(p_txt.GetStationNumber()) + L"|" +
                         std::to_wstring(p_txt.GetCount()) + L"|" +
                         std::to_wstring(p_txt.GetNetworkCount());
    for (int l_nPlace = 0; l_nPlace <= QVComputerTxt::kMaxMachines + 1; ++l_nPlace)
        l_str += L"|" + p_txt.GetMachineType(l_nPlace) + L"|" + p_txt.GetMachineNumber(l_nPlace);
    return l_str;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvfuzz::Machine().WriteFile(kFile, qvfuzz::Bytes(p_pData, p_nSize));

    QVComputerTxt l_txt;
    QVFUZZ_CHECK(l_txt.Read(kFile), "an existing Computer.txt is not read");
    QVFUZZ_CHECK(l_txt.GetCount() >= 0 && l_txt.GetCount() <= QVComputerTxt::kMaxMachines,
                 "a machine count outside the places");
    const std::wstring l_strFields = Fields(l_txt);

    // The machine numbers of a Computer.ini that names none come from the file beside it.
    MachineConfig::QVMachineNumbers l_numbers;
    l_numbers.SetIniFile(L"C:\\Station\\Computer.ini");
    l_numbers.Read();
    QVFUZZ_CHECK(l_numbers.GetCount() == static_cast<std::uint32_t>(l_txt.GetCount()),
                 "the machine numbers take another count from Computer.txt");
    for (int l_i = 0; l_i < l_txt.GetCount(); ++l_i)
        QVFUZZ_CHECK(l_numbers.GetMachineType(l_i) == l_txt.GetMachineType(l_i + 1) &&
                         l_numbers.GetMachineNumber(l_i) == l_txt.GetMachineNumber(l_i + 1),
                     "the machine numbers take another machine from Computer.txt");

    bool l_bLossy = false;
    win::text::WideToAnsi(l_strFields, &l_bLossy);
    if (l_bLossy) return 0;
    QVFUZZ_CHECK(l_txt.Write(kFile) == 0, "Computer.txt is not written");
    QVComputerTxt l_again;
    QVFUZZ_CHECK(l_again.Read(kFile) && Fields(l_again) == l_strFields,
                 "Computer.txt does not read back as it was written");
    return 0;
}
