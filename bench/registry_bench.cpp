// Registry speed: a pooled string read (the pool's lookup and one query of an open key), a
// pooled write (one committed, synced transaction), and saving and restoring a key of 10,000
// values as a hive file. The read and the write are medians of rounds (Rounds.h), with their
// spread. Run by hand: build/bench/bench_registry_bench [rounds]

#include "bench/Rounds.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/RegistryValues.h"
#include "tests/support/TestMachine.h"
#include "win/registry/Registry.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const std::wstring kRoot = L"HKEY_LOCAL_MACHINE";
const std::wstring kKey = L"SOFTWARE\\Tolvek\\Bench";

template <typename F> double MicrosPerCall(int p_nCalls, F p_call) {
    auto l_start = std::chrono::steady_clock::now();
    for (int l_n = 0; l_n < p_nCalls; ++l_n) p_call(l_n);
    std::chrono::duration<double, std::micro> l_d = std::chrono::steady_clock::now() - l_start;
    return l_d.count() / p_nCalls;
}

} // namespace

int main(int argc, char** argv) {
    const int l_nRounds = qvbench::RoundsArgument(argc, argv, 1);
    qvtest::TestMachine l_machine;
    for (int l_n = 0; l_n < 20; ++l_n)
        RegWriteString(kRoot, kKey, L"Value" + std::to_wstring(l_n), L"some text of the value");

    std::wstring l_str;
    if (!RegReadString(kRoot, kKey, L"Value7", l_str) || l_str != L"some text of the value") {
        std::printf("RegReadString read a wrong value\n");
        return 1;
    }
    std::printf("%d rounds; load %.1f\n", l_nRounds, qvbench::LoadAverage());
    const qvbench::Spread l_read = qvbench::RunAlone(l_nRounds, [&] {
        return MicrosPerCall(100000, [&](int p_n) {
            RegReadString(kRoot, kKey, L"Value" + std::to_wstring(p_n % 20), l_str);
        });
    });
    const qvbench::Spread l_write = qvbench::RunAlone(l_nRounds, [&] {
        return MicrosPerCall(100, [&](int p_n) {
            RegWriteDword(kRoot, kKey, L"Counter", static_cast<win::DWORD>(p_n));
        });
    });

    CRegistry l_reg;
    l_reg.Connect(win::HKEY_LOCAL_MACHINE);
    l_reg.Create(L"SOFTWARE\\Tolvek\\Big");
    std::vector<win::BYTE> l_data(64, 0x5A);
    // One transaction would be faster; the figure below is what the program would pay.
    auto l_fillStart = std::chrono::steady_clock::now();
    for (int l_n = 0; l_n < 10000; ++l_n)
        l_reg.SetBinaryValue((L"V" + std::to_wstring(l_n)).c_str(), l_data);
    std::chrono::duration<double, std::milli> l_dFill =
        std::chrono::steady_clock::now() - l_fillStart;

    auto l_saveStart = std::chrono::steady_clock::now();
    bool l_bSaved = l_reg.SaveKey(L"C:\\Temp\\Big1.rgs");
    std::chrono::duration<double, std::milli> l_dSave =
        std::chrono::steady_clock::now() - l_saveStart;
    auto l_restoreStart = std::chrono::steady_clock::now();
    bool l_bRestored = l_reg.RestoreKey(L"C:\\Temp\\Big1.rgs");
    std::chrono::duration<double, std::milli> l_dRestore =
        std::chrono::steady_clock::now() - l_restoreStart;

    std::printf("pooled string read   %8.2f us (%.2f to %.2f)\n", l_read.dMedian, l_read.dLow,
                l_read.dHigh);
    std::printf("pooled DWORD write   %8.2f us (%.2f to %.2f)\n", l_write.dMedian, l_write.dLow,
                l_write.dHigh);
    std::printf("10,000 values set    %8.1f ms   (one transaction each)\n", l_dFill.count());
    std::printf("save, 10,000 values  %8.1f ms   %s\n", l_dSave.count(), l_bSaved ? "" : "FAILED");
    std::printf("restore, same        %8.1f ms   %s\n", l_dRestore.count(),
                l_bRestored ? "" : "FAILED");
    std::printf("load %.1f\n", qvbench::LoadAverage());
    return l_bSaved && l_bRestored ? 0 : 1;
}
