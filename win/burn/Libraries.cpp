#include "win/burn/Libraries.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <mutex>

namespace win::burn::lib {

using namespace ::burn; // the recording library declares itself in a namespace of this name

int EnsureIsoLibrary() {
    static int s_nResult = [] {
        int l_n = iso_init();
        if (l_n < 0) return l_n;
        // Names travel as UTF-8 between us and the library, whatever the host locale says.
        char l_szCharset[] = "UTF-8";
        iso_set_local_charset(l_szCharset, 0);
        char l_szQueue[] = "FAILURE", l_szPrint[] = "NEVER", l_szId[] = "quovane";
        iso_set_msgs_severities(l_szQueue, l_szPrint, l_szId);
        return 0;
    }();
    return s_nResult;
}

int EnsureBurnLibrary() {
    static int s_nResult = [] {
        if (!burn_initialize()) return -1;
        char l_szQueue[] = "SORRY", l_szPrint[] = "NEVER", l_szId[] = "quovane: ";
        burn_msgs_set_severities(l_szQueue, l_szPrint, l_szId);
        return 0;
    }();
    return s_nResult;
}

std::string TakeBurnMessages() {
    std::string l_strAll;
    char l_szMin[] = "SORRY";
    for (int l_i = 0; l_i < 20; ++l_i) {
        int l_nCode = 0, l_nOsErrno = 0;
        char l_szText[BURN_MSGS_MESSAGE_LEN] = {};
        char l_szSeverity[80] = {};
        if (burn_msgs_obtain(l_szMin, &l_nCode, l_szText, &l_nOsErrno, l_szSeverity) <= 0) break;
        if (!l_strAll.empty()) l_strAll += "; ";
        l_strAll += l_szText;
    }
    return l_strAll;
}

} // namespace win::burn::lib
