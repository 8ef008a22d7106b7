/*
 * Keeps an object's texts in a vector that grows on writing, while reading beyond its end gives an
 * empty text.
 */
#include "machineconfig/TargetVectorType.h"

namespace MachineConfig {

void TargetVectorType::AddEntry(const std::wstring& p_strText, std::uint32_t p_nIndex) {
    // Index 0 in an empty vector makes 3 places and index 3 then makes 6, so GetSize counts spare
    // places too.
    if (p_nIndex >= m_texts.size()) m_texts.resize(static_cast<std::size_t>(p_nIndex) + 3);
    m_texts[p_nIndex] = p_strText;
}

std::wstring TargetVectorType::GetEntry(std::uint32_t p_nIndex) const {
    return p_nIndex < m_texts.size() ? m_texts[p_nIndex] : std::wstring();
}

} // namespace MachineConfig
