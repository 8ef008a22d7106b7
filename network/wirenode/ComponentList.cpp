/*
 * Hands out the component at the list's position and steps past it only when that same component
 * reports its end.
 */
#include "network/wirenode/ComponentList.h"

#include "network/wirenode/Log.h"

namespace Wirenode::detail {

std::shared_ptr<idll::NetworkComponentInterface> ComponentList::GetCurrent() {
    if (IsDone()) {
        WIRENODE_LOG_ERROR(L"GetCurrent on a list that is done");
        return nullptr;
    }
    const auto& l_pComponent = m_components[m_nAt];
    l_pComponent->HandedOutBy(shared_from_this());
    return l_pComponent;
}

void ComponentList::Finished(const Component* p_pComponent) {
    // A second report from the same component no longer matches the current entry, so nothing is
    // skipped.
    if (!IsDone() && m_components[m_nAt].get() == p_pComponent) ++m_nAt;
}

} // namespace Wirenode::detail
