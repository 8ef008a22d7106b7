#include "foundation/error/ContinueCancelPrompt.h"
#include "foundation/error/IllegalFunctionException.h"
#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/error/Unattended.h"
#include "foundation/error/UnknownException.h"
#include "foundation/log/Log.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

class ErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pStream = dbg::LoggerStream::Create(L"Test.log", dbg::LoggerStream::kDefaultMaxSize);
        dbg::LogStreamAccess::Instance().SetStream(m_pStream);
        dbg::LogStreamAccess::Instance().SetLevel(0);
    }
    void TearDown() override {
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        g_bUnattended = false;
        SetContinueCancelPrompt(nullptr);
    }
    std::string Log() const { return m_machine.ReadFile(L"C:\\Temp\\Test.log"); }
    static size_t Count(const std::string& p_strText, const std::string& p_strPart) {
        size_t l_n = 0;
        for (size_t l_p = p_strText.find(p_strPart); l_p != std::string::npos;
             l_p = p_strText.find(p_strPart, l_p + 1))
            ++l_n;
        return l_n;
    }

    qvtest::TestMachine m_machine;
    std::shared_ptr<dbg::LoggerStream> m_pStream;
};

TEST_F(ErrorTest, UnattendedAnswersEveryTypeWithOneAndShowsNothing) {
    qvtest::ScriptedBoxes l_boxes; // an unexpected box fails the test
    g_bUnattended = true;
    for (win::UINT l_uType : {0x0u, 0x4u, 0x6u, 0x36u, 0x32u})
        EXPECT_EQ(QVErrorInteractive(L"Only 5 KBytes left", l_uType).Show(), 1) << l_uType;
}

TEST_F(ErrorTest, ContinueCancelTypeAsksTheQuestionWhateverTheIconFlags) {
    std::vector<std::wstring> l_asked;
    SetContinueCancelPrompt([&](const std::wstring& p_strText) {
        l_asked.push_back(p_strText);
        return l_asked.size() == 1 ? kContinueAnswer : kCancelAnswer;
    });
    EXPECT_EQ(QVErrorInteractive(L"Go on?", 0x6).Show(), 6);
    EXPECT_EQ(QVErrorInteractive(L"Space?", 0x36).Show(), 7);
    EXPECT_EQ(l_asked, (std::vector<std::wstring>{L"Go on?", L"Space?"}));
}

TEST_F(ErrorTest, ShowsAMessageBoxWithTheApplicationsTitle) {
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Backup drive not found!", win::IDRETRY);
    EXPECT_EQ(QVErrorInteractive(L"Backup drive not found!", L"Quovane Error", 0x35).Show(),
              win::IDRETRY);
    auto l_shown = l_boxes.Handler()->Shown();
    ASSERT_EQ(l_shown.size(), 1u);
    EXPECT_EQ(l_shown[0].strCaption, L"Quovane");
    EXPECT_EQ(l_shown[0].uType, 0x35u);
}

TEST_F(ErrorTest, ABoxThatCannotBeShownGivesTheCancelAnswer) {
    auto l_pOld = win::SetMessageBoxHandler(nullptr);
    struct Case {
        win::UINT uType;
        int nAnswer;
    };
    const Case l_cases[] = {{0x1, win::IDCANCEL}, {0x4, win::IDNO},      {0x32, win::IDABORT},
                            {0x3, win::IDCANCEL}, {0x36, kCancelAnswer}, {0x0, win::IDOK}};
    for (const Case& l_c : l_cases)
        EXPECT_EQ(QVErrorInteractive(L"x", l_c.uType).Show(), l_c.nAnswer) << l_c.uType;
    win::SetMessageBoxHandler(l_pOld);
}

TEST_F(ErrorTest, ErrorsAreLoggedWhenDestroyedOncePerCopy) {
    try {
        throw QVErrorInternal(L"Internal one", 4);
    } catch (const QVErrorInternal& p_error) {
        EXPECT_EQ(p_error.GetCode(), 4);
    }
    try {
        throw QVErrorInternal(L"Internal two", 5);
    } catch (const QVErrorInternal& p_error) {
        QVErrorInternal l_copy(p_error);
        EXPECT_EQ(l_copy.GetMessage(), L"Internal two");
    }
    try {
        throw QVErrorInteractive(L"Interactive", 0x30);
    } catch (const QVErrorInteractive& p_error) {
        QVErrorInteractive l_stored(p_error); // a handler that keeps it: the copy logs too
        EXPECT_EQ(l_stored.GetCaption(), L"Error");
        EXPECT_EQ(l_stored.GetType(), 0x30u);
    }
    std::string l_str = Log();
    EXPECT_EQ(Count(l_str, " ** QVErrorInternal::Log  line: "), 3u);
    EXPECT_EQ(Count(l_str, "\t\tInternal one\r\n"), 1u);
    EXPECT_EQ(Count(l_str, "\t\tInternal two\r\n"), 2u);
    EXPECT_EQ(Count(l_str, " ** QVErrorInteractive::Log  line: "), 2u);
}

TEST_F(ErrorTest, IllegalFunctionIsLoggedWhenMadeEvenIfNeverCaught) {
    { err::IllegalFunctionException l_e(L"QVBackupLog<QVBackup>::Clear  line: 7"); }
    err::UnknownException l_unknown(L"somewhere");
    std::string l_str = Log();
    EXPECT_EQ(Count(l_str, "\terr::IllegalFunctionException::LogExceptionInfo  line: "), 1u);
    EXPECT_EQ(Count(l_str, "\t\tThis function must not be used!\r\n"), 1u);
    EXPECT_EQ(l_str.find("Unknown Exception!"), std::string::npos);
    l_unknown.LogExceptionInfo();
    EXPECT_EQ(Count(Log(), "\t\tUnknown Exception!\r\n"), 1u);
    EXPECT_EQ(l_unknown.GetDescription(), L"somewhere");
    EXPECT_EQ(l_unknown.GetNumber(), 0u);
}

TEST_F(ErrorTest, IllegalFunctionIsCaughtAsItsBase) {
    try {
        throw err::IllegalFunctionException(L"here");
    } catch (const err::GException& p_e) {
        EXPECT_EQ(p_e.GetDescription(), L"here");
    }
}

} // namespace
