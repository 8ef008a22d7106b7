#pragma once
// One object an object finder found: the machine and extension index it was found for and its
// texts by index (what each index holds is given by each finder).

#include <cstdint>
#include <string>
#include <vector>

namespace MachineConfig {

class TargetVectorType {
public:
    TargetVectorType() = default;
    TargetVectorType(std::uint32_t p_nMachine, std::uint32_t p_nExtension)
        : m_nMachine(p_nMachine), m_nExtension(p_nExtension) {}

    // Grows the texts to index + 3 places when the index is not below their count, then
    // stores the text.
    void AddEntry(const std::wstring& p_strText, std::uint32_t p_nIndex);
    // A copy; "" for a place that does not exist.
    std::wstring GetEntry(std::uint32_t p_nIndex) const;

    std::uint32_t GetMachine() const { return m_nMachine; }
    std::uint32_t GetExtension() const { return m_nExtension; }
    std::size_t GetSize() const { return m_texts.size(); }

private:
    std::uint32_t m_nMachine = 0;
    std::uint32_t m_nExtension = 0;
    std::vector<std::wstring> m_texts;
};

} // namespace MachineConfig
