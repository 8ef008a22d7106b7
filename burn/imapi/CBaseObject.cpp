/*
 * Takes an entry's name from its path: "C:\stage\a.txt" gives "a.txt", and a path ending in a
 * backslash gives an empty name.
 */
#include "burn/imapi/CBaseObject.h"

namespace burn {

std::wstring CBaseObject::GetName() const {
    const size_t l_nAt = m_strPath.rfind(L'\\');
    return l_nAt == std::wstring::npos ? m_strPath : m_strPath.substr(l_nAt + 1);
}

} // namespace burn
