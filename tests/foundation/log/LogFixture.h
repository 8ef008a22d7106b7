#pragma once
// A machine with a fixed local time and a log of the test's own in C:\Temp, attached to the
// access point for the test's life.

#include "foundation/log/Log.h"
#include "tests/support/TestMachine.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// 2010-Jan-05 12:34:56 UTC; the test machine's local time is UTC.
inline std::shared_ptr<win::FakeClock> MakeLogClock() {
    return std::make_shared<win::FakeClock>(
        std::chrono::system_clock::time_point(std::chrono::seconds(1262694896)));
}

class LogTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kLogPath = L"C:\\Temp\\Test.log";
    static constexpr const wchar_t* kOldPath = L"C:\\Temp\\Test_old.log";

    void SetUp() override {
        m_pPreviousClock = win::SetClock(MakeLogClock());
        Attach(dbg::LoggerStream::kDefaultMaxSize, 0);
    }
    void TearDown() override {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
        m_pStream.reset();
        win::SetClock(m_pPreviousClock);
    }
    void Attach(win::ULONGLONG p_nMaxSize, unsigned p_nLevel) {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        m_pStream.reset(); // closes the file, so that the next run can move it away
        m_pStream = dbg::LoggerStream::Create(L"Test.log", p_nMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pStream);
        dbg::LogStreamAccess::Instance().SetLevel(p_nLevel);
    }
    std::string Log() const { return m_machine.ReadFile(kLogPath); }
    std::vector<std::string> Lines(const std::wstring& p_strPath = kLogPath) const {
        std::vector<std::string> l_lines;
        std::string l_str = m_machine.ReadFile(p_strPath);
        size_t l_nStart = 0, l_nEnd;
        while ((l_nEnd = l_str.find("\r\n", l_nStart)) != std::string::npos) {
            l_lines.push_back(l_str.substr(l_nStart, l_nEnd - l_nStart));
            l_nStart = l_nEnd + 2;
        }
        EXPECT_EQ(l_nStart, l_str.size()) << "the file ends inside a line";
        return l_lines;
    }

    TestMachine m_machine;
    std::shared_ptr<win::Clock> m_pPreviousClock;
    std::shared_ptr<dbg::LoggerStream> m_pStream;
};

} // namespace qvtest
