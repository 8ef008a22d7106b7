/*
 * Checks the text found for a system error code, and a reboot request whose effect is read back
 * from the simulated machine's pending shutdown.
 */
#include "foundation/util/SystemUtil.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/machine/Shutdown.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSystemError, GivesTheSystemsTextOrNothing) {
    EXPECT_EQ(FormatSystemError(win::ERROR_FILE_NOT_FOUND),
              L"The system cannot find the file specified.\r\n");
    EXPECT_EQ(FormatSystemError(win::ERROR_LOGON_FAILURE),
              L"The user name or password is incorrect.\r\n");
    EXPECT_EQ(FormatSystemError(0xDEAD), L"");
}

TEST(RebootSystem, ReportsWhetherTheRebootWasAccepted) {
    qvtest::TestMachine l_machine;
    EXPECT_FALSE(win::machine::PendingShutdown());
    EXPECT_TRUE(RebootSystem(win::EWX_REBOOT));
    EXPECT_EQ(win::machine::PendingShutdown(), win::EWX_REBOOT);
    // Without this the request accepted above would still be pending at the last check, which
    // expects none after the refused one.
    win::machine::ClearPendingShutdown();

    l_machine.Reconfigure("[Privileges]\nWithheld=SeShutdownPrivilege\n");
    EXPECT_FALSE(RebootSystem(win::EWX_REBOOT));
    EXPECT_FALSE(win::machine::PendingShutdown()) << "no reboot without the privilege";
}

} // namespace
