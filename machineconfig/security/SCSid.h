#pragma once
// An account's security identifier, looked up by name on a computer, and its text. The object
// owns the SID's bytes from the lookup on; one object serves one lookup.
//
//   SCSid l_sid;
//   if (l_sid.LookupAccount(L"", L"Operator")) l_strText = l_sid.ToString(); // "S-1-5-21-..."

#include "win/security/SecurityTypes.h"

#include <string>
#include <vector>

class SCSid {
public:
    SCSid() = default;
    virtual ~SCSid() = default;

    // True when the account's SID was found (system empty: this computer). False without a
    // log line for an unknown account; false when the object already holds a SID.
    bool LookupAccount(const std::wstring& p_strSystem, const std::wstring& p_strAccount);
    // Null until a lookup succeeded; owned by the object.
    win::PSID GetSid() const;
    // "S-1-..." for every valid SID, of any number of sub-authorities; empty without one.
    std::wstring ToString() const;

private:
    win::SID_NAME_USE m_eAccountType = win::SidTypeUnknown;
    std::vector<win::BYTE> m_abSid;
};
