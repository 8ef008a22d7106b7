#pragma once

#include "burn/com/ObserverSubjectInterface.h"

#include <memory>
#include <mutex>
#include <string>

namespace com {

// The subject side as every subject of the program implements it: one observer, guarded,
// because events arrive on another thread than the one that attaches.
class ObserverSubject : public ObserverSubjectInterface {
public:
    void Attach(std::shared_ptr<ObserverInterface> p_pObserver) override;
    void Detach(std::shared_ptr<ObserverInterface> p_pObserver) override;
    void Notify(const std::wstring& p_strText) override;

private:
    std::mutex m_mutexObserver;
    std::shared_ptr<ObserverInterface> m_pObserver;
};

} // namespace com
