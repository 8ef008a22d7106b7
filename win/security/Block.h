#pragma once
// Inside the security facility: a buffer of records and the strings and SIDs they point to,
// laid out as Windows lays out what its calls hand back: the records first, then the data.
//
// One fill function runs twice: first over a counting block (records go to a scratch copy,
// data is only measured), then over the caller's memory, so the size is known before there is
// any buffer and both passes lay out the same bytes.

#include "win/core/Types.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace win::security {

class Block {
public:
    explicit Block(size_t p_nFixed) : m_nFixed(Align(p_nFixed)), m_nAt(m_nFixed) {}

    size_t Size() const { return m_nAt; }
    bool Filling() const { return m_pBase != nullptr; }
    // Switches to filling a buffer of at least Size() bytes.
    void Start(void* p_pBuffer) {
        m_pBase = static_cast<BYTE*>(p_pBuffer);
        std::memset(m_pBase, 0, m_nAt);
        m_nAt = m_nFixed;
    }

    // Record p_n of the array at the start; while counting, a scratch one.
    template <typename T> T& Record(size_t p_n) {
        if (!m_pBase) {
            static thread_local T s_scratch;
            return s_scratch;
        }
        return reinterpret_cast<T*>(m_pBase)[p_n];
    }
    template <typename T> T& Head() { return Record<T>(0); }

    wchar_t* Put(const std::wstring& p_str) {
        return static_cast<wchar_t*>(Take(p_str.c_str(), (p_str.size() + 1) * sizeof(wchar_t)));
    }
    void* PutBytes(const std::string& p_bytes) { return Take(p_bytes.data(), p_bytes.size()); }

private:
    static size_t Align(size_t p_n) { return (p_n + 7) & ~size_t(7); }
    void* Take(const void* p_pData, size_t p_nBytes) {
        void* l_p = m_pBase ? m_pBase + m_nAt : nullptr;
        if (l_p) std::memcpy(l_p, p_pData, p_nBytes);
        m_nAt += Align(p_nBytes);
        return l_p;
    }

    size_t m_nFixed;
    size_t m_nAt;
    BYTE* m_pBase = nullptr;
};

// Runs the fill twice and answers a new block of the heap the Net calls free
// (NetApiBufferFree); null when out of memory.
template <typename Fill> void* BuildBlock(size_t p_nFixed, Fill p_fill) {
    Block l_block(p_nFixed);
    p_fill(l_block);
    void* l_p = std::malloc(l_block.Size());
    if (!l_p) return nullptr;
    l_block.Start(l_p);
    p_fill(l_block);
    return l_p;
}

} // namespace win::security
