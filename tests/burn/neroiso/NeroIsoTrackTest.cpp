/*
 * Checks the objects that present files and folders to the Nero ISO interface. An entry loads one
 * path and then hands out a handle, which opens a file's data, or an iterator over a folder's
 * contents; a track collects entries and lists them in the same way. The helpers List and ReadAll
 * drive these interfaces, and the caller owns what CreateIterator, CreateHandle, Clone and Open
 * return.
 */
#include "burn/nero/QVNeroIsoEntry.h"
#include "burn/nero/QVNeroIsoHandle.h"
#include "burn/nero/QVNeroIsoIterator.h"
#include "burn/nero/QVNeroIsoTrack.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The entries an iterator lists: wide name and length.
std::set<std::pair<std::wstring, std::int64_t>> List(win::CNeroIsoIterator* p_pIter) {
    // Takes ownership, so a caller can pass a new iterator directly. There is no null check: a
    // list without entries has to be an iterator whose Current is null at once.
    std::unique_ptr<win::CNeroIsoIterator> l_pIter(p_pIter);
    std::set<std::pair<std::wstring, std::int64_t>> l_result;
    for (win::CNeroIsoEntry* l_p = l_pIter->Current(); l_p;
         l_pIter->Next(), l_p = l_pIter->Current())
        l_result.insert({l_p->WideName(), l_p->GetLength()});
    return l_result;
}

std::string ReadAll(win::CNeroIsoHandle& p_handle) {
    std::unique_ptr<win::CNeroDataCallback> l_pData(p_handle.Open());
    if (!l_pData) return "<none>";
    std::string l_str;
    win::BYTE l_buf[3];
    while (!l_pData->AtEnd()) {
        const win::DWORD l_n = l_pData->ReadData(l_buf, sizeof l_buf);
        l_str.append(reinterpret_cast<const char*>(l_buf), l_n);
        // A read that yields nothing ends the loop even if AtEnd stays false, so a failing read
        // cannot hang the test.
        if (l_n == 0) break;
    }
    return l_str;
}

class NeroIsoTrackTest : public ::testing::Test {
protected:
    qvtest::TestMachine m_machine;
};

TEST_F(NeroIsoTrackTest, FolderListsItsContentsWithoutDots) {
    m_machine.WriteFile(L"C:\\Stage\\Data\\a.txt", "alpha");
    m_machine.WriteFile(L"C:\\Stage\\Data\\Sub\\b.bin", "");
    QVNeroIsoEntry l_folder;
    ASSERT_TRUE(l_folder.Load(L"C:\\Stage\\Data"));
    EXPECT_EQ(l_folder.GetLength(), -1);
    EXPECT_STREQ(l_folder.GetName(), "Data");
    EXPECT_EQ(l_folder.CreateHandle(), nullptr);
    using Set = std::set<std::pair<std::wstring, std::int64_t>>;
    // One level is listed: Sub appears as a folder, with length -1, and the b.bin inside it does
    // not.
    EXPECT_EQ(List(l_folder.CreateIterator()), (Set{{L"a.txt", 5}, {L"Sub", -1}}));
    // A pattern lists the matching names in the pattern's folder.
    EXPECT_EQ(List(new QVNeroIsoIterator(L"C:\\Stage\\Data\\*.txt")), (Set{{L"a.txt", 5}}));
    EXPECT_EQ(List(new QVNeroIsoIterator(L"C:\\Stage\\Missing")), Set{});

    QVNeroIsoEntry l_file;
    ASSERT_TRUE(l_file.Load(L"C:\\Stage\\Data\\a.txt"));
    EXPECT_EQ(List(l_file.CreateIterator()), Set{});
    std::unique_ptr<win::CNeroIsoHandle> l_pHandle(l_file.CreateHandle());
    ASSERT_TRUE(l_pHandle);
    EXPECT_EQ(ReadAll(*l_pHandle), "alpha");
    // The clone must deliver the data from the start although the original was already read to its
    // end.
    std::unique_ptr<win::CNeroIsoHandle> l_pClone(l_pHandle->Clone());
    EXPECT_EQ(ReadAll(*l_pClone), "alpha");
}

TEST_F(NeroIsoTrackTest, LengthsOfTwoGigabytesAndMoreAreKept) {
    struct Case {
        const wchar_t* name;
        off_t size;
    };
    // The first is the largest signed 32-bit value and the second is one more. The third,
    // 5368709120, would shrink to 1073741824 if cut to 32 bits.
    const Case kCases[] = {{L"max32.bin", 2147483647LL},
                           {L"two.bin", 2147483648LL},
                           {L"five.bin", 5LL * 1024 * 1024 * 1024}};
    for (const auto& c : kCases) {
        const std::wstring l_strPath = std::wstring(L"C:\\Stage\\") + c.name;
        m_machine.WriteFile(l_strPath, "");
        // Sparse on the host: nothing is written.
        ASSERT_EQ(::truncate(m_machine.HostPath(l_strPath).c_str(), c.size), 0);
        QVNeroIsoEntry l_entry;
        ASSERT_TRUE(l_entry.Load(l_strPath));
        EXPECT_EQ(l_entry.GetLength(), c.size) << c.name;
    }
}

TEST_F(NeroIsoTrackTest, NamesOutsideTheAnsiCodePageAreKeptWhole) {
    const std::wstring l_strPath = L"C:\\Stage\\\u0416\u0443\u0440\u043d\u0430\u043b \u20ac.txt";
    m_machine.WriteFile(l_strPath, "data");
    QVNeroIsoEntry l_entry;
    ASSERT_TRUE(l_entry.Load(l_strPath));
    EXPECT_STREQ(l_entry.WideName(), L"\u0416\u0443\u0440\u043d\u0430\u043b \u20ac.txt");
    // The narrow name shows what the code page can (the euro sign is in Windows-1252).
    EXPECT_STREQ(l_entry.GetName(), "?????? \x80.txt");
    // Reading has to go through the wide path; the narrow name with its six question marks could
    // not find the file.
    std::unique_ptr<win::CNeroIsoHandle> l_pHandle(l_entry.CreateHandle());
    EXPECT_EQ(ReadAll(*l_pHandle), "data");
}

TEST_F(NeroIsoTrackTest, HandleNameIsCutToTheBuffer) {
    QVNeroIsoHandle l_handle(L"C:\\Stage\\long-name.txt");
    // 22 characters. GetFileName returns this full length whether or not the buffer can hold it.
    const int l_nLength = static_cast<int>(std::wstring(L"C:\\Stage\\long-name.txt").size());
    EXPECT_EQ(l_handle.GetFileName(nullptr, 0), l_nLength);
    char l_sz[8];
    // Filled with 'x' so that a missing terminating 0 would show.
    std::fill(std::begin(l_sz), std::end(l_sz), 'x');
    EXPECT_EQ(l_handle.GetFileName(l_sz, sizeof l_sz), l_nLength);
    EXPECT_STREQ(l_sz, "C:\\Stag");      // 7 characters and the terminating 0
    EXPECT_EQ(l_handle.Open(), nullptr); // the file does not exist
}

TEST_F(NeroIsoTrackTest, TrackHoldsOnlyEntriesThatLoaded) {
    m_machine.WriteFile(L"C:\\Stage\\one.txt", "1");
    m_machine.MakeDir(L"C:\\Stage\\Two");
    QVNeroIsoTrack l_track;
    l_track.SetName(L"Quovane");
    EXPECT_STREQ(l_track.GetName(), "Quovane");
    EXPECT_EQ(List(l_track.CreateIterator()).size(), 0u); // an empty track ends at once
    EXPECT_TRUE(l_track.AddEntry(L"C:\\Stage\\one.txt"));
    // The missing file is refused and not counted, so three additions give a count of 2.
    EXPECT_FALSE(l_track.AddEntry(L"C:\\Stage\\gone.txt"));
    EXPECT_TRUE(l_track.AddEntry(L"C:\\Stage\\Two"));
    EXPECT_EQ(l_track.GetCount(), 2u);
    using Set = std::set<std::pair<std::wstring, std::int64_t>>;
    EXPECT_EQ(List(l_track.CreateIterator()), (Set{{L"one.txt", 1}, {L"Two", -1}}));
    l_track.RemoveAll();
    EXPECT_EQ(l_track.GetCount(), 0u);
}

TEST_F(NeroIsoTrackTest, EntryTimeIsTheLocalModificationTime) {
    // The setting puts local time 60 minutes ahead of UTC here, so 23:30 becomes 00:30.
    m_machine.Reconfigure("[Machine]\nTimeZoneBiasMinutes=60\n");
    m_machine.WriteFile(L"C:\\Stage\\t.txt", "t");
    // 2024-02-29 23:30:00 UTC, an hour before midnight: local time is the next day.
    struct timespec l_times[2] = {{1709249400, 0}, {1709249400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_machine.HostPath(L"C:\\Stage\\t.txt").c_str(), l_times, 0),
              0);
    QVNeroIsoEntry l_entry;
    ASSERT_TRUE(l_entry.Load(L"C:\\Stage\\t.txt"));
    std::tm l_tm{};
    ASSERT_TRUE(l_entry.GetTime(&l_tm));
    // std::tm counts years from 1900 and months from 0, so March 2024 is 124 and 2.
    EXPECT_EQ(l_tm.tm_year, 124);
    EXPECT_EQ(l_tm.tm_mon, 2);
    EXPECT_EQ(l_tm.tm_mday, 1);
    EXPECT_EQ(l_tm.tm_hour, 0);
    EXPECT_EQ(l_tm.tm_min, 30);
    // Days of the year count from 0: 31 for January and 29 for the leap February give 60.
    EXPECT_EQ(l_tm.tm_yday, 60);
    EXPECT_EQ(l_tm.tm_wday, 5);
}

} // namespace
