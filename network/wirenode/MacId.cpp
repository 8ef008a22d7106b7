/*
 * Copies a MAC address from the caller's array, which must hold six readable bytes, since the
 * parameter is only a pointer.
 */
#include "network/wirenode/MacId.h"

#include <algorithm>

namespace Wirenode {

MacId::MacId(const win::BYTE p_bytes[6]) {
    std::copy(p_bytes, p_bytes + 6, m_bytes);
}

MacId::~MacId() = default;

win::BYTE MacId::GetByte(unsigned p_nIndex) const {
    return p_nIndex < 6 ? m_bytes[p_nIndex] : 0;
}

} // namespace Wirenode
