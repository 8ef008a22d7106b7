#pragma once
// One device of the machine's component network, as the network-component library knows it:
// from a scan (NetworkComponentSuiteInterface) or made free (idll::GetNetworkComponentObject)
// and given an address to probe. Used from one thread at a time.
//
// The text getters write into the caller's buffer within the size given in bytes (sizeof of a
// wchar_t array), always NUL-ended: a longer text is cut, and the cut logged. They answer
// whether the whole text fit; a buffer without room for the NUL gets nothing.

#include "network/wirenode/MacId.h"

#include <string>

namespace idll {

class NetworkComponentInterface {
public:
    virtual ~NetworkComponentInterface() = default;

    // Whether a device answers at the address; what it tells of itself is taken over.
    virtual bool Probe() = 0;
    virtual Wirenode::MacId GetMacId() = 0;
    // The address Probe asks (a dotted IPv4 address).
    virtual void SetAddress(const std::wstring& p_strAddress) = 0;
    virtual bool GetCurrentAddress(wchar_t* p_pBuffer, unsigned p_nBytes) = 0;
    // "00-01-05-1A-2B-3C": also its section name in the DHCP server file.
    virtual bool GetMacAddressText(wchar_t* p_pBuffer, unsigned p_nBytes) = 0;
    virtual bool GetManufacturer(wchar_t* p_pBuffer, unsigned p_nBytes) = 0;
    // The role the user gives the device, a name of the possible components; it makes the device
    // known. An empty name takes back an earlier one.
    virtual void SetFunctionality(const std::wstring& p_strFunctionality) = 0;
    // Adds the device's profile to the program ini (see Wirenode.h); true when it was added.
    virtual bool CreateProfile() = 0;
    // Empty for a device the library does not know.
    virtual bool GetProfileName(wchar_t* p_pBuffer, unsigned p_nBytes) = 0;
    // The address the DHCP server is to give it; empty when the library has none.
    virtual bool GetRegularAddress(wchar_t* p_pBuffer, unsigned p_nBytes) = 0;
    // Ends the component's round in the list that handed it out: the list moves on. The
    // component stays valid.
    virtual void Finish() = 0;
};

} // namespace idll
