#pragma once
// What the fuzz targets share. A fuzzer calls its target hundreds of thousands of times in one
// process, so the test machine is made once, on first use, and each input only writes its file
// into it; a target must leave the machine as the next input expects it (its own files
// rewritten each time, no state carried over). A promise the sanitizers cannot see (a value
// that does not read back, a failed call that changed something) is checked with
// QVFUZZ_CHECK: it prints what broke and aborts, so that libFuzzer keeps the input as a crash
// and the replay test fails on it.

#include "tests/support/TestMachine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz {

// The process's test machine: the default PC of tests/support (C: and D: fixed, the program
// at C:\Quovane, the Windows folder at C:\Windows), with p_strExtraIni for the first caller.
qvtest::TestMachine& Machine(const std::string& p_strExtraIni = "");

inline std::string Bytes(const std::uint8_t* p_pData, size_t p_nSize) {
    return std::string(reinterpret_cast<const char*>(p_pData), p_nSize);
}

// Hands p_strBytes to p_reply.Add as a socket may: in pieces of 1 to p_nMaxPiece bytes, each
// piece's size chosen by its own first byte.
template <class Reply>
void AddInPieces(Reply& p_reply, const std::string& p_strBytes, size_t p_nMaxPiece) {
    for (size_t l_i = 0; l_i < p_strBytes.size();) {
        const size_t l_n = std::min<size_t>(
            1 + static_cast<unsigned char>(p_strBytes[l_i]) % p_nMaxPiece, p_strBytes.size() - l_i);
        p_reply.Add(p_strBytes.data() + l_i, l_n);
        l_i += l_n;
    }
}

[[noreturn]] void Fail(const char* p_pszFile, int p_nLine, const char* p_pszCondition,
                       const std::string& p_strDetail);

} // namespace qvfuzz

#define QVFUZZ_CHECK(condition, detail)                                                            \
    do {                                                                                           \
        if (!(condition)) ::qvfuzz::Fail(__FILE__, __LINE__, #condition, (detail));                \
    } while (0)
