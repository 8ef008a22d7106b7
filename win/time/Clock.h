#pragma once
// Time and waiting behind one interface, so that a test can run a wait of minutes at once:
// a fake clock moves its time forward on Sleep instead of blocking.

#include "win/core/Types.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace win {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall time (UTC) and a monotonic tick, both in milliseconds.
    virtual std::chrono::system_clock::time_point Now() = 0;
    virtual ULONGLONG TickMs() = 0;
    // The same tick in microseconds, for the performance counter; a clock without a finer
    // tick gives whole milliseconds.
    virtual ULONGLONG TickUs() { return TickMs() * 1000; }
    virtual void SleepMs(DWORD p_nMs) = 0;
};

// The real clock; the default.
std::shared_ptr<Clock> RealClock();
// Installs a clock for the process (null restores the real one) and returns the previous one.
std::shared_ptr<Clock> SetClock(std::shared_ptr<Clock> p_pClock);
std::shared_ptr<Clock> CurrentClock();

// A clock for tests: time only moves when Sleep or Advance moves it.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::chrono::system_clock::time_point p_start =
                           std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
    std::chrono::system_clock::time_point Now() override;
    ULONGLONG TickMs() override;
    void SleepMs(DWORD p_nMs) override;
    void Advance(std::chrono::milliseconds p_d);
    // Total time slept through this clock.
    ULONGLONG SleptMs() const;

private:
    std::atomic<long long> m_nNowMs;
    std::atomic<unsigned long long> m_nTickMs{0};
    std::atomic<unsigned long long> m_nSleptMs{0};
};

void Sleep(DWORD p_nMilliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The performance counter runs on the clock's tick at 10 MHz, the frequency Windows reports.
BOOL QueryPerformanceCounter(LARGE_INTEGER* p_pCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* p_pFrequency);
void GetSystemTimeAsFileTime(FILETIME* p_pFileTime);
void GetSystemTime(SYSTEMTIME* p_pTime);
// Local time: UTC plus machine.ini [Machine] TimeZoneBiasMinutes (0 when unset).
void GetLocalTime(SYSTEMTIME* p_pTime);
BOOL FileTimeToSystemTime(const FILETIME* p_pFileTime, SYSTEMTIME* p_pSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* p_pSystemTime, FILETIME* p_pFileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* p_pFileTime, FILETIME* p_pLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* p_pLocalFileTime, FILETIME* p_pFileTime);
LONG CompareFileTime(const FILETIME* p_pA, const FILETIME* p_pB);

} // namespace win
