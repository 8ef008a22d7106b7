#pragma once
// What the registry tells of the PLC runtime: whether it is installed (its build number can be
// read), which runtime it is (PLC only, or NC and PLC) and its AmsNetId, the six bytes by which
// the PLC is addressed: the PC's function-1 address a.b.c.d followed by 1 and 1.
//
//   HKEY_LOCAL_MACHINE\SOFTWARE\Beckhoff\TwinCAT\System    Build (DWORD), AmsNetId (6 bytes)
//   HKEY_LOCAL_MACHINE\SOFTWARE\Beckhoff\TwinCAT\Drivers   TcNc (string): the NC runtime
//
// Read once when made; ReadVersion reads again.

#include "win/core/Types.h"

#include <array>
#include <cstdint>
#include <string>

class QVTwinCatRegistry {
public:
    static constexpr std::uint32_t kRuntimeNone = 0;
    static constexpr std::uint32_t kRuntimePlc = 1;
    static constexpr std::uint32_t kRuntimeNcPlc = 2;

    static constexpr const wchar_t* kSystemKey = L"SOFTWARE\\Beckhoff\\TwinCAT\\System";
    static constexpr const wchar_t* kDriversKey = L"SOFTWARE\\Beckhoff\\TwinCAT\\Drivers";

    using AmsNetId = std::array<win::BYTE, 6>;

    // Clears the values and runs ReadVersion.
    QVTwinCatRegistry();
    virtual ~QVTwinCatRegistry();

    // Installed when the DWORD Build can be read (into the build); then the runtime is NC and
    // PLC when the string TcNc can be read, PLC only otherwise. Not installed: build and runtime
    // 0; a Build of another type is logged. Returns installed.
    bool ReadVersion();

    // The value AmsNetId; six zero bytes when it cannot be read. One that is not six bytes of
    // REG_BINARY is logged and reads as six zeros too.
    AmsNetId ReadAmsNetId() const;

    // The value AmsNetId, REG_BINARY, the key made when missing. False when it was not written
    // (the pool logs why).
    bool WriteAmsNetId(const AmsNetId& p_id) const;
    // a, b, c, d, 1, 1 of the address's four octets; each octet is read as an integer.
    static AmsNetId AmsNetIdOf(const std::wstring& p_strAddress);
    // "%i.%i.%i.%i.%i.%i".
    static std::wstring TextOf(const AmsNetId& p_id);

    bool IsInstalled() const { return m_bInstalled; }
    std::uint32_t GetBuild() const { return m_nBuild; }
    std::uint32_t GetRuntimeType() const { return m_nRuntimeType; }

private:
    bool m_bInstalled = false;
    std::uint32_t m_nBuild = 0;
    std::uint32_t m_nRuntimeType = kRuntimeNone;
    const std::wstring m_strRoot = L"HKEY_LOCAL_MACHINE";
};
