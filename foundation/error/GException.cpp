#include "foundation/error/GException.h"

#include "foundation/log/Log.h"

namespace err {

GException::GException(const std::wstring& p_strText) {
    try {
        m_strDescription = p_strText;
    } catch (...) {
        // An exception must not throw while it is being made: it stays with empty texts.
        try {
            QV_LOG_ERROR(L"Constructor failed!");
        } catch (...) {
        }
    }
}

GException::GException(const GException& p_other)
    : m_strText(p_other.m_strText), m_strDescription(p_other.m_strDescription),
      m_dwNumber(p_other.m_dwNumber) {}

GException::~GException() = default;

} // namespace err
