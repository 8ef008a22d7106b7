#pragma once
// Inside the network-component library: a component, what the library learned of its device,
// and how it resolves the device's functionality, profile and regular address (Wirenode.h).

#include "network/ExternalComponents.h"
#include "network/wirenode/NetworkComponentInterface.h"
#include "win/net/Devices.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Wirenode::detail {

class ComponentList;

// The [KnownMacIds] entries of the local Computer.ini, read once per scan.
class KnownMacIds {
public:
    static KnownMacIds ReadLocal();
    // The first entry whose MAC text has these bytes, in any of the usual spellings.
    const cfg::ExternalComponents::ComponentEntry* Find(const win::BYTE p_mac[6]) const;

private:
    std::vector<cfg::ExternalComponents::ComponentEntry> m_entries;
};

// What the library learned of a device: what the device reported, and its MAC's entry.
struct DeviceRecord {
    win::BYTE mac[6] = {};
    std::wstring strMacText;
    std::wstring strManufacturer;
    std::wstring strAddress;
    win::net::DeviceRole reported;
    std::wstring strKnownFunctionality;
    std::wstring strKnownAddress;
};
DeviceRecord LearnDevice(const win::net::Device& p_device, const KnownMacIds& p_known);

// The device's functionality, profile and regular address as the library decides them.
struct ResolvedRole {
    std::wstring strFunctionality; // empty: unknown
    std::wstring strProfile;
    std::wstring strRegularAddress;
    std::vector<std::pair<std::wstring, std::wstring>> profileKeys;
};

class Component : public idll::NetworkComponentInterface {
public:
    Component() = default;
    explicit Component(DeviceRecord p_record) : m_record(std::move(p_record)) {}

    bool Probe() override;
    Wirenode::MacId GetMacId() override;
    void SetAddress(const std::wstring& p_strAddress) override;
    bool GetCurrentAddress(wchar_t* p_pBuffer, unsigned p_nBytes) override;
    bool GetMacAddressText(wchar_t* p_pBuffer, unsigned p_nBytes) override;
    bool GetManufacturer(wchar_t* p_pBuffer, unsigned p_nBytes) override;
    void SetFunctionality(const std::wstring& p_strFunctionality) override;
    bool CreateProfile() override;
    bool GetProfileName(wchar_t* p_pBuffer, unsigned p_nBytes) override;
    bool GetRegularAddress(wchar_t* p_pBuffer, unsigned p_nBytes) override;
    void Finish() override;

    ResolvedRole Resolve() const;
    bool IsKnown() const { return !Resolve().strFunctionality.empty(); }
    // The list hands the component out as its current one; Finish moves it on.
    void HandedOutBy(const std::shared_ptr<ComponentList>& p_pList);

private:
    DeviceRecord m_record;
    std::wstring m_strAssigned;
    std::vector<std::weak_ptr<ComponentList>> m_lists;
};

// Copies the text into the buffer of p_nBytes bytes, cut and NUL-ended; false (logged) when it
// was cut or there was no room.
bool CopyText(const std::wstring& p_strText, wchar_t* p_pBuffer, unsigned p_nBytes,
              const wchar_t* p_pszWhat);

} // namespace Wirenode::detail
