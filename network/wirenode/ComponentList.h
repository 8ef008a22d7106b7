#pragma once
// Inside the network-component library: a list of one scan's components, moved on only by the
// Finish of the component it handed out last.

#include "network/wirenode/Component.h"
#include "network/wirenode/NetworkComponentList.h"

#include <memory>
#include <vector>

namespace Wirenode::detail {

class ComponentList : public idll::NetworkComponentList,
                      public std::enable_shared_from_this<ComponentList> {
public:
    explicit ComponentList(std::vector<std::shared_ptr<Component>> p_components)
        : m_components(std::move(p_components)) {}

    bool IsDone() override { return m_nAt >= m_components.size(); }
    std::shared_ptr<idll::NetworkComponentInterface> GetCurrent() override;
    void First() override { m_nAt = 0; }

    // The component's round ended: the list moves on when it is the current one.
    void Finished(const Component* p_pComponent);

private:
    std::vector<std::shared_ptr<Component>> m_components;
    size_t m_nAt = 0;
};

} // namespace Wirenode::detail
