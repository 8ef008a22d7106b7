// The profile list: at most 20 profiles, their types, those hidden on this machine.

#include "backup/profile/QVProfileEntries.h"
#include "tests/backup/profile/ProfileMachine.h"

#include <gtest/gtest.h>

namespace {

using qvtest::ProfileMachine;

class ProfileEntriesTest : public ::testing::Test, public ProfileMachine {
protected:
    // Both paths are set before Read, which takes the profiles from one file and the hidden names
    // from the other. A new object is used for each call, so a list read earlier cannot show
    // through.
    QVProfileEntries Read() {
        QVProfileEntries l_profiles;
        l_profiles.SetComputerIniPath(L"C:\\Computer.ini");
        l_profiles.SetProfilesIniPath(qvtest::kProfilesIni);
        l_profiles.Read();
        return l_profiles;
    }
};

TEST_F(ProfileEntriesTest, ListsTwentyOfTwentyFiveWithTypesAndTheHiddenMarked) {
    std::string l_strIni = "[Quovane]\r\nCntEntries=25\r\n";
    for (int l_n = 1; l_n <= 25; ++l_n)
        l_strIni += "Entry" + std::to_string(l_n) + "=Profile" + std::to_string(l_n) + "\r\n";
    // Profile21 gets a type and is hidden as well, although it lies past the limit of 20. Neither
    // may bring it back into the list.
    l_strIni += "[Profile2]\r\nType=Data\r\n[Profile21]\r\nType=Beyond\r\n";
    Profiles(l_strIni);
    ComputerIni("[Quovane]\r\nCntHiddenProfiles=2\r\nHiddenProfile1=PROFILE3\r\n"
                "HiddenProfile2=profile21\r\n");

    QVProfileEntries l_profiles = Read();
    ASSERT_EQ(l_profiles.GetEntryCount(), 20);
    // Indexes start at 0 while the keys start at 1: Entry1 is index 0, and PROFILE3 hides index 2.
    EXPECT_EQ(l_profiles.GetName(0), L"Profile1");
    EXPECT_EQ(l_profiles.GetName(19), L"Profile20");
    EXPECT_EQ(l_profiles.GetType(1), L"Data");
    EXPECT_EQ(l_profiles.GetType(0), L"");
    EXPECT_FALSE(l_profiles.IsHidden(1));
    EXPECT_TRUE(l_profiles.IsHidden(2)); // hidden in upper case
    EXPECT_EQ(l_profiles.Find(L"profile3"), 2);
    EXPECT_EQ(l_profiles.Find(L"Profile21"), QVProfileEntries::kNotFound);
    EXPECT_FALSE(l_profiles.Exists(L"Profile21"));
    EXPECT_TRUE(l_profiles.Exists(L"PROFILE20"));
    // Beyond the list: nothing, and never offered.
    EXPECT_EQ(l_profiles.GetName(20), L"");
    EXPECT_EQ(l_profiles.GetType(-1), L"");
    EXPECT_TRUE(l_profiles.IsHidden(20));
}

TEST_F(ProfileEntriesTest, WithoutTheComputerIniTheListStaysEmpty) {
    Profiles("[Quovane]\r\nCntEntries=1\r\nEntry1=Visu\r\n");
    QVProfileEntries l_profiles = Read();
    // The profiles ini does name Visu, but without the computer ini nothing is listed, so no
    // profile is offered whose hidden state is unknown.
    EXPECT_EQ(l_profiles.GetEntryCount(), 0);
    // The section alone is enough; it needs no count of hidden profiles.
    ComputerIni("[Quovane]\r\n");
    l_profiles = Read();
    EXPECT_EQ(l_profiles.GetEntryCount(), 1);
    EXPECT_EQ(l_profiles.Find(L"VISU"), 0);
}

} // namespace
