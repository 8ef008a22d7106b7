#include "foundation/error/IllegalFunctionException.h"

#include "foundation/log/Log.h"

namespace err {

IllegalFunctionException::IllegalFunctionException(const std::wstring& p_strPosition)
    : GException(p_strPosition) {
    try {
        LogExceptionInfo();
    } catch (...) {
    }
}

void IllegalFunctionException::LogExceptionInfo() const {
    QV_LOG_MESSAGE(0, L"This function must not be used!");
}

} // namespace err
