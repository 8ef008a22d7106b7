#include "burn/nero/QVNeroIsoHandle.h"

#include "burn/nero/CDemoReadCallback.h"
#include "win/text/Encoding.h"

#include <cstring>
#include <memory>

int QVNeroIsoHandle::GetFileName(char* p_pszBuffer, int p_nSize) {
    const int l_nLength = static_cast<int>(m_strFullPath.size());
    if (p_nSize <= 0 || !p_pszBuffer) return l_nLength;
    const std::string l_strAnsi = win::text::WideToAnsi(m_strFullPath);
    const size_t l_nCopy = std::min(l_strAnsi.size(), static_cast<size_t>(p_nSize - 1));
    std::memcpy(p_pszBuffer, l_strAnsi.data(), l_nCopy);
    p_pszBuffer[l_nCopy] = '\0';
    return l_nLength;
}

win::CNeroDataCallback* QVNeroIsoHandle::Open() {
    // The file is opened by its wide path, so that a name the ANSI code page cannot show is
    // read all the same.
    auto l_pCallback = std::make_unique<CDemoReadCallback>(m_strFullPath);
    if (!l_pCallback->IsOpen()) return nullptr;
    return l_pCallback.release();
}
