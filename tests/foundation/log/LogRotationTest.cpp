#include "LogFixture.h"

#include "foundation/error/Unattended.h"
#include "win/core/Handles.h"
#include "win/fs/Files.h"

#include <csignal>
#include <sys/resource.h>

namespace {

using qvtest::LogTest;

// Each line is "<20-char ts>\tpos\t\t<text>\r\n": 28 bytes plus the text.
const std::wstring kPosition = L"pos";
void WriteLine(const std::wstring& p_strText) {
    dbg::LogMessage(kPosition, 0, p_strText);
}
constexpr size_t kLineOverhead = 28;

TEST_F(LogTest, RotatesAfterTheLineThatPassesTheLimit) {
    const size_t l_nLine = kLineOverhead + 2; // "aa"
    Attach(3 * l_nLine, 0);
    WriteLine(L"l1");
    WriteLine(L"l2");
    WriteLine(L"l3"); // exactly at the limit: kept
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(m_machine.ReadFile(kOldPath), ""); // the set-up's empty log
    WriteLine(L"l4");                            // past the limit: last line of the previous file
    EXPECT_EQ(Log(), "");
    std::vector<std::string> l_old = Lines(kOldPath);
    ASSERT_EQ(l_old.size(), 4u);
    EXPECT_NE(l_old[3].find("\t\tl4"), std::string::npos);
    WriteLine(L"l5");
    std::vector<std::string> l_lines = Lines();
    ASSERT_EQ(l_lines.size(), 1u);
    EXPECT_NE(l_lines[0].find("\t\tl5"), std::string::npos);
}

TEST_F(LogTest, StartMovesTheLastRunsLogToThePreviousFile) {
    WriteLine(L"first run");
    m_machine.WriteFile(kOldPath, "older run\r\n");
    Attach(dbg::LoggerStream::kDefaultMaxSize, 0);
    EXPECT_EQ(Log(), "");
    std::vector<std::string> l_old = Lines(kOldPath);
    ASSERT_EQ(l_old.size(), 1u);
    EXPECT_NE(l_old[0].find("first run"), std::string::npos);
}

TEST_F(LogTest, KeepsWritingTheCurrentFileWhenItCannotBeRotated) {
    const size_t l_nLine = kLineOverhead + 2;
    Attach(2 * l_nLine, 0);
    m_machine.WriteFile(kOldPath, "viewed\r\n");
    // A viewer holds the previous file open without delete sharing: it cannot be replaced.
    win::HANDLE l_hViewer = win::CreateFile(kOldPath, win::GENERIC_READ, win::FILE_SHARE_READ,
                                            nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_hViewer, win::INVALID_HANDLE_VALUE);
    for (int l_i = 1; l_i <= 5; ++l_i) WriteLine(L"l" + std::to_wstring(l_i));
    EXPECT_EQ(Lines().size(), 5u) << "no line of this run may be lost";
    EXPECT_EQ(m_machine.ReadFile(kOldPath), "viewed\r\n");
    win::CloseHandle(l_hViewer);
    // Once the viewer lets go, the next rotation goes through.
    for (int l_i = 6; l_i <= 8; ++l_i) WriteLine(L"l" + std::to_wstring(l_i));
    EXPECT_NE(m_machine.ReadFile(kOldPath).find("\t\tl1\r\n"), std::string::npos);
    EXPECT_LT(Lines().size(), 3u);
}

// A full disk: the file cannot grow, so lines are lost, until there is room again. The host's
// file-size limit stands in for the disk (each test runs in a process of its own).
class FullDisk {
public:
    explicit FullDisk(rlim_t p_nBytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit l_limit = m_old;
        l_limit.rlim_cur = p_nBytes;
        setrlimit(RLIMIT_FSIZE, &l_limit);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    struct rlimit m_old;
};

TEST_F(LogTest, GoesOnAfterAFailedWriteAndReportsTheLossOnce) {
    WriteLine(L"before");
    {
        FullDisk l_full(kLineOverhead + 10);
        WriteLine(L"lost line");
    }
    WriteLine(L"after");
    std::string l_str = Log();
    EXPECT_NE(l_str.find("\t\tbefore\r\n"), std::string::npos);
    EXPECT_NE(l_str.find("\t\tafter\r\n"), std::string::npos);
    EXPECT_EQ(l_str.find("lost line\r\n"), std::string::npos);
    EXPECT_TRUE(m_pStream->HasFailed());

    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"Logger failure!", win::IDOK);
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    m_pStream.reset();
    ASSERT_EQ(l_boxes.Handler()->Shown().size(), 1u);
    EXPECT_EQ(l_boxes.Handler()->Shown()[0].strCaption, L"Error");
}

TEST_F(LogTest, ReportsALossToTheErrorStreamWhenUnattended) {
    {
        FullDisk l_full(10);
        WriteLine(L"lost");
    }
    qvtest::ScriptedBoxes l_boxes; // any box fails the test
    g_bUnattended = true;
    testing::internal::CaptureStderr();
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    m_pStream.reset();
    std::string l_strErr = testing::internal::GetCapturedStderr();
    g_bUnattended = false;
    EXPECT_NE(l_strErr.find("Logger failure!"), std::string::npos);
}

} // namespace
