// Profile-function speed on a 500-line file: every call reads the file afresh, so a read costs
// the path lookup, the read and the parse. Each figure is the median of rounds of 1,000 calls
// (Rounds.h), with its spread. Run by hand: build/bench/bench_ini_bench [rounds]

#include "bench/Rounds.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const wchar_t* const kFile = L"C:\\Quovane\\Bench.ini";

// One comment line, then sections of a heading and 49 keys: 1 + 9 * 50 = 451 lines after Section8,
// so Section9 gets its heading and Key0 to Key47 before the count reaches 500.
std::string FiveHundredLines() {
    std::string l_str = "; bench file\r\n";
    int l_nLines = 1;
    for (int l_s = 0; l_nLines < 500; ++l_s) {
        l_str += "[Section" + std::to_string(l_s) + "]\r\n";
        ++l_nLines;
        for (int l_k = 0; l_k < 49 && l_nLines < 500; ++l_k, ++l_nLines)
            l_str += "Key" + std::to_string(l_k) + " = value of key " + std::to_string(l_k) +
                     " in section " + std::to_string(l_s) + "\r\n";
    }
    return l_str;
}

template <typename F> double MicrosPerCall(int p_nCalls, F p_call) {
    // The steady clock cannot be set back during a run. The loop and the building of names inside
    // p_call count towards the figure.
    auto l_start = std::chrono::steady_clock::now();
    for (int l_n = 0; l_n < p_nCalls; ++l_n) p_call(l_n);
    std::chrono::duration<double, std::micro> l_d = std::chrono::steady_clock::now() - l_start;
    return l_d.count() / p_nCalls;
}

} // namespace

int main(int argc, char** argv) {
    const int l_nRounds = qvbench::RoundsArgument(argc, argv, 1);
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, FiveHundredLines());
    wchar_t l_sz[260];
    auto l_read = [&](int p_n) {
        std::wstring l_strSection = L"Section" + std::to_wstring(p_n % 10);
        // (p_n * 7) % 49 gives only multiples of 7 from 0 to 42, keys that each section has: call
        // 8 reads key7 of Section8. The small k against the file's "Key" relies on a lookup
        // without regard to case.
        std::wstring l_strKey = L"key" + std::to_wstring((p_n * 7) % 49);
        win::GetPrivateProfileString(l_strSection.c_str(), l_strKey.c_str(), L"", l_sz, 260, kFile);
    };
    auto l_readInt = [&](int p_n) {
        std::wstring l_strSection = L"SECTION" + std::to_wstring(p_n % 10);
        // Sections 0 to 8 hold plain text under Key48 and Section9 has no such key, so the figure
        // is for the search and not for converting a number.
        win::GetPrivateProfileInt(l_strSection.c_str(), L"Key48", 0, kFile);
    };
    auto l_write = [&](int p_n) {
        std::wstring l_strSection = L"Section" + std::to_wstring(p_n % 10);
        std::wstring l_strKey = L"Key" + std::to_wstring((p_n * 3) % 49);
        win::WritePrivateProfileString(l_strSection.c_str(), l_strKey.c_str(), L"written", kFile);
    };
    wchar_t l_szCheck[260];
    // A lookup that found nothing would give a figure too, so one known value is checked before
    // anything is timed.
    win::GetPrivateProfileString(L"Section3", L"key17", L"", l_szCheck, 260, kFile);
    if (std::wstring(l_szCheck) != L"value of key 17 in section 3") {
        std::printf("GetPrivateProfileString read a wrong value\n");
        return 1;
    }
    auto l_print = [&](const char* p_pszName, int p_nCalls, auto p_call) {
        const qvbench::Spread l_us =
            qvbench::RunAlone(l_nRounds, [&] { return MicrosPerCall(p_nCalls, p_call); });
        std::printf("%-26s %8.2f us/call (%.2f to %.2f)\n", p_pszName, l_us.dMedian, l_us.dLow,
                    l_us.dHigh);
    };
    std::printf("500-line file, %d rounds; load %.1f\n", l_nRounds, qvbench::LoadAverage());
    l_print("GetPrivateProfileString", 1000, l_read);
    l_print("GetPrivateProfileInt", 1000, l_readInt);
    // Writes come last because they replace values in the file the reads use. Their 50 section and
    // key pairs exist already, so the file keeps its 500 lines.
    l_print("WritePrivateProfileString", 50, l_write);
    std::printf("(a write: temporary file, fsync, rename); load %.1f\n", qvbench::LoadAverage());
    return 0;
}
