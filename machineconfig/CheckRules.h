#pragma once
// Two comparisons of the system check, kept apart from the reads so that their rules can be
// tested on texts.

#include <string>

namespace cfg {

// The AmsNetId text ("a.b.c.d.1.1") begins with the PLC address: its first four parts are the
// address's four octets. A text that merely contains the address ("10.0.0.10.1.1" holds
// "10.0.0.1") does not fit; neither does any address that is no dotted quad.
bool AmsNetIdFitsAddress(const std::wstring& p_strAmsNetId, const std::wstring& p_strAddress);

// The type plate's commission number names the machine number: as numbers when both are
// digits only (the plate pads to five, "04711" is 4711), else as texts, with case.
bool SameKomission(const std::wstring& p_strPlate, const std::wstring& p_strMachineNumber);

} // namespace cfg
