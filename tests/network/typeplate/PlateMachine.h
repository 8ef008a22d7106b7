#pragma once
// A network test machine for the type plate: the log and fake clock of NetworkMachine, with a
// clock whose sleeps also pass some real time, so that a caller polling in machine-clock
// seconds leaves the plate's worker (real time, on loopback) the moment its exchange takes.
// A quarter of a second a poll makes a check's 60 polls outlast the worker's own 10-second
// deadline: the outcome is the exchange's, not the machine's load.

#include "tests/network/NetworkMachine.h"
#include "win/ini/AppProfile.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace qvtest {

// Registers 5, 6 and 7 of a plate that holds 172.16.0.17 and commission 258.
inline const std::map<int, int> kPlateData = {{5, 0x10AC}, {6, 0x1100}, {7, 0x0102}};
// The plate's request, as the peer notes it.
constexpr const char* kPlateRequestHex = "00 00 00 00 00 0A 01 04 00 00 00 0A 00 00 00 00";

class PacedClock : public win::FakeClock {
public:
    void SleepMs(win::DWORD p_nMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<win::DWORD>(p_nMs, 250)));
        FakeClock::SleepMs(p_nMs);
    }
};

class PlateMachine {
public:
    explicit PlateMachine(const std::string& p_strExtraIni = "") : m_network(p_strExtraIni) {
        m_pOldClock = win::SetClock(m_pClock);
    }
    ~PlateMachine() { win::SetClock(m_pOldClock); }

    TestMachine& Machine() { return m_network.m_machine; }
    bool Logged(const std::string& p_strText) const { return m_network.Logged(p_strText); }
    // Machine-clock milliseconds slept since the machine was made.
    win::ULONGLONG SleptMs() const { return m_pClock->SleptMs(); }
    // The application profile's plate entry, or "(none)".
    static std::wstring Profile(const wchar_t* p_pszKey) {
        return win::AppProfile().GetProfileString(L"Electronic Type Plate", p_pszKey, L"(none)");
    }

private:
    NetworkMachine m_network;
    std::shared_ptr<PacedClock> m_pClock = std::make_shared<PacedClock>();
    std::shared_ptr<win::Clock> m_pOldClock;
};

} // namespace qvtest
