/*
 * Answers the Windows time calls from one replaceable clock and converts between FILETIME and
 * SYSTEMTIME. Sleeping, ticks and wall time go through CurrentClock, which copies the installed
 * pointer under a mutex, so SetClock redirects later calls in every thread. Wall time becomes a
 * FILETIME first, and the calendar and local forms are derived from that. The conversions count
 * milliseconds from 1601, so units of 100 ns below a millisecond are lost in a SYSTEMTIME.
 */
#include "win/time/Clock.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Machine.h"

#include <mutex>
#include <thread>

namespace win {

namespace {

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }
    // Taken from the steady clock, so setting the system time cannot make ticks jump or run
    // backwards.
    ULONGLONG TickMs() override {
        return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    }
    ULONGLONG TickUs() override {
        return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    }
    void SleepMs(DWORD p_nMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(p_nMs));
    }
};

std::mutex& ClockMutex() {
    // Allocated and never freed, so that threads or destructors still running at process exit can
    // use it. The slot below is kept the same way.
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
// Call it with ClockMutex held; the reference gives direct access to the shared pointer.
std::shared_ptr<Clock>& ClockSlot() {
    static auto* s_p = new std::shared_ptr<Clock>(RealClock());
    return *s_p;
}

// Milliseconds from 1601-01-01, where FILETIME starts, to 1970-01-01, where the system clock's
// count starts: 134774 days.
constexpr long long kEpochDiffMs = 11644473600000LL;

bool IsLeap(int p_nYear) {
    return (p_nYear % 4 == 0 && p_nYear % 100 != 0) || p_nYear % 400 == 0;
}

// Days from 1601-01-01 to the given date (proleptic Gregorian).
long long DaysFrom1601(int p_nYear, int p_nMonth, int p_nDay) {
    static const int kCum[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Counting from 1601, the first year of a 400-year cycle, lets plain divisions count the leap
    // days of finished years. For 1970-01-01, 369 years give 134685 + 92 - 3 + 0 = 134774 days.
    long long l_nY = p_nYear - 1601;
    long long l_nDays = l_nY * 365 + l_nY / 4 - l_nY / 100 + l_nY / 400;
    l_nDays += kCum[p_nMonth - 1] + (p_nMonth > 2 && IsLeap(p_nYear) ? 1 : 0);
    return l_nDays + p_nDay - 1;
}

// Read from the settings at each call. Text that is not a number, or is too large for stoll,
// counts as no bias.
long long BiasMs() {
    std::wstring l_str = machine::Setting(L"TimeZoneBiasMinutes", L"0");
    try {
        return std::stoll(l_str) * 60000LL;
    } catch (...) {
        return 0;
    }
}

} // namespace

std::shared_ptr<Clock> RealClock() {
    static auto s_p = std::make_shared<SystemClock>();
    return s_p;
}

std::shared_ptr<Clock> SetClock(std::shared_ptr<Clock> p_pClock) {
    std::lock_guard<std::mutex> l_lock(ClockMutex());
    // The old clock is copied before the slot is overwritten, so the caller can put it back later.
    auto l_pOld = ClockSlot();
    ClockSlot() = p_pClock ? std::move(p_pClock) : RealClock();
    return l_pOld;
}

// Returns a shared copy, so the lock is not held while a caller sleeps, and a clock replaced
// meanwhile lives until that call ends.
std::shared_ptr<Clock> CurrentClock() {
    std::lock_guard<std::mutex> l_lock(ClockMutex());
    return ClockSlot();
}

FakeClock::FakeClock(std::chrono::system_clock::time_point p_start)
    : m_nNowMs(std::chrono::duration_cast<std::chrono::milliseconds>(p_start.time_since_epoch())
                   .count()) {}

std::chrono::system_clock::time_point FakeClock::Now() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(m_nNowMs.load()));
}

ULONGLONG FakeClock::TickMs() {
    return m_nTickMs.load();
}

void FakeClock::SleepMs(DWORD p_nMs) {
    // Wall time and tick move together. Only sleeping adds to the slept total; a direct Advance
    // does not.
    Advance(std::chrono::milliseconds(p_nMs));
    m_nSleptMs += p_nMs;
    // Let other threads run, as a real sleep would.
    std::this_thread::yield();
}

void FakeClock::Advance(std::chrono::milliseconds p_d) {
    m_nNowMs += p_d.count();
    m_nTickMs += static_cast<unsigned long long>(p_d.count());
}

ULONGLONG FakeClock::SleptMs() const {
    return m_nSleptMs.load();
}

void Sleep(DWORD p_nMilliseconds) {
    CurrentClock()->SleepMs(p_nMilliseconds);
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so it wraps to 0 after about 49.7 days; differences in DWORD
    // arithmetic stay right across one wrap.
    return static_cast<DWORD>(CurrentClock()->TickMs());
}

ULONGLONG GetTickCount64() {
    return CurrentClock()->TickMs();
}

constexpr LONGLONG kPerformanceFrequency = 10000000;

BOOL QueryPerformanceCounter(LARGE_INTEGER* p_pCount) {
    if (!p_pCount) return Fail(ERROR_NOACCESS, FALSE);
    // Ten counts per microsecond match kPerformanceFrequency; the two must change together. With
    // FakeClock, which has no finer tick, the count moves in steps of 10000.
    p_pCount->QuadPart = static_cast<LONGLONG>(CurrentClock()->TickUs()) * 10;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* p_pFrequency) {
    if (!p_pFrequency) return Fail(ERROR_NOACCESS, FALSE);
    p_pFrequency->QuadPart = kPerformanceFrequency;
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* p_pFileTime) {
    if (!p_pFileTime) return;
    long long l_nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          CurrentClock()->Now().time_since_epoch())
                          .count();
    *p_pFileTime = U64ToFileTime(static_cast<ULONGLONG>(l_nMs + kEpochDiffMs) * 10000ULL);
}

void GetSystemTime(SYSTEMTIME* p_pTime) {
    FILETIME l_ft;
    GetSystemTimeAsFileTime(&l_ft);
    FileTimeToSystemTime(&l_ft, p_pTime);
}

void GetLocalTime(SYSTEMTIME* p_pTime) {
    FILETIME l_ft, l_local;
    GetSystemTimeAsFileTime(&l_ft);
    FileTimeToLocalFileTime(&l_ft, &l_local);
    FileTimeToSystemTime(&l_local, p_pTime);
}

BOOL FileTimeToSystemTime(const FILETIME* p_pFileTime, SYSTEMTIME* p_pSystemTime) {
    if (!p_pFileTime || !p_pSystemTime) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    ULONGLONG l_n = FileTimeToU64(*p_pFileTime);
    // With the top bit set the value is outside the signed range and is refused.
    if (l_n >= 0x8000000000000000ULL) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    long long l_nMs = static_cast<long long>(l_n / 10000ULL);
    long long l_nDays = l_nMs / 86400000LL;
    long long l_nRest = l_nMs % 86400000LL;
    SYSTEMTIME& l_st = *p_pSystemTime;
    l_st.wDayOfWeek = static_cast<WORD>((l_nDays + 1) % 7); // 1601-01-01 was a Monday
    // Whole years, then whole months, are taken off until the rest fits. Day 59 of 1601 loses 31
    // and 28 and leaves 0, which is 1 March.
    int l_nYear = 1601;
    while (true) {
        int l_nLen = IsLeap(l_nYear) ? 366 : 365;
        if (l_nDays < l_nLen) break;
        l_nDays -= l_nLen;
        ++l_nYear;
    }
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int l_nMonth = 0;
    while (true) {
        int l_nLen = kLen[l_nMonth] + (l_nMonth == 1 && IsLeap(l_nYear) ? 1 : 0);
        if (l_nDays < l_nLen) break;
        l_nDays -= l_nLen;
        ++l_nMonth;
    }
    l_st.wYear = static_cast<WORD>(l_nYear);
    l_st.wMonth = static_cast<WORD>(l_nMonth + 1);
    l_st.wDay = static_cast<WORD>(l_nDays + 1);
    l_st.wHour = static_cast<WORD>(l_nRest / 3600000);
    l_st.wMinute = static_cast<WORD>(l_nRest / 60000 % 60);
    l_st.wSecond = static_cast<WORD>(l_nRest / 1000 % 60);
    l_st.wMilliseconds = static_cast<WORD>(l_nRest % 1000);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* p_pSystemTime, FILETIME* p_pFileTime) {
    if (!p_pSystemTime || !p_pFileTime) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const SYSTEMTIME& l_st = *p_pSystemTime;
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kLen; the order of these tests matters. Years up to
    // 30827 keep the result below the limit of FileTimeToSystemTime. wDayOfWeek is not read.
    if (l_st.wYear < 1601 || l_st.wYear > 30827 || l_st.wMonth < 1 || l_st.wMonth > 12 ||
        l_st.wDay < 1 ||
        l_st.wDay > kLen[l_st.wMonth - 1] + (l_st.wMonth == 2 && IsLeap(l_st.wYear) ? 1 : 0) ||
        l_st.wHour > 23 || l_st.wMinute > 59 || l_st.wSecond > 59 || l_st.wMilliseconds > 999)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    long long l_nMs = DaysFrom1601(l_st.wYear, l_st.wMonth, l_st.wDay) * 86400000LL +
                      l_st.wHour * 3600000LL + l_st.wMinute * 60000LL + l_st.wSecond * 1000LL +
                      l_st.wMilliseconds;
    *p_pFileTime = U64ToFileTime(static_cast<ULONGLONG>(l_nMs) * 10000ULL);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* p_pFileTime, FILETIME* p_pLocalFileTime) {
    if (!p_pFileTime || !p_pLocalFileTime) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // A bias of 60 adds 3600000 ms, or 36000000000 units of 100 ns. A result before 1601 is held
    // at 0.
    long long l_n = static_cast<long long>(FileTimeToU64(*p_pFileTime)) + BiasMs() * 10000LL;
    *p_pLocalFileTime = U64ToFileTime(static_cast<ULONGLONG>(l_n < 0 ? 0 : l_n));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* p_pLocalFileTime, FILETIME* p_pFileTime) {
    if (!p_pFileTime || !p_pLocalFileTime) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // Takes off what FileTimeToLocalFileTime added, so a round trip gives the same value unless it
    // was held at 0 or the setting changed between.
    long long l_n = static_cast<long long>(FileTimeToU64(*p_pLocalFileTime)) - BiasMs() * 10000LL;
    *p_pFileTime = U64ToFileTime(static_cast<ULONGLONG>(l_n < 0 ? 0 : l_n));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* p_pA, const FILETIME* p_pB) {
    // Both pointers must be valid. The halves are joined first, so the high part outweighs the low
    // one.
    ULONGLONG l_a = FileTimeToU64(*p_pA), l_b = FileTimeToU64(*p_pB);
    return l_a < l_b ? -1 : (l_a > l_b ? 1 : 0);
}

} // namespace win
