// Two configurations compared (the restore), one checked for completeness (the save), and the
// lines either mask shows the user.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/settings/Translate.h"
#include "foundation/util/PumpMessages.h"
#include "machineconfig/CheckRules.h"
#include "network/typeplate/InstTypePlate.h"
#include "win/ini/PrivateProfile.h"
#include "win/time/Clock.h"

namespace {

// Together these bound the wait for a started plate at about 60 x 1000 ms, one minute.
constexpr int kPlatePolls = 60;
constexpr win::DWORD kPlatePollMs = 1000;
// [TypePlate] Address is read into a buffer of this many characters.
constexpr win::DWORD kPlateAddressChars = 50;

// Bit 1024 or 2048 of the check, or 0, from the plate the program ini names; 0 also when it
// does not answer the echo.
std::uint32_t CheckTypePlate(const std::wstring& p_strMachineNumber) {
    wchar_t l_szAddress[kPlateAddressChars] = {};
    // A missing key gives the built-in address; a longer entry than the buffer holds is cut to 49
    // characters and the terminator.
    win::GetPrivateProfileString(L"TypePlate", L"Address", L"172.16.17.4", l_szAddress,
                                 kPlateAddressChars, g_strProgramIniPath.c_str());
    const win::UINT l_nPort = win::GetPrivateProfileInt(L"AutoInstall", L"TypePlatePort", 502,
                                                        g_strProgramIniPath.c_str());
    Wiren::InstTypePlate l_plate;
    l_plate.SetAddress(l_szAddress);
    l_plate.SetPort(static_cast<unsigned short>(l_nPort));
    // The 0 returned here is the same as for a matching plate, so a silent one adds nothing to the
    // check mask and only the log tells them apart.
    if (!l_plate.Ping()) {
        QV_LOG_MESSAGE(1, std::wstring(L"Type plate ") + l_szAddress + L" does not answer");
        return 0;
    }
    // A plate whose exchange is over (a reply, a refusal, a failed connection) is waited for
    // no longer.
    if (l_plate.Start()) {
        // IsFinished is tested before each sleep, so a finished exchange costs at most the rest of
        // one second. Messages are pumped because the sleeps block the calling thread.
        for (int l_n = 0; l_n < kPlatePolls && !l_plate.IsFinished(); ++l_n) {
            PumpMessages();
            win::Sleep(kPlatePollMs);
        }
    }
    // A start that failed, a finished exchange and a wait that ran out all arrive here; IsValid
    // alone decides whether there is a commission to compare.
    if (!l_plate.IsValid()) {
        QV_LOG_MESSAGE(0, std::wstring(L"Type plate ") + l_szAddress + L" gave no valid data");
        return QVMachineConfig::kMaskTypePlateData;
    }
    const std::wstring l_strKomission = l_plate.GetKomission();
    QV_LOG_MESSAGE(1, L"Type plate commission " + l_strKomission + L", machine number " +
                          p_strMachineNumber);
    return cfg::SameKomission(l_strKomission, p_strMachineNumber) ? 0
                                                                  : QVMachineConfig::kMaskKomission;
}

} // namespace

// Besides the bool, the result is the global g_nCompareMask, which says what differs. The next
// comparison overwrites it, so a caller must read it before comparing again.
bool QVMachineConfig::operator==(const QVMachineConfig& p_other) const {
    QV_LOG_MESSAGE(0, L"Start");
    // Reset before the identity shortcut, so comparing an object with itself leaves no bits of an
    // earlier comparison behind. That shortcut returns true without looking at m_bValid.
    g_nCompareMask = 0;
    if (this == &p_other) {
        QV_LOG_MESSAGE(0, L"Identical Pointers!");
        return true;
    }
    std::uint32_t l_nMask = 0;
    // Going on after an invalid side: the caller shows every difference there is.
    if (!m_bValid || !p_other.m_bValid) l_nMask |= kMaskInvalid;
    // Compare gives a single outcome, so at most one of the three machine bits is set per
    // comparison.
    switch (m_MachineNumbers.Compare(p_other.m_MachineNumbers)) {
    case MachineConfig::QVMachineNumbers::kCountDiffers:
        l_nMask |= kMaskMachineCount;
        break;
    case MachineConfig::QVMachineNumbers::kTypeDiffers:
        l_nMask |= kMaskMachineType;
        break;
    case MachineConfig::QVMachineNumbers::kNumberDiffers:
        l_nMask |= kMaskMachineNumber;
        break;
    default:
        break;
    }
    const QVNetworkAdapters& l_mine = GetNetworkAdapters();
    const QVNetworkAdapters& l_theirs = p_other.GetNetworkAdapters();
    for (cfg::AdapterFunction l_nFunction = 1; l_nFunction <= 3; ++l_nFunction) {
        const std::wstring l_strMine = l_mine.GetIpAddress(l_nFunction);
        const std::wstring l_strTheirs = l_theirs.GetIpAddress(l_nFunction);
        QV_LOG_MESSAGE(1, L"Function " + std::to_wstring(l_nFunction) + L": " + l_strMine +
                              L" against " + l_strTheirs);
        // Two stand-ins differ only by the station number: no adapter of the function differs.
        if (!l_mine.HasFunction(l_nFunction) && !l_theirs.HasFunction(l_nFunction)) continue;
        // An address counts as different only when both sides are fixed, since one handed out by
        // DHCP may change at any time. When just one side has an adapter for the function, the
        // comparison still takes place.
        if (l_strMine != l_strTheirs && !l_mine.IsDhcpEnabled(l_nFunction) &&
            !l_theirs.IsDhcpEnabled(l_nFunction))
            l_nMask |= kMaskAddress;
    }
    g_nCompareMask = l_nMask;
    return l_nMask == 0;
}

// Collects each problem found instead of stopping at the first; 0 means nothing was found. The
// mask is only returned, and g_nCompareMask is left alone.
std::uint32_t QVMachineConfig::Check() {
    std::uint32_t l_nMask = 0;
    if (!m_bValid) l_nMask |= kMaskInvalid;
    if (m_MachineNumbers.GetCount() == 0) l_nMask |= kMaskMachineCount;
    if (GetNetworkAdapters().GetNetworkCount() == 0) l_nMask |= kMaskNoAdapter;
    // The AmsNetId is judged only where the runtime is installed and the PC is not marked as
    // pre-installed; it must fit the function-1 address.
    if (!m_bPreInstalled && m_TwinCat.IsInstalled() &&
        !cfg::AmsNetIdFitsAddress(m_strAmsNetId, GetIpAddress(1))) {
        QV_LOG_MESSAGE(0, L"AmsNetId " + m_strAmsNetId + L" does not fit the PLC address " +
                              GetIpAddress(1));
        l_nMask |= kMaskAmsNetId;
    }
    // An exception from the object finders is logged and sets no bit, so the type-plate check
    // below still runs.
    try {
        if (!m_ObjectFinderSuite.ConfigOk()) l_nMask |= kMaskObjectFinders;
    } catch (...) {
        QV_LOG_ERROR(L"The object finders failed");
    }
    // The plate is asked only where a cell controller is configured, and only about the machine
    // number at index 0. This can hold the caller for about a minute.
    if (IsCellControllerConfigured()) l_nMask |= CheckTypePlate(GetMachineNumber(0));
    QV_LOG_MESSAGE(0, L"Check mask " + std::to_wstring(l_nMask));
    return l_nMask;
}

// The first line always shows the mask as a decimal number, so 0 gives just "Error Mask: 0" and a
// line break. Bits without a row in the table, such as kMaskAddress and kMaskNoAdapter, show up in
// that number alone.
std::wstring QVMachineConfig::GetErrorMaskText(std::uint32_t p_nMask) const {
    std::wstring l_strText = L"Error Mask: " + std::to_wstring(static_cast<int>(p_nMask)) + L"\r\n";
    if (p_nMask == 0) return l_strText;
    struct Line {
        std::uint32_t nBit;
        const wchar_t* pszText; // none: the object finders' report
    };
    // The order of the rows is the order of the lines shown, whatever the bits' values.
    static const Line kLines[] = {
        {kMaskMachineCount, L"Number of Runtime Systems differs!"},
        {kMaskAmsNetId, L"Invalid Ams Net ID!"},
        {kMaskInvalid, L"Invalid Data!"},
        {kMaskObjectFinders, nullptr},
        {kMaskMachineType, L"Incompatible Machine Types!"},
        {kMaskMachineNumber, L"Different Machine Numbers!"},
        {kMaskTypePlateData, L"Invalid type plate data!"},
        {kMaskKomission, L"Machine number stored on the electronic type plate differs from the "
                         L"local machine number"},
    };
    for (const Line& l_line : kLines) {
        if (!(p_nMask & l_line.nBit)) continue;
        // The report comes from this object's own finders, so the text belongs to the
        // configuration on which Check was called.
        l_strText += l_line.pszText ? Translate(l_line.pszText) : m_ObjectFinderSuite.GetReport();
        l_strText += L"\r\n";
    }
    return l_strText;
}
