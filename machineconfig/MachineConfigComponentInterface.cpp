/*
 * Keeps the name fixed at construction, which Copy uses as its type test.
 */
#include "machineconfig/MachineConfigComponentInterface.h"

#include "foundation/log/Log.h"

#include <stdexcept>

namespace cfg {

MachineConfigComponentInterface::MachineConfigComponentInterface(const std::wstring& p_strName)
    : m_strName(p_strName) {}

MachineConfigComponentInterface::~MachineConfigComponentInterface() = default;

// Pure virtual yet defined, so an override reaches this body by the qualified call.
void MachineConfigComponentInterface::Copy(const MachineConfigComponentInterface& p_other) {
    if (p_other.m_strName == m_strName) return;
    QV_LOG_ERROR(L"Different Types!");
    throw std::logic_error("Different Types!");
}

} // namespace cfg
