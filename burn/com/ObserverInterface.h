#pragma once
// The observer half of the one-observer links through which progress texts travel upward.

namespace com {

class ObserverInterface {
public:
    virtual ~ObserverInterface() = default;
    // The subject has news; the observer reads it from the subject.
    virtual void Update() = 0;
};

} // namespace com
