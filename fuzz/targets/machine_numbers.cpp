// Computer.ini of any bytes, read for the machine numbers and type extensions. Counts stay
// within their places, and what was read writes back and reads the same, except a value that
// still looks quoted, which loses one more pair of quotes at each read (as on Windows), one
// whose quotes kept blanks at its ends, and one cut to the 259 characters a value is read with,
// which may end in blanks a read drops.

#include "fuzz/support/FuzzMachine.h"
#include "machineconfig/QVMachineNumbers.h"

#include <cwctype>
#include <string>

namespace {

const wchar_t* const kFile = L"C:\\Numbers\\Computer.ini";
using MachineConfig::QVMachineNumbers;

bool ReadsOtherwise(const std::wstring& p_str) {
    if (p_str.size() >= 259) return true;
    // Quotes kept blanks at an end that a write without them loses.
    if (!p_str.empty() && (std::iswspace(p_str.front()) || std::iswspace(p_str.back())))
        return true;
    return p_str.size() >= 2 && (p_str[0] == L'"' || p_str[0] == L'\'') && p_str.back() == p_str[0];
}

std::wstring Fields(const QVMachineNumbers& p_numbers, bool& p_bOtherwise) {
    std::wstring l_str = std::to_wstring(p_numbers.GetStatus()) + L"|" +
                         std::to_wstring(p_numbers.GetCount()) + L"|" +
                         std::to_wstring(p_numbers.GetExtensionCount());
    for (std::uint32_t l_i = 0; l_i < QVMachineNumbers::kMaxMachines; ++l_i) {
        for (const std::wstring& l_strValue :
             {p_numbers.GetMachineType(l_i), p_numbers.GetMachineNumber(l_i),
              p_numbers.GetExtension(l_i)}) {
            p_bOtherwise = p_bOtherwise || ReadsOtherwise(l_strValue);
            l_str += L"|" + l_strValue;
        }
    }
    return l_str;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvfuzz::Machine().WriteFile(kFile, qvfuzz::Bytes(p_pData, p_nSize));

    QVMachineNumbers l_numbers;
    l_numbers.SetIniFile(kFile);
    l_numbers.Read();
    QVFUZZ_CHECK(l_numbers.GetCount() <= QVMachineNumbers::kMaxMachines &&
                     l_numbers.GetExtensionCount() <= QVMachineNumbers::kMaxExtensions,
                 "a count outside its places");
    QVFUZZ_CHECK(l_numbers.Compare(l_numbers) == QVMachineNumbers::kEqual,
                 "the machine numbers differ from themselves");
    bool l_bOtherwise = false;
    const std::wstring l_strFields = Fields(l_numbers, l_bOtherwise);
    if (l_numbers.GetStatus() != QVMachineNumbers::kStatusRead || l_bOtherwise) return 0;

    QVFUZZ_CHECK(l_numbers.Write(), "the machine numbers are not written");
    QVMachineNumbers l_again;
    l_again.SetIniFile(kFile);
    l_again.Read();
    QVFUZZ_CHECK(Fields(l_again, l_bOtherwise) == l_strFields,
                 "the machine numbers do not read back as they were written");
    return 0;
}
