#pragma once
// A machine of the test's own with the log going to C:\Temp\network-test.log at every level.

#include "foundation/log/Log.h"
#include "foundation/log/LoggerStream.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvtest {

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pLog = dbg::LoggerStream::Create(L"network-test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pLog);
        dbg::LogStreamAccess::Instance().SetLevel(9);
    }
    void TearDown() override {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
        m_pLog.reset();
    }
    std::string Log() const { return m_machine.ReadFile(L"C:\\Temp\\network-test.log"); }
    bool Logged(const std::string& p_strText) const {
        return Log().find(p_strText) != std::string::npos;
    }
    // C:\Computer.ini holding [CD1_Setup] with these lines (each "Key=Value").
    void WriteSetup(const std::string& p_strLines) const {
        m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\n" + p_strLines);
    }

    TestMachine m_machine;
    std::shared_ptr<dbg::LoggerStream> m_pLog;
};

} // namespace qvtest
