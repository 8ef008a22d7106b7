#pragma once
// One step of a burn (writing, waiting, comparing) that reports a progress text.

#include <string>

namespace burn {

class BurnOpInterface {
public:
    virtual ~BurnOpInterface() = default;
    // Does the step, synchronously; throws std::runtime_error with the user's text on failure.
    virtual void Run() = 0;
    // The step's progress text; may be called from another thread while Run runs.
    virtual std::wstring GetMessage() = 0;
};

} // namespace burn
