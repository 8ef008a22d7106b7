#pragma once
// Thrown by a function that must not be called; the misuse is logged when the exception is
// made, whether or not anybody catches it.

#include "foundation/error/GException.h"

namespace err {

class IllegalFunctionException : public GException {
public:
    explicit IllegalFunctionException(const std::wstring& p_strPosition);
    void LogExceptionInfo() const override;
};

} // namespace err
