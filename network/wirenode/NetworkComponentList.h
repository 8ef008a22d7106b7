#pragma once
// A list of components of one scan. A caller walks it with First, then GetCurrent while IsDone
// is false, ending each round with the component's Finish: only that moves the list on.

#include "network/wirenode/NetworkComponentInterface.h"

#include <memory>

namespace idll {

class NetworkComponentList {
public:
    virtual ~NetworkComponentList() = default;

    virtual bool IsDone() = 0;
    // Null when the list is done.
    virtual std::shared_ptr<NetworkComponentInterface> GetCurrent() = 0;
    virtual void First() = 0;
};

} // namespace idll
