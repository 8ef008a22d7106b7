// The placeholders of the machine numbers in names and values.

#include "machineconfig/QVObjectFinder.h"

#include "tests/machineconfig/FinderFixture.h"

#include <gtest/gtest.h>

namespace {

using MachineConfig::QVMachineNumbers;
using MachineConfig::QVObjectFinder;

class CompleteEntryTest : public qvtest::FinderTest {};

TEST_F(CompleteEntryTest, EveryPlaceholder) {
    // Two machines with commission numbers, three extensions.
    const QVMachineNumbers l_two = Numbers({{"123", "4711"}, {"456", "4712"}}, {"A1", "B2", "C3"});
    // The second machine has no commission number; no extensions.
    const QVMachineNumbers l_mixed = Numbers({{"123", "4711"}, {"456", "____"}});
    // Numbers inside a placeholder count from 1. Past the last machine `{TYPE3}` and `{SAP3}`
    // vanish, but `{KOMISSION3}` stays as written. `{RTSCOUNT}` gives 3 for two machines with
    // three extensions and 2 for two machines with none. Names are case-sensitive, so `{type_}`
    // isn't replaced.
    const struct {
        const QVMachineNumbers* numbers;
        const wchar_t* pattern;
        // Machine and extension index, both counted from 0. With m=0 and e=2, `{_}.{$}.{_$}`
        // becomes 1.3.3, and with m=1 `{TYPE_}` picks the second machine, 456.
        std::uint32_t m, e;
        const wchar_t* result;
    } l_cases[] = {
        {&l_two, L"D:\\Data\\plain.dat", 1, 2, L"D:\\Data\\plain.dat"},
        {&l_two, L"{TYPE1}-{TYPE2}-{TYPE3}", 0, 0, L"123-456-"},
        {&l_two, L"{KOMISSION1}-{KOMISSION2}-{KOMISSION3}", 0, 0, L"4711-4712-{KOMISSION3}"},
        // The other of the two placeholders of a machine stays.
        {&l_two, L"{SAP1}|{KOMISSION1}", 0, 0, L"{SAP1}|4711"},
        {&l_mixed, L"{SAP2}|{KOMISSION2}", 0, 0, L"____|{KOMISSION2}"},
        {&l_two, L"{SAP3}|{KOMISSION3}", 0, 0, L"|{KOMISSION3}"},
        {&l_two, L"{EXT1},{EXT2},{EXT3},{EXT4}", 0, 0, L"A1,B2,C3,"},
        {&l_two, L"D:\\{TYPE_}\\{KOMISSION_}.dat", 0, 0, L"D:\\123\\4711.dat"},
        {&l_two, L"D:\\{TYPE_}\\{KOMISSION_}.dat", 1, 0, L"D:\\456\\4712.dat"},
        {&l_mixed, L"D:\\{TYPE_}\\{KOMISSION_}{SAP_}.dat", 1, 0, L"D:\\456\\{KOMISSION_}____.dat"},
        {&l_two, L"{TYPE_}{KOMISSION_}", 2, 0, L"{KOMISSION_}"},
        {&l_two, L"{_}.{$}.{_$}", 1, 0, L"2.1.2"},
        {&l_two, L"{_}.{$}.{_$}", 0, 2, L"1.3.3"},
        {&l_two, L"{EXT$}", 1, 1, L"B2"},
        {&l_two, L"{EXT$}", 0, 3, L""},
        {&l_mixed, L"{EXT$}{_$}", 1, 0, L"2"},
        {&l_two, L"{RTSCOUNT}", 0, 0, L"3"},
        {&l_mixed, L"{RTSCOUNT}", 0, 0, L"2"},
        {&l_two, L"{type_}{UNKNOWN}", 0, 0, L"{type_}{UNKNOWN}"},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(QVObjectFinder::CompleteEntry(c.pattern, c.m, c.e, *c.numbers), c.result)
            << c.pattern << " m=" << c.m << " e=" << c.e;
}

TEST_F(CompleteEntryTest, MachineTextsThatWouldLeadANameElsewhereAreRefused) {
    // The list covers separators, a drive colon, closing dots, wildcards, other characters that
    // file names can't hold, and a tab as a control character.
    const char* const l_bad[] = {"1\\..\\..\\x", "12/3", "C:",  "4711..", "47*1",
                                 "47?1",         "47<1", "4|7", "4\"7",   "47\t1"};
    for (const char* l_psz : l_bad) {
        // Each bad text is tried as type, as commission number and as extension, so that a check
        // left out for one of them shows up.
        for (int l_nPlace = 0; l_nPlace < 3; ++l_nPlace) {
            const QVMachineNumbers l_numbers = l_nPlace == 0 ? Numbers({{l_psz, "4711"}})
                                               : l_nPlace == 1
                                                   ? Numbers({{"123", l_psz}})
                                                   : Numbers({{"123", "4711"}}, {l_psz});
            // The pattern has to use the place that holds the bad text. For the commission number
            // it names both `{SAP1}` and `{KOMISSION1}`, since only one of the two is filled in
            // for a machine and the other stays.
            const wchar_t* const l_pszPattern = l_nPlace == 0   ? L"D:\\{TYPE_}\\x.dat"
                                                : l_nPlace == 1 ? L"D:\\{SAP1}{KOMISSION1}.dat"
                                                                : L"D:\\{EXT$}.dat";
            // A refusal gives empty text for the whole name, not a name with the bad part cut out.
            EXPECT_EQ(QVObjectFinder::CompleteEntry(l_pszPattern, 0, 0, l_numbers), L"")
                << l_psz << " in " << l_pszPattern;
        }
    }
    EXPECT_TRUE(Logged("would lead the name elsewhere"));
    // Only a placeholder that is there brings its text in.
    const QVMachineNumbers l_numbers = Numbers({{"1\\..\\x", "4711"}});
    // The type is as bad as those above, but this pattern doesn't ask for it, so the name is
    // completed as usual.
    EXPECT_EQ(QVObjectFinder::CompleteEntry(L"D:\\{KOMISSION_}.dat", 0, 0, l_numbers),
              L"D:\\4711.dat");
}

} // namespace
