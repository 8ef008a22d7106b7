/*
 * Answers message boxes from a script instead of a user. Each expectation holds a piece of text
 * and the button to return, and the boxes shown are kept for later checks. A box nobody expected,
 * or an expectation left over when the script object is destroyed, becomes a test failure.
 */
#include "win/ui/MessageBox.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace win;

TEST(MessageBox, AScriptAnswersTheBoxesItExpectsInOrder) {
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"not enough space", IDYES).Expect(L"", IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, L"There is not enough space on E:\\", L"Quovane", MB_YESNO),
              IDYES);
    EXPECT_EQ(MessageBox(nullptr, L"Copy failed", L"Quovane", MB_ABORTRETRYIGNORE), IDRETRY);
    ASSERT_EQ(l_boxes.Handler()->Shown().size(), 2u);
    EXPECT_EQ(l_boxes.Handler()->Shown()[1].uType, MB_ABORTRETRYIGNORE);
}

TEST(MessageBox, AnUnexpectedBoxFailsTheTestAndShowsItsText) {
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ScriptedBoxes l_boxes;
            EXPECT_EQ(MessageBox(nullptr, L"Overwrite the backup?", L"Quovane", MB_YESNOCANCEL),
                      IDCANCEL);
        },
        "Overwrite the backup?");
    // The leftover is reported when l_boxes is destroyed, so its block has to end inside the
    // macro.
    EXPECT_NONFATAL_FAILURE(
        {
            qvtest::ScriptedBoxes l_boxes;
            l_boxes.Expect(L"never", IDOK);
        },
        "never shown");
}

TEST(MessageBox, WithoutAHandlerNothingIsShownAndZeroComesBack) {
    // The replaced handler is returned and put back, so later tests do not run without it.
    auto l_pOld = SetMessageBoxHandler(nullptr);
    EXPECT_EQ(MessageBox(nullptr, L"x", L"y", MB_OK), 0);
    SetMessageBoxHandler(l_pOld);
    EXPECT_EQ(CancelAnswerOf(MB_YESNO), 0);
    EXPECT_EQ(CancelAnswerOf(MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(ButtonsOf(MB_ABORTRETRYIGNORE), (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
}
