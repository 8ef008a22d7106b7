#pragma once
// Attaches an observer to a subject for the life of this object.

#include "burn/com/ObserverSubjectInterface.h"

#include <memory>

namespace com {

class ObserverAttachment {
public:
    ObserverAttachment(std::shared_ptr<ObserverSubjectInterface> p_pSubject,
                       std::shared_ptr<ObserverInterface> p_pObserver);
    ~ObserverAttachment();
    ObserverAttachment(const ObserverAttachment&) = delete;
    ObserverAttachment& operator=(const ObserverAttachment&) = delete;

private:
    std::shared_ptr<ObserverSubjectInterface> m_pSubject;
    std::shared_ptr<ObserverInterface> m_pObserver;
};

} // namespace com
