// Firmware.ini as the controller gives it: the two type names and their firmware numbers,
// and the drive firmware that must always exist.

#include "components/firmware/QVElauFirmware.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

// The text of one Firmware.ini, and the types, numbers and error code expected once it is parsed.
struct IniCase {
    const char* pszWhat;
    std::string strRequired;  // the lines of [Required Versions]
    std::string strMustExist; // the line of [ELAU_FIRMWARE]
    std::wstring strControllerType, strDriveType;
    unsigned nController, nDrive, nMustExist, nError;
};

TEST(FirmwareIni, TypesNumbersAndRefusals) {
    // A type name is itself the key of its firmware number, so ControllerType=C400 leads to
    // C400=12. 9999 is what a number holds when it can't be read, and error 2 goes with it. The
    // value must be a number to its end: 12a is refused like twelve. A missing key spoils its own
    // number alone, but an empty controller type, or one with a path in it, leaves both at 9999
    // although MC4=12 is there. The must-exist number falls back to 12, without an error when its
    // key is absent and with error 2 when its value is a word.
    const IniCase kCases[] = {
        {"whole", "ControllerType=C400\r\nAxisControllerType=MC4\r\nC400=12\r\nMC4=13\r\n",
         "ThisMC4VersionMustAlwaysExist=11", L"C400", L"MC4", 12, 13, 11, 0},
        {"no must-exist key: 12",
         "ControllerType=C400\r\nAxisControllerType=MC4\r\nC400=12\r\n"
         "MC4=12\r\n",
         "", L"C400", L"MC4", 12, 12, 12, 0},
        {"type names as keys without regard to case",
         "ControllerType=c400\r\nAxisControllerType=mc4\r\nC400=12\r\nMc4=12\r\n", "", L"c400",
         L"mc4", 12, 12, 12, 0},
        // error 2
        {"no key of the controller type",
         "ControllerType=C400\r\nAxisControllerType=MC4\r\n"
         "MC4=12\r\n",
         "", L"C400", L"MC4", 9999, 12, 12, 2},
        {"no key of the drive type",
         "ControllerType=C400\r\nAxisControllerType=MC4\r\n"
         "C400=12\r\n",
         "", L"C400", L"MC4", 12, 9999, 12, 2},
        {"a number as a word",
         "ControllerType=C400\r\nAxisControllerType=MC4\r\n"
         "C400=twelve\r\nMC4=12\r\n",
         "", L"C400", L"MC4", 9999, 12, 12, 2},
        {"a number with a tail",
         "ControllerType=C400\r\nAxisControllerType=MC4\r\n"
         "C400=12a\r\nMC4=12\r\n",
         "", L"C400", L"MC4", 9999, 12, 12, 2},
        {"a must-exist word",
         "ControllerType=C400\r\nAxisControllerType=MC4\r\nC400=12\r\n"
         "MC4=12\r\n",
         "ThisMC4VersionMustAlwaysExist=eleven", L"C400", L"MC4", 12, 12, 12, 2},
        {"no controller type", "AxisControllerType=MC4\r\nMC4=12\r\n", "", L"", L"MC4", 9999, 9999,
         12, 2},
        {"a type that climbs out of the store",
         "ControllerType=..\\..\\x\r\nAxisControllerType=MC4\r\n..\\..\\x=12\r\nMC4=12\r\n", "",
         L"..\\..\\x", L"MC4", 9999, 9999, 12, 2},
        // 20 characters: the buffer keeps 19, and that name is the key
        {"a type name cut at 19",
         "ControllerType=ABCDEFGHIJKLMNOPQRST\r\nAxisControllerType=MC4"
         "\r\nABCDEFGHIJKLMNOPQRS=12\r\nMC4=12\r\n",
         "", L"ABCDEFGHIJKLMNOPQRS", L"MC4", 12, 12, 12, 0},
    };
    for (const auto& l_case : kCases) {
        qvtest::TestMachine l_machine;
        // strRequired has to end with a line break, or the header of the next section would be
        // joined to its last line. An empty strMustExist leaves a blank line, which stands for the
        // absent key.
        l_machine.WriteFile(L"C:\\Temp\\Firmware.ini",
                            "[Required Versions]\r\n" + l_case.strRequired + "[ELAU_FIRMWARE]\r\n" +
                                l_case.strMustExist + "\r\n");
        // A new object for each case, so that no type, number or error code is carried over from
        // the case before.
        QVElauFirmware l_firmware;
        l_firmware.ParseFirmwareIni(L"C:\\Temp\\Firmware.ini");
        EXPECT_EQ(l_firmware.GetControllerType(), l_case.strControllerType) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetDriveType(), l_case.strDriveType) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetControllerFirmware(), l_case.nController) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetDriveFirmware(), l_case.nDrive) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetMustExistFirmware(), l_case.nMustExist) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetErrorCode(), l_case.nError) << l_case.pszWhat;
    }
}

// A run whose code came from elsewhere.
class CodedFirmware : public QVElauFirmware {
public:
    // Sets the code through the inherited SetError, so a text can be asked for without a run that
    // really fails that way.
    explicit CodedFirmware(std::uint32_t p_nCode) { SetError(p_nCode); }
};

TEST(ElauErrorTexts, TextOfEachCodeAndOfOneOutsideTheTable) {
    qvtest::TestMachine l_machine;
    // 12, 13 and 0xFFFFFFFF share one text, so a code above the known ones still gets a message.
    // The largest value shows that the range check holds for the whole unsigned range.
    const std::pair<std::uint32_t, const wchar_t*> kTexts[] = {
        {0, L"No Error"},
        {5, L"Please upgrade installation with the CD delivered with the servo modules!"},
        {6, L"ELAU firmware folder doesn't exist!"},
        {11, L"Network error!"},
        {12, L"Other Error - see logfile"},
        {13, L"Other Error - see logfile"},
        {0xFFFFFFFF, L"Other Error - see logfile"},
    };
    for (const auto& [l_nCode, l_pszText] : kTexts)
        EXPECT_EQ(CodedFirmware(l_nCode).GetErrorString(), l_pszText) << l_nCode;
}

} // namespace
