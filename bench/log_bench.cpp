// The cost of one log line: written to the file, and filtered out by the level (which must
// cost one comparison: nothing is formatted).

#include "foundation/log/Log.h"
#include "tests/support/TestMachine.h"

#include <chrono>
#include <cstdio>

namespace {

template <typename F> double NanosecondsPerCall(int p_nCalls, F p_call) {
    auto l_start = std::chrono::steady_clock::now();
    for (int l_i = 0; l_i < p_nCalls; ++l_i) p_call(l_i);
    auto l_end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(l_end - l_start).count() / p_nCalls;
}

} // namespace

int main() {
    qvtest::TestMachine l_machine;
    auto l_pStream = dbg::LoggerStream::Create(L"Bench.log", dbg::LoggerStream::kDefaultMaxSize);
    dbg::LogStreamAccess::Instance().SetStream(l_pStream);
    // Level 3 lets the two level 3 lines below through and stops the level 5 one.
    dbg::LogStreamAccess::Instance().SetLevel(3);

    const int kWritten = 200000;
    // A filtered call is so short that it takes far more calls than a written line to give a
    // measurable time.
    const int kFiltered = 50000000;
    double l_dWritten = NanosecondsPerCall(kWritten, [](int p_n) {
        QV_LOG_MESSAGE(3, L"Copying C:\\Data\\Machine\\Recipes\\recipe.dat");
        (void)p_n;
    });
    double l_dValue = NanosecondsPerCall(kWritten, [](int p_n) { QV_LOG_VALUE(3, p_n); });
    // Both loops below store to this volatile, which keeps the compiler from dropping them; the
    // filtered figure less the empty loop's is the cost of the level check.
    volatile int l_nSink = 0;
    double l_dFiltered = NanosecondsPerCall(kFiltered, [&](int p_n) {
        // If the argument were evaluated before the level check, the cost of joining this string
        // would show in the figure.
        QV_LOG_MESSAGE(5, L"Copying " + std::to_wstring(p_n));
        l_nSink = p_n;
    });
    double l_dEmpty = NanosecondsPerCall(kFiltered, [&](int p_n) { l_nSink = p_n; });

    // The stream is taken out while l_machine still exists, as the locals are destroyed on return.
    dbg::LogStreamAccess::Instance().SetStream(nullptr);
    std::printf("log line written (message):        %8.1f ns\n", l_dWritten);
    std::printf("log line written (variable):       %8.1f ns\n", l_dValue);
    std::printf("log line filtered out by level:    %8.2f ns\n", l_dFiltered);
    std::printf("empty loop, for comparison:        %8.2f ns\n", l_dEmpty);
    return 0;
}
