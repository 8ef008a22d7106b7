#include "burn/com/ObserverSubject.h"

namespace com {

void ObserverSubject::Attach(std::shared_ptr<ObserverInterface> p_pObserver) {
    std::lock_guard<std::mutex> l_lock(m_mutexObserver);
    m_pObserver = std::move(p_pObserver);
}

void ObserverSubject::Detach(std::shared_ptr<ObserverInterface> /*p_pObserver*/) {
    std::lock_guard<std::mutex> l_lock(m_mutexObserver);
    m_pObserver.reset();
}

void ObserverSubject::Notify(const std::wstring& /*p_strText*/) {
    std::shared_ptr<ObserverInterface> l_pObserver;
    {
        std::lock_guard<std::mutex> l_lock(m_mutexObserver);
        l_pObserver = m_pObserver;
    }
    // Called outside the lock: the observer may take its own lock and read back from us.
    if (l_pObserver) l_pObserver->Update();
}

} // namespace com
