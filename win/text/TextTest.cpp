/*
 * Guesses whether a buffer is UTF-16 LE by tests in a fixed order, where the first that applies
 * decides and the later ones are not run.
 */
#include "win/text/TextTest.h"

namespace win {

BOOL IsTextUnicode(const void* p_pBuffer, int p_nSize, INT* p_pnResult) {
    const unsigned char* l_p = static_cast<const unsigned char*>(p_pBuffer);
    INT l_nFound = 0;
    BOOL l_bUnicode = FALSE;
    if (!l_p || p_nSize < 2) {
        l_bUnicode = FALSE;
    } else if (l_p[0] == 0xFF && l_p[1] == 0xFE) {
        l_nFound |= IS_TEXT_UNICODE_SIGNATURE;
        l_bUnicode = TRUE;
    } else if (l_p[0] == 0xFE && l_p[1] == 0xFF) {
        // Recognised, but the answer stays FALSE: the bytes are in the other order.
        l_nFound |= IS_TEXT_UNICODE_REVERSE_SIGNATURE;
    } else if (p_nSize % 2) {
        l_nFound |= IS_TEXT_UNICODE_ODD_LENGTH;
    } else {
        int l_nPairs = p_nSize / 2, l_nAsciiLike = 0;
        for (int l_i = 0; l_i < l_nPairs; ++l_i)
            if (l_p[2 * l_i] != 0 && l_p[2 * l_i + 1] == 0) ++l_nAsciiLike;
        // More than half is needed; two pairs of four are not enough.
        if (l_nAsciiLike * 2 > l_nPairs) {
            l_nFound |= IS_TEXT_UNICODE_STATISTICS;
            l_bUnicode = TRUE;
        }
    }
    if (p_pnResult) *p_pnResult = l_nFound;
    return l_bUnicode;
}

} // namespace win
