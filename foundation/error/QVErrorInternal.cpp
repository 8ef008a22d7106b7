#include "foundation/error/QVErrorInternal.h"

#include "foundation/log/Log.h"

QVErrorInternal::QVErrorInternal(const std::wstring& p_strMessage, int p_nCode)
    : m_strMessage(p_strMessage), m_nCode(p_nCode) {}

QVErrorInternal::QVErrorInternal(const QVErrorInternal& p_other)
    : m_strMessage(p_other.m_strMessage), m_nCode(p_other.m_nCode) {}

QVErrorInternal::~QVErrorInternal() {
    try {
        Log();
    } catch (...) {
    }
}

void QVErrorInternal::Log() const {
    QV_LOG_ERROR(m_strMessage);
}
