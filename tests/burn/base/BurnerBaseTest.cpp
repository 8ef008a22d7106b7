/*
 * Checks what a burner inherits without a back-end: the message forwarded from its current
 * operation and the stored target drive, using stubs that burn nothing.
 */
#include "burn/BurnerBase.h"

#include <gtest/gtest.h>

namespace {

class FixedOp : public burn::BurnOpInterface {
public:
    void Run() override {}
    std::wstring GetMessage() override { return L"Idle 40%"; }
};

// The overrides exist only to make the class concrete. The using declaration makes
// SetCurrentOperation callable from the test, which has to install an operation itself.
class TestBurner : public burn::BurnerBase {
public:
    void Burn() override {}
    bool IsBusy() override { return false; }
    void Cancel() override {}
    void SetSourceFolder(const std::wstring&) override {}
    void SetVolumeName(const std::wstring&) override {}
    void SetWindow(win::HWND) override {}
    std::wstring GetMessages() override { return GetCurrentMessage(); }
    using burn::BurnerBase::SetCurrentOperation;
};

TEST(BurnerBase, CurrentMessageIsEmptyWithoutOperationElseTheOperationsText) {
    TestBurner l_burner;
    EXPECT_EQ(l_burner.GetCurrentMessage(), L"");
    l_burner.SetCurrentOperation(std::make_shared<FixedOp>());
    EXPECT_EQ(l_burner.GetCurrentMessage(), L"Idle 40%");
}

TEST(BurnerInterface, TargetDriveDefaultsToEmpty) {
    TestBurner l_burner;
    EXPECT_EQ(l_burner.GetTargetDrive(), L"");
    l_burner.SetTargetDrive(L"F:\\");
    EXPECT_EQ(l_burner.GetTargetDrive(), L"F:\\");
}

} // namespace
