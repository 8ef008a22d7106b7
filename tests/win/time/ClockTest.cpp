/*
 * Checks waiting on a replaceable clock and the conversion between SYSTEMTIME and FILETIME.
 */
#include "win/time/Clock.h"

#include <gtest/gtest.h>

using namespace win;

TEST(Clock, AFakeClockRunsLongWaitsAtOnce) {
    auto l_pFake = std::make_shared<FakeClock>();
    // SetClock returns the clock in use before, which the last line puts back for later tests.
    auto l_pOld = SetClock(l_pFake);
    DWORD l_nStart = GetTickCount();
    for (int l_i = 0; l_i < 600; ++l_i) Sleep(1000); // a 600 s watchdog
    EXPECT_EQ(GetTickCount() - l_nStart, 600000u);
    EXPECT_EQ(l_pFake->SleptMs(), 600000u);
    SetClock(l_pOld);
}

TEST(Clock, SystemTimesConvertBothWays) {
    // The weekday goes in as 0 and comes back as 1, so it is worked out from the date and not
    // copied.
    SYSTEMTIME l_st{2012, 3, 0, 5, 14, 2, 11, 250};
    FILETIME l_ft;
    ASSERT_TRUE(SystemTimeToFileTime(&l_st, &l_ft));
    SYSTEMTIME l_back;
    ASSERT_TRUE(FileTimeToSystemTime(&l_ft, &l_back));
    EXPECT_EQ(l_back.wYear, 2012);
    EXPECT_EQ(l_back.wMonth, 3);
    EXPECT_EQ(l_back.wDay, 5);
    EXPECT_EQ(l_back.wDayOfWeek, 1); // a Monday
    EXPECT_EQ(l_back.wHour, 14);
    EXPECT_EQ(l_back.wMinute, 2);
    EXPECT_EQ(l_back.wSecond, 11);
    EXPECT_EQ(l_back.wMilliseconds, 250);
    // 2011 is no leap year, so it has no 29 February.
    SYSTEMTIME l_bad{2011, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&l_bad, &l_ft));
    // 1970-01-01 is 11644473600 s after 1601-01-01.
    SYSTEMTIME l_epoch{1970, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&l_epoch, &l_ft));
    // A FILETIME counts units of 100 ns, ten million to the second: 11644473600 * 10000000.
    EXPECT_EQ(FileTimeToU64(l_ft), 116444736000000000ULL);
}
