// The profile selection a sequence takes: "All" alone and beside names, whole names compared
// without case, blanks and doubled separators, a name no profile has, an empty selection and a
// profiles ini that is missing or holds no profile; and the destructor's server disconnect.

#include "backup/profile/QVMachineDataSection.h"
#include "tests/app/steps/StepSequence.h"
#include "tests/backup/profile/ProfileMachine.h"
#include "win/Windows.h"
#include "win/ini/AppProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::ProfileMachine;
using qvtest::StepSequence;

// Four profiles, one hidden on this machine, one with a non-ASCII name (Windows-1252).
const std::string kProfilesIni = "[Quovane]\r\nCntEntries=4\r\nEntry1=InstallAll\r\n"
                                 "Entry2=Data\r\nEntry3=Machine\r\nEntry4=\xDC"
                                 "bung\r\n";
// Machine is hidden on this PC, yet kEveryProfile names it: "All" takes hidden profiles too.
const std::string kComputerIni = "[Quovane]\r\nCntHiddenProfiles=1\r\nHiddenProfile1=Machine\r\n";
const std::wstring kEveryProfile = L"InstallAll;Data;Machine;\u00DCbung";

// One SetProfiles call on a fresh machine and what must hold after it.
struct SelectionCase {
    const char* pszName;
    const std::string* pProfilesIni; // null: no profiles ini
    std::wstring strSelection;
    bool bTaken;
    std::wstring strProfiles; // the selection afterwards
    // Not the same as a refusal: an empty selection is refused with a box but sets no error, while
    // an unknown name or an unusable ini sets it.
    bool bError;
    const wchar_t* pszBox; // a piece of the stop box's text; null: no box
};

// Has a [Data] section but a count of 0: a section alone does not make a profile.
const std::string kNoProfiles = "[Quovane]\r\nCntEntries=0\r\n[Data]\r\nPATH=C:\\Data\r\n";

// Semicolons, commas and line breaks separate names, and blanks around a name are dropped. So "
// data ;;,\r\n MACHINE\t\n" is two names, and they come back in the list's spelling as
// "Data;Machine". One unknown name refuses the whole selection: "Data;Robot" takes nothing, not
// even Data.
const SelectionCase kSelections[] = {
    {"all", &kProfilesIni, L"all", true, kEveryProfile, false, nullptr},
    {"ALL", &kProfilesIni, L"ALL", true, kEveryProfile, false, nullptr},
    {"All twice", &kProfilesIni, L"All;all", true, kEveryProfile, false, nullptr},
    // The selection control's leading "All" beside names selects only the names.
    {"All;A,B", &kProfilesIni, L"All;Data,Machine", true, L"Data;Machine", false, nullptr},
    {"a name holding All", &kProfilesIni, L"InstallAll;Data", true, L"InstallAll;Data", false,
     nullptr},
    {"blanks, case, doubled separators", &kProfilesIni, L" data ;;,\r\n MACHINE\t\n", true,
     L"Data;Machine", false, nullptr},
    {"non-ASCII name in another case", &kProfilesIni, L"\u00FCBUNG", true, L"\u00DCbung", false,
     nullptr},
    {"an unknown name", &kProfilesIni, L"Data;Robot", false, L"", true,
     L"Unknown profile:\r\nRobot"},
    {"a name only part of a profile's", &kProfilesIni, L"Install", false, L"", true, L"Install"},
    {"empty", &kProfilesIni, L"", false, L"", false, L"No Profiles selected!"},
    {"separators only", &kProfilesIni, L" ;, \r\n", false, L"", false, L"No Profiles selected!"},
    {"missing profiles ini", nullptr, L"Data", false, L"", true, L"Missing Quovane.ini!"},
    {"profiles ini without profiles", &kNoProfiles, L"All", false, L"", true,
     L"Missing Quovane.ini!"},
};

// This PC with the profiles ini given (null: none) and a sequence over its two files.
struct SelectionMachine : ProfileMachine {
    explicit SelectionMachine(const std::string* p_pProfilesIni = &kProfilesIni) {
        ComputerIni(kComputerIni);
        // With null no file is written but the path below is still set, which is the missing-ini
        // case.
        if (p_pProfilesIni) Profiles(*p_pProfilesIni);
        // qvtest::kProfilesIni is the file's path; the kProfilesIni of this file is its contents.
        m_steps.SetProfilesIniPath(qvtest::kProfilesIni);
        m_steps.SetComputerIniPath(L"C:\\Computer.ini");
    }
    // Built after the ProfileMachine base and destroyed before it, so the sequence's destructor
    // still finds the emulated machine.
    StepSequence m_steps{QVSteps::kSavePace};
};

TEST(Selection, SetProfilesTakesWholeNamesOrRefusesWithAReason) {
    for (const SelectionCase& c : kSelections) {
        SCOPED_TRACE(c.pszName);
        SelectionMachine l_machine(c.pProfilesIni);
        StepSequence& l_steps = l_machine.m_steps;
        qvtest::ScriptedBoxes l_boxes;
        // The box must be expected before SetProfiles runs, as it is shown and answered within
        // that call; the answer 1 is IDOK.
        if (c.pszBox) l_boxes.Expect(c.pszBox, 1);
        EXPECT_EQ(l_steps.SetProfiles(c.strSelection), c.bTaken);
        EXPECT_EQ(l_steps.GetProfiles(), c.strProfiles);
        EXPECT_EQ(l_steps.ErrorOccured(), c.bError);
        if (c.pszBox) {
            ASSERT_EQ(l_boxes.Handler()->Shown().size(), 1u);
            // 0x10 is MB_ICONERROR with the plain OK button, MB_OK being 0.
            EXPECT_EQ(l_boxes.Handler()->Shown()[0].uType, 0x10u);
        }
    }
}

// An empty selection leaves the earlier one in place, whereas an unknown name clears it, as the
// long-name test below shows.
TEST(Selection, AnEmptySelectionKeepsTheOneTakenBefore) {
    SelectionMachine l_machine;
    StepSequence& l_steps = l_machine.m_steps;
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"No Profiles selected!", 1);
    ASSERT_TRUE(l_steps.SetProfiles(L"Data"));
    EXPECT_FALSE(l_steps.SetProfiles(L""));
    EXPECT_EQ(l_steps.GetProfiles(), L"Data");
}

TEST(Selection, ALongSelectionIsSplitAndALongUnknownNameShownCut) {
    SelectionMachine l_machine;
    StepSequence& l_steps = l_machine.m_steps;

    // Each piece has 7 characters, so the loop ends after 1429 of them, at 10003 characters.
    std::wstring l_strMany;
    while (l_strMany.size() < 10000) l_strMany += L" Data ,";
    EXPECT_TRUE(l_steps.SetProfiles(l_strMany));
    // Names given repeatedly are kept repeatedly, unlike "All;all", which gives each profile once.
    EXPECT_EQ(l_steps.GetProfiles().substr(0, 10), L"Data;Data;");

    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Unknown profile:", 1);
    EXPECT_FALSE(l_steps.SetProfiles(std::wstring(10000, L'x')));
    ASSERT_EQ(l_boxes.Handler()->Shown().size(), 1u);
    // The name alone has 10000 characters, so a text below 200 proves it was cut for the box.
    EXPECT_LT(l_boxes.Handler()->Shown()[0].strText.size(), 200u);
    EXPECT_TRUE(l_steps.GetProfiles().empty());
}

TEST(Teardown, TheDestructorDisconnectsTheSectionsServersAndKeepsTheList) {
    // The emulated network: host S1 with an address that answers a ping, and its share Data with a
    // user and password.
    ProfileMachine l_machine("[Hosts]\nS1=10.10.10.41\n[Ping]\n10.10.10.41=answer 1\n"
                             "[Share \\\\S1\\Data]\nUser=u\nPassword=p\n");
    // DATA1 ties the two files together: the components file says which server, directory and
    // login it means, and the profile Line asks for it by that name.
    l_machine.Components("[ServerConnections]\r\nCntItems=1\r\nItem1=DATA1\r\nServer1=\\\\S1\r\n"
                         "Directory1=Data\r\nUsername1=u\r\nPassword1=p\r\n");
    l_machine.Profiles("[Line]\r\nServerConnections=DATA1\r\n");
    // The folder behind the share must exist, or the attributes could not be read even while
    // connected.
    l_machine.m_machine.MakeDir(L"\\\\S1\\Data");
    const auto l_reachable = [] {
        return win::GetFileAttributes(L"\\\\S1\\Data") != win::INVALID_FILE_ATTRIBUTES;
    };
    {
        StepSequence l_steps(QVSteps::kSavePace);
        l_steps.CreateSequence();
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, L"Line");
        // Without this the check after the block would prove nothing, as the share might never
        // have been connected.
        ASSERT_TRUE(l_reachable());
    }
    EXPECT_FALSE(l_reachable());
    // The three steps took the indices 0 to 2, so the next one to add is 3; it is read from the
    // profile after the sequence is gone.
    EXPECT_EQ(win::AppProfile().GetProfileInt(L"RestoreOptions", L"NextStepToAdd", 0), 3u);
}

} // namespace
