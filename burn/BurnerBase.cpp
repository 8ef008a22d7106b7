/*
 * Hands the running operation from the burning thread to the thread that asks for its text,
 * through one mutex-guarded shared pointer.
 */
#include "burn/BurnerBase.h"

namespace burn {

std::wstring BurnerBase::GetCurrentMessage() const {
    // This copy keeps the operation alive if it is swapped meanwhile, and GetMessage runs without
    // the lock held.
    std::shared_ptr<BurnOpInterface> l_pOperation = GetCurrentOperation();
    if (!l_pOperation) return std::wstring();
    return l_pOperation->GetMessage();
}

void BurnerBase::SetCurrentOperation(std::shared_ptr<BurnOpInterface> p_pOperation) {
    std::lock_guard<std::mutex> l_lock(m_mutexOperation);
    m_pCurrentOperation = std::move(p_pOperation);
}

std::shared_ptr<BurnOpInterface> BurnerBase::GetCurrentOperation() const {
    std::lock_guard<std::mutex> l_lock(m_mutexOperation);
    return m_pCurrentOperation;
}

} // namespace burn
