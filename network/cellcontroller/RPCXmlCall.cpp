/*
 * Supplies the methodCall element that GetCallText wraps around a request.
 */
#include "network/cellcontroller/RPCXmlCall.h"

namespace Wiren {

void RPCXmlCall::SetFrame() {
    m_strOpenFrame = L"<methodCall>\r\n";
    m_strCloseFrame = L"</methodCall>\r\n";
}

} // namespace Wiren
