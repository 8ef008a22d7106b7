/*
 * Reports a broken join rule in two places before aborting, flushing stderr first since abort need
 * not do so.
 */
#include "foundation/process/GWorkerThreadAddOn.h"

#include "foundation/log/Log.h"
#include "win/text/Encoding.h"

#include <cstdio>
#include <cstdlib>

void WorkerJoinRuleBroken(const char* p_pszRule) {
    QV_LOG_ERROR(L"Worker threads: " + win::text::AnsiToWide(p_pszRule));
    std::fprintf(stderr, "Quovane: worker threads: %s\n", p_pszRule);
    std::fflush(stderr);
    std::abort();
}
