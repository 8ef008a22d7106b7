// display as a technician runs it: the panel's modes, a mode set and kept across a boot, one
// the panel refuses; show prints the current mode.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::RunTool;

TEST(CmdDisplay, ShowsSetsAndRefusesModes) {
    qvtest::TestMachine l_machine("[Display]\nModes=640x480x8@60; 1280x1024x16@60,75\n");
    const std::string l_strRoot = l_machine.Root();
    auto l_run = RunTool({"display", l_strRoot});
    ASSERT_EQ(l_run.nExit, 0);
    EXPECT_EQ(l_run.strOut, "current   640x480x8@60\n"
                            "registry  640x480x8@60\n"
                            "accepted  640x480x8@60 1280x1024x16@60 1280x1024x16@75\n");

    l_run = RunTool({"display", l_strRoot, "1280x1024x16@75"});
    ASSERT_EQ(l_run.nExit, 0);
    EXPECT_NE(l_run.strOut.find("current   1280x1024x16@75\nregistry  1280x1024x16@75\n"),
              std::string::npos)
        << l_run.strOut;
    ASSERT_EQ(RunTool({"boot", l_strRoot}).nExit, 0);
    EXPECT_NE(RunTool({"show", l_strRoot}).strOut.find("display        1280x1024x16@75\n"),
              std::string::npos);

    EXPECT_EQ(RunTool({"display", l_strRoot, "1024x768x16@60"}).nExit, 1);
    EXPECT_EQ(RunTool({"display", l_strRoot, "big"}).nExit, 2);
    EXPECT_NE(RunTool({"display", l_strRoot}).strOut.find("current   1280x1024x16@75\n"),
              std::string::npos);
}

} // namespace
