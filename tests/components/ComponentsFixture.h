/*
 * Sets up and clears the global state that components tests touch: the reboot and unattended
 * flags, the log stream and its level, and the registry pool. SetUp starts the log and TearDown
 * detaches it; in between a test writes its components file, runs the code and searches the log
 * text.
 */
#pragma once
// A machine whose program folder holds the components file the test writes, with ".vbs"
// scripts run by /bin/sh, a log of the test's own and the reboot request cleared.

#include "components/QVComponent.h"
#include "foundation/error/Unattended.h"
#include "foundation/log/Log.h"
#include "foundation/log/LoggerStream.h"
#include "foundation/registry/QVRegistryPool.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvtest {

class ComponentsTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kComponentsFile = L"C:\\Quovane\\Components.ini";

    ComponentsTest() : m_machine("[ScriptHosts]\nvbs=/bin/sh\n") {}

    void SetUp() override {
        g_bComponentRebootRequired = false;
        g_bUnattended = false;
        m_pLog =
            dbg::LoggerStream::Create(L"components-test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pLog);
        dbg::LogStreamAccess::Instance().SetLevel(9);
    }
    void TearDown() override {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(0);
        // The pool outlives the test's machine, so what it holds is dropped here.
        QVRegistryPool::Instance().ClearAll();
        g_bComponentRebootRequired = false;
        g_bUnattended = false;
    }

    void WriteComponents(const std::string& p_strText) const {
        m_machine.WriteFile(kComponentsFile, p_strText);
    }
    std::string LogText() const { return m_machine.ReadFile(L"C:\\Temp\\components-test.log"); }
    bool Logged(const std::string& p_strPart) const {
        return LogText().find(p_strPart) != std::string::npos;
    }

    // Declared before m_pLog, so the test's hold on the log stream ends first, while the machine
    // still exists.
    TestMachine m_machine;
    std::shared_ptr<dbg::LoggerStream> m_pLog;
};

} // namespace qvtest
