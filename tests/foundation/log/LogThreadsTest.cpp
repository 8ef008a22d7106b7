/*
 * Logs from several threads at once, then reads the files back to see that lines stay whole. The
 * first test lets the log rotate while the threads write and also checks each thread's order; the
 * second takes the stream away and sets a new one while they go on. Both join the threads before
 * reading, so the checks see a finished log.
 */
#include "LogFixture.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using qvtest::LogTest;

TEST_F(LogTest, LinesFromManyThreadsStayWholeAcrossRotations) {
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    Attach(300000, 3); // one rotation in the run: the two files hold every line
    std::vector<std::thread> l_threads;
    for (int l_t = 0; l_t < kThreads; ++l_t)
        l_threads.emplace_back([l_t] {
            for (int l_i = 0; l_i < kLines; ++l_i) {
                QV_LOG_MESSAGE(3, L"thread " + std::to_wstring(l_t) + L" line " +
                                      std::to_wstring(l_i));
                // The log was attached with level 3, so this level 5 message must be dropped. If
                // it got through, its text would not scan as a thread line below.
                QV_LOG_MESSAGE(5, L"filtered");
            }
        });
    for (auto& l_thread : l_threads) l_thread.join();

    // The last two files hold whole lines in each thread's order.
    std::vector<std::string> l_lines = Lines(kOldPath);
    for (const std::string& l_str : Lines()) l_lines.push_back(l_str);
    std::map<int, int> l_next;
    for (const std::string& l_str : l_lines) {
        int l_nThread = -1, l_nLine = -1, l_nPos = 0;
        ASSERT_EQ(l_str.rfind("2010-Jan-05 12:34:56\t", 0), 0u) << l_str;
        size_t l_nText = l_str.find("TestBody  line: ");
        ASSERT_NE(l_nText, std::string::npos) << l_str;
        // sscanf counts neither the skipped %*d nor %n, so a full match gives 2. %n is measured
        // from "TestBody", hence the added l_nText in the next check: the sum equals the length
        // only if nothing follows the line number.
        ASSERT_EQ(std::sscanf(l_str.c_str() + l_nText, "TestBody  line: %*d\t\tthread %d line %d%n",
                              &l_nThread, &l_nLine, &l_nPos),
                  2)
            << l_str;
        ASSERT_EQ(l_nText + l_nPos, l_str.size()) << l_str;
        if (l_next.count(l_nThread)) {
            EXPECT_EQ(l_nLine, l_next[l_nThread]) << l_str;
        }
        l_next[l_nThread] = l_nLine + 1;
    }
    for (int l_t = 0; l_t < kThreads; ++l_t) EXPECT_EQ(l_next[l_t], kLines);
    EXPECT_LT(Lines().size(), l_lines.size()) << "the run should have rotated once";
}

TEST_F(LogTest, DetachWhileWorkersLogIsSafe) {
    std::atomic<bool> l_bStop{false};
    std::atomic<int> l_nWritten{0};
    std::vector<std::thread> l_threads;
    for (int l_t = 0; l_t < 4; ++l_t)
        l_threads.emplace_back([&] {
            while (!l_bStop) {
                QV_LOG_MESSAGE(0, L"worker line");
                ++l_nWritten;
            }
        });
    // Round l_i starts once l_i * 20 messages were sent, 980 for the last, so the swaps are spread
    // over the workers' logging.
    for (int l_i = 0; l_i < 50; ++l_i) {
        while (l_nWritten < l_i * 20) std::this_thread::yield();
        dbg::LogStreamAccess::Instance().SetStream(nullptr);
        dbg::LogStreamAccess::Instance().SetLevel(l_i % 2);
        dbg::LogStreamAccess::Instance().SetStream(
            dbg::LoggerStream::Create(L"Test.log", dbg::LoggerStream::kDefaultMaxSize));
    }
    l_bStop = true;
    for (auto& l_thread : l_threads) l_thread.join();
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    for (const std::string& l_str : Lines())
        EXPECT_NE(l_str.find("\t\tworker line"), std::string::npos);
}

} // namespace
