#pragma once
// One scan of the machine's component network. StartScan returns at once and the scan runs on a
// thread of its own; IsScanning is polled until it answers false. The lists are those of the
// last finished scan, made when asked for: a component the user gave a functionality in the
// meantime is known in a list asked for afterwards. The lists of one scan hand out the same
// component objects.

#include "network/wirenode/NetworkComponentList.h"

#include <memory>

namespace idll {

class NetworkComponentSuiteInterface {
public:
    virtual ~NetworkComponentSuiteInterface() = default;

    // A scan already running goes on; the call is logged.
    virtual void StartScan() = 0;
    virtual bool IsScanning() = 0;
    // The known components (each has a profile), the unknown ones, and all of them.
    virtual void GetProfileComponents(std::shared_ptr<NetworkComponentList>& p_pList) = 0;
    virtual void GetUnknownComponents(std::shared_ptr<NetworkComponentList>& p_pList) = 0;
    virtual void GetAllComponents(std::shared_ptr<NetworkComponentList>& p_pList) = 0;
};

} // namespace idll
