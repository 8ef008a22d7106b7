#pragma once
// A machine of the test's own for the network layer: its log at level 9 in
// C:\Temp\network-test.log, and a fake machine clock, so that the echo's and a dropping
// peer's waits pass at once and can be read off.

#include "foundation/log/Log.h"
#include "foundation/log/LoggerStream.h"
#include "tests/support/TestMachine.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvtest {

class NetworkMachine {
public:
    explicit NetworkMachine(const std::string& p_strExtraIni = "") : m_machine(p_strExtraIni) {
        m_pOldClock = win::SetClock(m_pClock);
        m_pLog = dbg::LoggerStream::Create(L"network-test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pLog);
        dbg::LogStreamAccess::Instance().SetLevel(9);
    }
    ~NetworkMachine() {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
        win::SetClock(m_pOldClock);
    }

    std::string Log() const { return m_machine.ReadFile(L"C:\\Temp\\network-test.log"); }
    bool Logged(const std::string& p_strText) const {
        return Log().find(p_strText) != std::string::npos;
    }
    // Machine-clock milliseconds since the fixture was made.
    win::ULONGLONG ClockMs() const { return m_pClock->TickMs(); }

    TestMachine m_machine;

private:
    std::shared_ptr<win::FakeClock> m_pClock = std::make_shared<win::FakeClock>();
    std::shared_ptr<win::Clock> m_pOldClock;
    std::shared_ptr<dbg::LoggerStream> m_pLog;
};

} // namespace qvtest
