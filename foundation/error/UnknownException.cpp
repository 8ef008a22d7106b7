#include "foundation/error/UnknownException.h"

#include "foundation/log/Log.h"

namespace err {

UnknownException::UnknownException(const std::wstring& p_strPosition) : GException(p_strPosition) {}

void UnknownException::LogExceptionInfo() const {
    QV_LOG_MESSAGE(0, L"Unknown Exception!");
}

} // namespace err
