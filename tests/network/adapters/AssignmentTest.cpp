// Assigning the live adapters to the functions a Computer.ini names.

#include "network/QVNetworkAdapters.h"
#include "network/QVNetworkAssignment.h"

#include "tests/network/adapters/NetworkFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Matches live adapter descriptions to functions 1 to 7 through the functional keys of
// [CD1_Setup], or through its numbered records when there are no such keys. A test writes the
// section, points a QVNetworkAssignment at the file, hands over the live adapters with their slots
// and asks for the adapter of a function; the question itself brings the assignment up to date. A
// placeholder such as {x} in a key is tried with instance numbers up to 9, and entries of one
// model share the numbering. The remaining tests look at the two lists behind this, the ini
// entries and the local adapters.
constexpr std::uint32_t kNone = QVNetworkAssignment::kNoAdapter;

// The slot each function 1 to 7 is given.
std::vector<std::uint32_t> Slots(QVNetworkAssignment& p_assignment) {
    // GetAdapterForFunction also returns the adapter's text, which is dropped here; the slots
    // alone are compared.
    std::vector<std::uint32_t> l_slots;
    for (cfg::AdapterFunction l_n = 1; l_n <= cfg::kAdapterFunctionCount; ++l_n) {
        // 0 is a real slot, so this start value does not mean "no adapter". A kNone in the result
        // shows that the call wrote the slot for an unserved function as well.
        std::uint32_t l_nSlot = 0;
        p_assignment.GetAdapterForFunction(l_n, l_nSlot);
        l_slots.push_back(l_nSlot);
    }
    return l_slots;
}

// Assign makes a new QVNetworkAssignment each time, so used-up instance numbers and earlier
// assignments cannot leak from one case into the next.
class Assignment : public qvtest::NetworkTest {
protected:
    // The ini's [CD1_Setup], then the live adapters in slot order.
    std::vector<std::uint32_t> Assign(const std::string& p_strSetup,
                                      const std::vector<std::wstring>& p_live) {
        // The file is written before SetIniFile names it, so it is complete whenever the
        // assignment reads it. AssignAdapters is not called here; the first question in Slots has
        // to do that work.
        WriteSetup(p_strSetup);
        QVNetworkAssignment l_assignment;
        l_assignment.SetIniFile(L"C:\\Computer.ini");
        // The position in p_live is the slot, so the numbers a case expects are indexes into its
        // own live list.
        for (std::uint32_t l_i = 0; l_i < p_live.size(); ++l_i)
            l_assignment.AddLocalAdapter(p_live[l_i], l_i);
        return Slots(l_assignment);
    }
};

TEST_F(Assignment, LiveAdaptersByTheirDescriptionsAndNumbers) {
    // Two functions on two cards of one model. Instance 1 is the bare description and instance 2
    // is the one ending in #2, as Windows names a second equal card.
    const std::string l_strPair =
        "TWinCATAdapter=Intel PRO/1000 MT {x}\r\nFactoryAdapter=Intel PRO/1000 MT {x+1}\r\n";
    struct Case {
        const char* what;
        std::string setup;
        std::vector<std::wstring> live;
        std::vector<std::uint32_t> slots; // functions 1 to 7
    };
    // Entries are worked through in sorted order, and the number goes on from the last one used
    // for the model; the offset in the placeholder does not pick the number. In the case with
    // other letters, "Intel" sorts before "intel", so function 3 goes first and gets instance 1 in
    // slot 0 despite its {x+1}. Function 1 goes on with 2 and gets slot 1.
    const Case l_cases[] = {
        {"two equal adapters: the first has no number",
         l_strPair,
         {L"Intel PRO/1000 MT", L"Intel PRO/1000 MT #2"},
         {0, kNone, 1, kNone, kNone, kNone, kNone}},
        {"found whatever the slot order",
         l_strPair,
         {L"Intel PRO/1000 MT #2", L"Broadcom", L"Intel PRO/1000 MT"},
         {2, kNone, 0, kNone, kNone, kNone, kNone}},
        {"one adapter of two: the second function tries 2 to 9 in vain",
         l_strPair,
         {L"Intel PRO/1000 MT"},
         {0, kNone, kNone, kNone, kNone, kNone, kNone}},
        {"only the second instance: the first function takes it",
         l_strPair,
         {L"Intel PRO/1000 MT #2"},
         {0, kNone, kNone, kNone, kNone, kNone, kNone}},
        {"the text after \" - \" is dropped, blanks trimmed",
         l_strPair,
         {L" Intel PRO/1000 MT - Packet Scheduler Miniport",
          L"Intel PRO/1000 MT #2 - Packet Scheduler Miniport"},
         {0, kNone, 1, kNone, kNone, kNone, kNone}},
        {"a key saved with the miniport's ending",
         "TWinCATAdapter=Intel PRO/1000 MT - Packet Scheduler Miniport {x}\r\n",
         {L"Intel PRO/1000 MT"},
         {0, kNone, kNone, kNone, kNone, kNone, kNone}},
        {"keys in other letters are one model: the numbering goes on",
         "TWinCATAdapter=intel pro/1000 mt {x}\r\nFactoryAdapter=Intel PRO/1000 MT {x+1}\r\n",
         {L"Intel PRO/1000 MT", L"Intel PRO/1000 MT #2"},
         {1, kNone, 0, kNone, kNone, kNone, kNone}},
        // The placeholders stand in different places, so only the shared numbering links the
        // two NIC entries: after 1 to 9 the second gets no try; another model starts at #1.
        {"numbers used up",
         "TWinCATAdapter=NIC{x}\r\nFactoryAdapter=N{x+1}IC\r\n"
         "ComponentAdapter=Realtek {x}\r\n",
         {L"N#1IC", L"Realtek"},
         {kNone, 1, kNone, kNone, kNone, kNone, kNone}},
        {"the EtherCAT keys",
         "EtherCat_IO_Adapter=Beckhoff {x}\r\nEtherCATAdapter1=Beckhoff {x+1}\r\n"
         "EtherCATAdapter2=Beckhoff {x+2}\r\nEtherCATAdapter3=Beckhoff {x+3}\r\n",
         {L"Beckhoff #4", L"Beckhoff #3", L"Beckhoff #2", L"Beckhoff"},
         {kNone, kNone, kNone, 3, 2, 1, 0}},
        {"without functional keys: an entry per known record, tried once",
         "NetworkDescription1=Intel PRO/1000 MT\r\nNetworkName1=TWinCAT Access\r\n"
         "NetworkDescription2=Realtek\r\nIpAddress2=150.151.98.2\r\n",
         {L"Realtek", L"Intel PRO/1000 MT #2", L"Intel PRO/1000 MT"},
         {2, kNone, 0, kNone, kNone, kNone, kNone}},
        {"a record's text has no placeholder: no number is tried",
         "NetworkDescription1=Intel PRO/1000 MT\r\nNetworkName1=TWinCAT Access\r\n",
         {L"Intel PRO/1000 MT #2"},
         {kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
        {"no ini and no records",
         "",
         {L"Intel PRO/1000 MT"},
         {kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    };
    for (const auto& c : l_cases) EXPECT_EQ(Assign(c.setup, c.live), c.slots) << c.what;
}

// Without placeholders both entries match the same adapter. An adapter serves one function at a
// time, so the later entry, function 3, takes it over and function 1 ends with none.
TEST_F(Assignment, TwoKeysNamingOneAdapterLeaveTheFirstWithoutIt) {
    EXPECT_EQ(Assign("TWinCATAdapter=Intel PRO/1000 MT\r\nFactoryAdapter=Intel PRO/1000 MT\r\n",
                     {L"Intel PRO/1000 MT"}),
              (std::vector<std::uint32_t>{kNone, kNone, 0, kNone, kNone, kNone, kNone}));
    // The log calls the two functions by their network names, not by their numbers or keys.
    EXPECT_TRUE(Logged("\"Intel PRO/1000 MT\" taken from TWinCAT Access for Factory Network"));
}

// An assignment can be asked, given more adapters and asked again. The second answer must not
// depend on the first, which is why the end result is held against an object that saw all three
// adapters before its single run.
TEST_F(Assignment, ARunAfterAnotherAdapterCameGivesWhatAFreshRunGives) {
    WriteSetup("TWinCATAdapter=Intel PRO/1000 MT {x}\r\nComponentAdapter=Realtek\r\n");
    QVNetworkAssignment l_assignment;
    l_assignment.SetIniFile(L"C:\\Computer.ini");
    l_assignment.AddLocalAdapter(L"INTEL PRO/1000 MT #2", 0);
    std::uint32_t l_nSlot = 0;
    // Instance 1 is missing, so {x} is tried with 2 and finds the card in capital letters. The
    // text returned is the live adapter's own spelling, not that of the key.
    EXPECT_EQ(l_assignment.GetAdapterForFunction(1, l_nSlot), L"INTEL PRO/1000 MT #2");
    EXPECT_EQ(l_nSlot, 0u);

    // The first instance comes: it serves function 1, and the one that did serves none now.
    l_assignment.AddLocalAdapter(L"Intel PRO/1000 MT", 1);
    l_assignment.AddLocalAdapter(L"Realtek", 2);
    // Instance 1 now exists and is tried first, so function 1 moves from slot 0 to slot 1. This
    // needs both the numbering and the old assignment to start afresh.
    EXPECT_EQ(l_assignment.GetAdapterForFunction(1, l_nSlot), L"Intel PRO/1000 MT");
    EXPECT_EQ(l_nSlot, 1u);
    EXPECT_EQ(l_assignment.GetAdapterForFunction(2, l_nSlot), L"Realtek");
    EXPECT_EQ(l_nSlot, 2u);

    QVNetworkAssignment l_fresh;
    l_fresh.SetIniFile(L"C:\\Computer.ini");
    l_fresh.AddLocalAdapter(L"INTEL PRO/1000 MT #2", 0);
    l_fresh.AddLocalAdapter(L"Intel PRO/1000 MT", 1);
    l_fresh.AddLocalAdapter(L"Realtek", 2);
    l_fresh.AssignAdapters();
    // Stops the test here if a list has another size, since the loop below reads three elements
    // without a check of its own.
    ASSERT_EQ(l_assignment.GetLocalAdapters().size(), 3u);
    for (size_t l_i = 0; l_i < 3; ++l_i) {
        // Comparing by position works because both lists are kept sorted by name and hold the same
        // three adapters.
        const auto& l_a = l_assignment.GetLocalAdapters()[l_i];
        const auto& l_b = l_fresh.GetLocalAdapters()[l_i];
        EXPECT_EQ(l_a.strAdapterName, l_b.strAdapterName);
        EXPECT_EQ(l_a.nFunction, l_b.nFunction) << l_a.strAdapterName;
        EXPECT_EQ(l_a.strFunctionalName, l_b.strFunctionalName) << l_a.strAdapterName;
    }
    // It sorts first, so a function left in it would be the answer for function 1.
    EXPECT_EQ(l_fresh.GetLocalAdapters()[0].strAdapterName, L"INTEL PRO/1000 MT #2");
    EXPECT_EQ(l_fresh.GetLocalAdapters()[0].nFunction, 0u);
    EXPECT_EQ(Slots(l_assignment), Slots(l_fresh));
}

// The order matters to the assignment because entries of one model share their numbers: an entry
// that comes earlier gets the lower instance.
TEST_F(Assignment, EntriesOfTheKeysAreSortedAndThoseOfRecordsAreNot) {
    WriteSetup("TWinCATAdapter=Realtek {x}\r\nComponentAdapter=Intel {x+1}\r\n"
               "FactoryAdapter=Intel {x+1}\r\nEtherCATAdapter3=Intel {x+0}\r\n");
    QVNetworkAssignment l_keys;
    l_keys.SetIniFile(L"C:\\Computer.ini");
    std::vector<std::pair<std::wstring, cfg::AdapterFunction>> l_got;
    // A plain {x} is stored as {x+0}, so it sorts ahead of {x+1} of the same model: function 7
    // comes before 2 and 3 although its key is last in the file.
    for (const auto& l_e : l_keys.GetIniEntries()) {
        l_got.emplace_back(l_e.strAdapterName, l_e.nFunction);
        EXPECT_EQ(l_e.strDescription, l_e.strAdapterName);
        EXPECT_EQ(l_e.strFunctionalName, QVNetworkAdapters::GetFunctionNetworkName(l_e.nFunction));
    }
    const std::vector<std::pair<std::wstring, cfg::AdapterFunction>> l_sorted = {
        {L"Intel {x+0}", 7}, {L"Intel {x+1}", 2}, {L"Intel {x+1}", 3}, {L"Realtek {x+0}", 1}};
    EXPECT_EQ(l_got, l_sorted);

    WriteSetup("NetworkDescription1=Zeta\r\nNetworkName1=Factory Network\r\n"
               "NetworkName2=TWinCAT Access\r\nIpAddress2=150.150.98.5\r\n"
               "NetworkDescription3=Alpha\r\nNetworkName3=LAN 3\r\nIpAddress3=150.150.98.6\r\n"
               "NetworkDescription4=Beta\r\nIpAddress4=172.16.17.1\r\n");
    QVNetworkAssignment l_records;
    l_records.SetIniFile(L"C:\\Computer.ini");
    // The list is used a second time, so the entries of the first part must go.
    l_got.clear();
    for (const auto& l_e : l_records.GetIniEntries())
        l_got.emplace_back(l_e.strAdapterName, l_e.nFunction);
    const std::vector<std::pair<std::wstring, cfg::AdapterFunction>> l_inOrder = {
        {L"Zeta", 3}, {L"", 1}, {L"Beta", 2}};
    EXPECT_EQ(l_got, l_inOrder);
    // Despite its name, what is checked of this call is a log line for an entry, network name
    // first and then the adapter text.
    l_records.WriteSetOfTestData();
    EXPECT_TRUE(Logged("Factory Network: Zeta"));
}

// No ini file is set here: the list of local adapters is built, cut and sorted without one.
TEST_F(Assignment, LocalAdaptersAreCutSortedAndLogged) {
    QVNetworkAssignment l_assignment;
    // An adapter with empty text is not taken into the list, so three calls leave two adapters.
    l_assignment.AddLocalAdapter(L"", 0);
    l_assignment.AddLocalAdapter(L"Realtek RTL8139 - Packet Scheduler Miniport #2", 1);
    // The cut is at the first " - ", so " - A - B " goes as a whole, and the tab in front is
    // trimmed as blanks are. In the Realtek text above, the #2 stands behind the cut and is lost
    // with it.
    l_assignment.AddLocalAdapter(L"\tIntel - A - B ", 2);
    ASSERT_EQ(l_assignment.GetLocalAdapters().size(), 2u);
    EXPECT_EQ(l_assignment.GetLocalAdapters()[0].strAdapterName, L"Intel");
    // Sorting puts Intel first, but it keeps the slot it was handed over with, so the position in
    // the list must not be used as a slot.
    EXPECT_EQ(l_assignment.GetLocalAdapters()[0].nAdapterIndex, 2u);
    EXPECT_EQ(l_assignment.GetLocalAdapters()[1].strAdapterName, L"Realtek RTL8139");
    EXPECT_TRUE(Logged("Local adapter\t\tRealtek RTL8139"));
    // At level 0 the line for a local adapter must still reach the log.
    dbg::LogStreamAccess::Instance().SetLevel(0);
    l_assignment.AddLocalAdapter(L"Broadcom", 3);
    EXPECT_TRUE(Logged("Local adapter\t\tBroadcom"));
}

} // namespace
