/*
 * Ties Attach and Detach to construction and destruction; the shared pointers keep both ends alive
 * meanwhile, and a null subject makes both steps do nothing.
 */
#include "burn/com/ObserverAttachment.h"

namespace com {

ObserverAttachment::ObserverAttachment(std::shared_ptr<ObserverSubjectInterface> p_pSubject,
                                       std::shared_ptr<ObserverInterface> p_pObserver)
    : m_pSubject(std::move(p_pSubject)), m_pObserver(std::move(p_pObserver)) {
    if (m_pSubject) m_pSubject->Attach(m_pObserver);
}

ObserverAttachment::~ObserverAttachment() {
    if (m_pSubject) m_pSubject->Detach(m_pObserver);
}

} // namespace com
