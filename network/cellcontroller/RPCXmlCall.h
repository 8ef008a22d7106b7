#pragma once
// An XML-RPC method call: the request framed by <methodCall>.

#include "network/cellcontroller/RPCXmlCommunication.h"

namespace Wiren {

class RPCXmlCall : public RPCXmlCommunication {
public:
    void SetFrame() override;
};

} // namespace Wiren
