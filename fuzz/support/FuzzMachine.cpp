#include "fuzz/support/FuzzMachine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qvfuzz {

qvtest::TestMachine& Machine(const std::string& p_strExtraIni) {
    // Destroyed at exit, which detaches and removes the root.
    static std::unique_ptr<qvtest::TestMachine> s_pMachine =
        std::make_unique<qvtest::TestMachine>(p_strExtraIni);
    return *s_pMachine;
}

void Fail(const char* p_pszFile, int p_nLine, const char* p_pszCondition,
          const std::string& p_strDetail) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n  %s\n", p_pszFile, p_nLine, p_pszCondition,
                 p_strDetail.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace qvfuzz
