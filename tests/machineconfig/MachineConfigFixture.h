#pragma once
// A machine of the test's own with the log going to C:\Temp\machineconfig-test.log, and the
// reboot flag lowered at the start (it is process-wide).

#include "foundation/log/Log.h"
#include "foundation/log/LoggerStream.h"
#include "machineconfig/RebootRequired.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvtest {

class MachineConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bRebootRequired = false;
        m_pLog = dbg::LoggerStream::Create(L"machineconfig-test.log",
                                           dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pLog);
        dbg::LogStreamAccess::Instance().SetLevel(9);
    }
    void TearDown() override {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
        m_pLog.reset();
    }
    std::string Log() const { return m_machine.ReadFile(L"C:\\Temp\\machineconfig-test.log"); }
    bool Logged(const std::string& p_strText) const {
        return Log().find(p_strText) != std::string::npos;
    }

    TestMachine m_machine;
    std::shared_ptr<dbg::LoggerStream> m_pLog;
};

} // namespace qvtest
