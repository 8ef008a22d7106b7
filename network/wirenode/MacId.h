#pragma once
// A device's MAC address as the network-component library hands it out: six bytes.

#include "win/core/Types.h"

namespace Wirenode {

class MacId {
public:
    MacId() = default;
    explicit MacId(const win::BYTE p_bytes[6]);
    ~MacId();

    // Byte 0 to 5; 0 for any other index.
    win::BYTE GetByte(unsigned p_nIndex) const;

private:
    win::BYTE m_bytes[6] = {};
};

} // namespace Wirenode
