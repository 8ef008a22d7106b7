#pragma once
// A subject that keeps exactly one observer; Attach replaces it, Detach drops it.

#include "burn/com/ObserverInterface.h"

#include <memory>
#include <string>

namespace com {

class ObserverSubjectInterface {
public:
    virtual ~ObserverSubjectInterface() = default;
    virtual void Attach(std::shared_ptr<ObserverInterface> p_pObserver) = 0;
    // Drops the stored observer, whichever it is.
    virtual void Detach(std::shared_ptr<ObserverInterface> p_pObserver) = 0;
    // Calls Update of the stored observer when there is one; the text is not passed on.
    virtual void Notify(const std::wstring& p_strText) = 0;
};

} // namespace com
