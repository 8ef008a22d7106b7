#pragma once
// The common base of the burner back-ends: it keeps the operation that runs now, so that the
// progress query can show that operation's text.

#include "burn/BurnOpInterface.h"
#include "burn/BurnerInterface.h"

#include <memory>
#include <mutex>
#include <string>

namespace burn {

class BurnerBase : public BurnerInterface {
public:
    // The current operation's progress text; empty when there is none.
    std::wstring GetCurrentMessage() const;

protected:
    // The operation is swapped on the burning thread while the monitor thread reads it.
    void SetCurrentOperation(std::shared_ptr<BurnOpInterface> p_pOperation);
    std::shared_ptr<BurnOpInterface> GetCurrentOperation() const;

private:
    mutable std::mutex m_mutexOperation;
    std::shared_ptr<BurnOpInterface> m_pCurrentOperation;
};

} // namespace burn
