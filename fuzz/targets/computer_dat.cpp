// c:\Computer.dat of any bytes, decoded as the machine tool shows it. Whatever a record holds,
// a record built from it decodes to the same address and number with a right check word.

#include "fuzz/support/FuzzMachine.h"
#include "machineconfig/QVComputerDat.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const auto l_contents = QVComputerDat::Decode(qvfuzz::Bytes(p_pData, p_nSize));
    if (!l_contents) return 0;
    QVFUZZ_CHECK(p_nSize == QVComputerDat::kRecordBytes, "a record of another size decodes");
    QVComputerDat l_dat;
    l_dat.SetCellControllerAddress(l_contents->address);
    l_dat.SetMachineNumber(l_contents->nMachineNumber);
    const QVComputerDat::Record l_record = l_dat.BuildRecord();
    const auto l_again = QVComputerDat::Decode(
        std::string(reinterpret_cast<const char*>(l_record.data()), l_record.size()));
    QVFUZZ_CHECK(l_again && l_again->bCheckRight && l_again->address == l_contents->address &&
                     l_again->nMachineNumber == l_contents->nMachineNumber,
                 "a record built from a decoded one does not decode to it");
    return 0;
}
