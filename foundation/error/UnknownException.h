#pragma once
// Stands for a failure of no known kind, caught where anything may have gone wrong.

#include "foundation/error/GException.h"

namespace err {

class UnknownException : public GException {
public:
    explicit UnknownException(const std::wstring& p_strPosition);
    void LogExceptionInfo() const override;
};

} // namespace err
