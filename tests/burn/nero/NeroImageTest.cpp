/*
 * Burns a staged folder through NeroBurnerImpl on a test machine with a DVD+R in its drive and
 * reads the image back as a listing of paths and sizes. Staging is complete before Run, so the
 * listing can be compared with known names and lengths. Afterwards the medium must no longer count
 * as blank and must carry the volume name.
 */
#include "burn/nero/NeroBurnerImpl.h"
#include "tests/burn/nero/NeroFixture.h"
#include "tests/support/BurnFixture.h"
#include "win/burn/Recorders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>

namespace {

// The staging folder as the disc must show it: names (non-ASCII too), folders, an empty file
// and a sparse file past 2 GiB, which a 32-bit length would have cut.
TEST(NeroImage, XorrisoListsTheStagingFoldersNamesAndSizes) {
    qvtest::NeroMachine l_machine("Media=DVD+R");
    l_machine.Stage(L"Read me.txt", "hello disc");
    l_machine.Stage(L"Empty.dat", "");
    l_machine.Stage(L"Daten\\\u00c4nderung \u20ac.ini", "[x]\r\n");
    l_machine.Stage(L"Daten\\\u0416\u0443\u0440\u043d\u0430\u043b.log", std::string(5000, 'j'));
    l_machine.Stage(L"Daten\\Tief\\Leer\\x.bin", "x");
    l_machine.Stage(L"Big.img", "");
    // 2147487744 bytes; kept in a signed 32-bit length this would read as -2147479552.
    const long long kBig = 2LL * 1024 * 1024 * 1024 + 4096;
    ASSERT_EQ(::truncate(l_machine.Machine().HostPath(L"C:\\Stage\\Big.img").c_str(), kBig), 0);

    burn::NeroBurnerImpl l_impl;
    l_impl.SetSourceFolder(L"C:\\Stage");
    l_impl.SetVolumeName(L"BACKUP");
    ASSERT_NO_THROW(l_impl.Run());

    // A size of -1 marks a folder. Tief and Leer were staged only as parts of a file's path, yet
    // must be listed too.
    const std::map<std::string, long long> l_expected = {
        {"/Read me.txt", 10},
        {"/Empty.dat", 0},
        {"/Big.img", kBig},
        {"/Daten", -1},
        {"/Daten/\xc3\x84nderung \xe2\x82\xac.ini", 5},
        {"/Daten/\xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb.log", 5000},
        {"/Daten/Tief", -1},
        {"/Daten/Tief/Leer", -1},
        {"/Daten/Tief/Leer/x.bin", 1},
    };
    EXPECT_EQ(qvtest::ListImage(win::burn::ImageHostPath(L'F')), l_expected);
    win::burn::MediaInfo l_media;
    ASSERT_EQ(win::burn::GetMediaInfo(L'F', l_media), 0u);
    EXPECT_FALSE(l_media.bBlank);
    EXPECT_EQ(l_media.strLabel, L"BACKUP");
}

} // namespace
